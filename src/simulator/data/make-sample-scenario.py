#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes sample-scenario.json: the unit that r7sim serves when no scenario is given.

The tracks are synthetic but shaped like real ones: a smoothly wandering heading that turns
for home half-way, speeds that suit the activity with pauses, an altitude profile with GPS
noise, a few stretches without a fix, heart rate and speed as the point values. The output
is deterministic (fixed seeds), so regenerating it changes nothing unless this script does.
Usage: make-sample-scenario.py > sample-scenario.json
"""
import json
import math
import random
import re

EARTH = 6371000.0


def move(lat, lon, metres, heading):
    dlat = metres * math.cos(math.radians(heading)) / EARTH
    dlon = metres * math.sin(math.radians(heading)) / (EARTH * math.cos(math.radians(lat)))
    return lat + math.degrees(dlat), lon + math.degrees(dlon)


def bearing(lat1, lon1, lat2, lon2):
    y = math.sin(math.radians(lon2 - lon1)) * math.cos(math.radians(lat2))
    x = (math.cos(math.radians(lat1)) * math.sin(math.radians(lat2)) -
         math.sin(math.radians(lat1)) * math.cos(math.radians(lat2)) *
         math.cos(math.radians(lon2 - lon1)))
    return math.degrees(math.atan2(y, x)) % 360


def track(seed, lat, lon, points, interval, speed, base_alt, climb, pulse, no_fix_rate=0.004):
    rnd = random.Random(seed)
    home = (lat, lon)
    heading = rnd.uniform(0, 360)
    rows = []
    t = 0
    pause = 0
    gap = 0
    for i in range(points):
        progress = i / max(1, points - 1)
        if progress > 0.5:
            # Turn gently for home in the second half so that the track closes its loop.
            want = bearing(lat, lon, *home)
            diff = (want - heading + 540) % 360 - 180
            heading += diff * min(1.0, 0.04 + (progress - 0.5) * 0.3)
        heading = (heading + rnd.gauss(0, 9)) % 360
        if pause == 0 and rnd.random() < 0.01:
            pause = rnd.randint(3, 12)
        v = 0.0 if pause > 0 else max(0.2, rnd.gauss(speed, speed * 0.15))
        pause = max(0, pause - 1)
        lat, lon = move(lat, lon, v * interval, heading)
        alt = base_alt + climb * math.sin(math.pi * progress) + 12 * math.sin(i / 37.0)
        alt += rnd.gauss(0, 1.5)
        hr = int(pulse + 25 * math.sin(math.pi * progress) + rnd.gauss(0, 4) + (0 if v else -15))
        kmh10 = int(round(v * 36))
        if gap == 0 and i > 0 and rnd.random() < no_fix_rate:
            gap = rnd.randint(1, 3)
        if gap > 0:
            gap -= 1
            rows.append([t, None, None, int(round(alt)), kmh10, hr])
        else:
            jlat, jlon = move(lat, lon, rnd.gauss(0, 2.0), rnd.uniform(0, 360))
            rows.append([t, round(jlat, 7), round(jlon, 7), int(round(alt)), kmh10, hr])
        t += interval
    return rows


LOGS = [
    # slot, id, name, start (UTC), seed, lat, lon, points, interval, speed m/s, alt, climb, pulse
    (1, 1, "Uetliberg", "2009-05-16 07:12:04", 11, 47.3686, 8.5098, 520, 5, 1.3, 450, 410, 118),
    (2, 2, "Lake run", "2009-05-19 17:40:31", 12, 47.3555, 8.5446, 640, 3, 3.1, 408, 6, 148),
    (4, 4, "Albis ride", "2009-06-06 08:05:10", 13, 47.2840, 8.5190, 820, 5, 6.4, 520, 380, 132),
    (5, 7, "Eiger trail", "2009-07-11 05:31:45", 14, 46.6247, 8.0411, 4000, 10, 1.1, 1030, 1150, 112),
    (7, 9, "Evening walk", "2009-07-14 18:55:00", 15, 47.3790, 8.5400, 120, 10, 1.2, 420, 15, 96),
    (8, 10, "Pizol tour", "2009-08-02 06:10:20", 16, 47.0190, 9.3980, 460, 10, 0.9, 1520, 780, 125),
]

MEM_POINTS = {7: [412, 1380, 2650, 3877], 1: [250]}


def logs():
    out = []
    for slot, log_id, name, start, seed, lat, lon, n, interval, speed, alt, climb, pulse in LOGS:
        entry = {"slot": slot, "id": log_id, "name": name, "start": start,
                 "points": track(seed, lat, lon, n, interval, speed, alt, climb, pulse)}
        if log_id in MEM_POINTS:
            entry["memPoints"] = [{"item": i} for i in MEM_POINTS[log_id]]
        out.append(entry)
    return out


WAYPOINTS = [
    (1, "ZURICH HB", 47.3779, 8.5403, 408),
    (2, "UTO KULM", 47.3494, 8.4914, 869),
    (3, "FELSENEGG", 47.3000, 8.5189, 804),
    (4, "ADLISWIL", 47.3104, 8.5258, 451),
    (5, "GRINDELWALD", 46.6243, 8.0414, 1034),
    (6, "BORT", 46.6386, 8.0527, 1570),
    (7, "FIRST", 46.6597, 8.0546, 2168),
    (8, "BACHALPSEE", 46.6693, 8.0229, 2265),
    (9, "FAULHORN", 46.6750, 7.9998, 2681),
    (10, "CAR PARK", 47.0218, 9.4000, 1508),
]

ROUTES = [
    (1, "Uto ridge", [1, 2, 3, 4]),
    (2, "Faulhorn", [5, 6, 7, 8, 9, 8, 7]),
]


def scenario():
    return {
        "description": "Sample R7 unit: six logs around Zurich and in the Bernese Oberland "
                       "(one of 4000 points), two routes, ten waypoints. Times are UTC; the "
                       "unit's UTC offset is +2 h. Point values: speed in 0.1 km/h and "
                       "heart rate.",
        "model": 93,
        "serial": "05180099",
        "settings": {
            "utcOffsetQuarters": 8,
            "block1": [1, 0, 1, 3, 1, 0, 2, 1, 5, 60, 0, 1, 0, 0],
            "block2": [0, 1, 175, 72, 0, 1, 0, 0, 8, 0],
            "block3": [2, 0, 0, 1, 0, 30, 0, 0, 1, 1, 0, 0, 0, 0],
        },
        "logs": logs(),
        "waypoints": [{"id": i, "name": n, "lat": la, "lon": lo, "value": v}
                      for i, n, la, lo, v in WAYPOINTS],
        "routes": [{"id": i, "name": n, "waypoints": w} for i, n, w in ROUTES],
    }


def main():
    text = json.dumps(scenario(), indent=2)
    # Lists of plain values (a point, a settings block) on one line each: the file stays
    # readable and its diffs small.
    text = re.sub(r"\[\s+([^\[\]{}\"]*?)\s+\]",
                  lambda m: "[" + ", ".join(v.strip() for v in m.group(1).split(",")) + "]",
                  text)
    print(text)


if __name__ == "__main__":
    main()
