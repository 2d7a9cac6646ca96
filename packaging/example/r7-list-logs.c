// SPDX-License-Identifier: LGPL-3.0-or-later
/* Lists the logs of an R7 wrist unit: a small host program of libr7.
 *
 * Build:  cc r7-list-logs.c $(pkg-config --cflags --libs r7) -o r7-list-logs
 * Run:    ./r7-list-logs        search every serial port
 *         ./r7-list-logs 33     look on COM33 only (the first USB serial adapter)
 *
 * COM numbers map to device nodes as the library's settings file says; a host program's
 * settings file is its own path with ".ini" (r7-list-logs.ini), where
 *   [Port Names]
 *   COM200=/dev/pts/4
 * gives any node, such as the pseudo-terminal of r7sim(1), a number. */
#include <r7.h>
#include <stdio.h>
#include <stdlib.h>

static int Connect(int argc, char** argv) {
  if (argc < 2) {
    return SearchOnPorts() >= 0;
  }
  char* end = NULL;
  const long port = strtol(argv[1], &end, 10);
  if (*end != '\0' || port < 1 || port > 255) {
    fprintf(stderr, "r7-list-logs: \"%s\" is not a COM number\n", argv[1]);
    exit(2);
  }
  return SearchOnPort((int)port) == 0;
}

int main(int argc, char** argv) {
  if (!Connect(argc, argv)) {
    fprintf(stderr, "r7-list-logs: no unit found\n");
    return 1;
  }
  int model = 0;
  char serial[R7_SERIAL_SIZE] = {0}; /* the unit's serial number and its zero */
  if (GetIdentification(&model, serial) != 0) {
    fprintf(stderr, "r7-list-logs: the unit did not identify itself\n");
    ClosePort();
    return 1;
  }
  const int count = GetTrackCount();
  if (count < 0) {
    fprintf(stderr, "r7-list-logs: the unit did not list its logs\n");
    ClosePort();
    return 1;
  }
  printf("Unit %s (model %d): %d logs\n", serial, model, count);
  for (int track = 1; track <= count; ++track) {
    r7_track_header header;
    if (GetTrackHeader(track, &header) != 0) {
      fprintf(stderr, "r7-list-logs: log %d could not be read\n", track);
      ClosePort();
      return 1;
    }
    printf("%2d  %04d-%02d-%02d %02d:%02d:%02d  %6d points  %8u m\n", track, (int)header.Year,
           (int)header.Month, (int)header.Day, (int)header.Hour, (int)header.Minute,
           (int)header.Second, (int)header.PointCount, (unsigned)header.LogLong29);
  }
  ClosePort();
  return 0;
}
