// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "simulator/Scenario.h"

namespace Halvo::Simulator::Testing {

// A small unit whose every byte the tests know (named for its two logs, the least that shows
// the slots and the item numbering running on from one log to the next):
//  - model 93, serial 05 12 00 63, settings block 1 = 1..14, UTC offset 6 quarters;
//  - log id 3 "AB" in slot 3: two items (the second without a fix), items 0..1;
//  - log id 5 in slot 1: three items, items 2..4;
//  - waypoints 1 "START" and 2 "END", route 1 "LOOP" = 1, 2, 1.
inline Scenario TwoLogUnit() {
  Scenario s;
  for (std::uint8_t i = 0; i < 14; ++i) {
    s.settings.block1[i] = static_cast<std::uint8_t>(i + 1);
  }
  s.settings.block2[8] = 6;

  StoredLog a;
  a.slot = 3;
  a.id = 3;
  a.name = "AB";
  a.start = {2009, 6, 14, 7, 12, 5};
  a.summary.ascent = 0x0102;
  a.summary.descent = 0x0304;
  a.summary.duration = 3600;
  a.summary.maxAltitude = 515;
  a.summary.minAltitude = -12;
  a.summary.avgSpeed = 45;
  a.summary.maxSpeed = 400;
  a.summary.distance = 70000;
  LogItem first;
  first.time = {2009, 6, 14, 7, 12, 5};
  first.latitude = 1900844;  // wire 01 2C 00 1D
  first.longitude = 85000000;
  first.altitude = 512;
  first.value22 = -5;
  first.value24 = 150;
  LogItem noFix;
  noFix.flags = LogItem::kNoPosition;
  noFix.time = {2009, 6, 14, 7, 12, 10};
  noFix.latitude = 123;  // never sent: the item has no position of its own
  noFix.altitude = 515;
  a.items = {first, noFix};

  StoredLog b;
  b.slot = 1;
  b.id = 5;
  b.firstItem = 2;
  b.start = {2009, 7, 1, 10, 0, 0};
  for (int i = 0; i < 3; ++i) {
    LogItem item;
    item.time = {2009, 7, 1, 10, 0, i};
    item.latitude = 470000000 + i;
    item.longitude = -1000 - i;
    b.items.push_back(item);
  }
  s.logs = {a, b};
  s.waypoints = {Waypoint{1, "START", 473779000, 85403000, 408, false},
                 Waypoint{2, "END", -338688000, 1512093000, -3, false}};
  s.routes = {Route{1, "LOOP", {1, 2, 1}, 0, false}};
  s.memory = {MemoryPatch{0x12345, {0xAA, 0xBB}}};
  return s;
}

}  // namespace Halvo::Simulator::Testing
