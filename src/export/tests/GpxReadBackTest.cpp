// SPDX-License-Identifier: GPL-3.0-or-later
// The GPX export as other programs read it: gpsbabel and GDAL's ogrinfo, as installed by
// scripts/install-deps, must find every point with its position and its time.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/GpxWriter.h"
#include "storage/UtcTime.h"
#include "testing/ChildProcess.h"
#include "testing/TempFolder.h"

namespace Halvo::Outdoor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One point as a reader reports it or as it is expected, with the position in degrees and the time
// in UTC seconds.
struct Point {
  double latitude;
  double longitude;
  std::int64_t time;
};

// A track around the world's corners, across a year end in UTC, with a point the unit
// repeated for want of a fix (left out of the file).
struct Track {
  std::vector<OutdoorSampleData> samples;
  std::vector<SampleTime> times;
  std::vector<Point> expected;
};

Track MakeTrack() {
  Track track;
  const std::int64_t start = *Storage::UtcSecondsOf(2009, 12, 31, 23, 59, 50);
  // Forty samples run three seconds apart from 23:59:50 on 31 December 2009, so sample 4 at
  // 00:00:02 is the first in 2010. Latitude's sign alternates, and longitude is positive only for
  // multiples of 3, starting at 179.9999999 near the date line.
  for (int i = 0; i < 40; ++i) {
    const double latitude = (i % 2 ? -1 : 1) * (47.3685528 + i * 1.03e-5);
    const double longitude = (i % 3 ? -1 : 1) * (179.9999999 - i * 2.17e-5);
    // Sample 17 copies sample 16's data and time and carries the kRepeat flag, so it is missing
    // from expected and 39 points remain.
    const bool repeat = i == 17;
    const OutdoorSampleData sample =
        repeat ? track.samples.back()
               : OutdoorSampleData{1, 2, latitude, longitude, 0, 0, 400.0 + i};
    const SampleTime time = repeat
                                ? SampleTime{track.times.back().utcSeconds, SampleTime::kRepeat, 0}
                                : SampleTime{start + 3 * i, 0, 0};
    track.samples.push_back(sample);
    track.times.push_back(time);
    if (!repeat) {
      track.expected.push_back({latitude, longitude, time.utcSeconds});
    }
  }
  return track;
}

std::string RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                       const fs::path& output) {
  Testing::ChildProcess child(program, arguments, output);
  EXPECT_TRUE(child.Started()) << program;
  // The test expects each reader to exit with code 0 within 60 seconds.
  EXPECT_EQ(child.Wait(60s), 0) << program << " failed";
  std::ifstream in(output);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// "2009/12/31" and "23:59:50" as seconds.
std::int64_t SecondsOf(const std::string& date, const std::string& clock) {
  // A field sscanf cannot parse stays 0, and a date that does not convert yields -1, which no
  // expected time equals.
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  std::sscanf(date.c_str(), "%d/%d/%d", &y, &mo, &d);
  std::sscanf(clock.c_str(), "%d:%d:%d", &h, &mi, &s);
  return Storage::UtcSecondsOf(y, mo, d, h, mi, s).value_or(-1);
}

void ExpectSamePoints(const std::vector<Point>& read, const std::vector<Point>& expected,
                      const std::string& reader) {
  ASSERT_EQ(read.size(), expected.size()) << reader;
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_NEAR(read[i].latitude, expected[i].latitude, 1e-7) << reader << " point " << i;
    EXPECT_NEAR(read[i].longitude, expected[i].longitude, 1e-7) << reader << " point " << i;
    EXPECT_EQ(read[i].time, expected[i].time) << reader << " point " << i;
  }
}

class GpxReadBackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The metadata start is the first sample's time.
    std::ofstream(gpx_) << GpxDocument("31.12.2009 23:59:50", track_.samples, &track_.times,
                                       track_.times[0].utcSeconds);
  }

  Track track_ = MakeTrack();
  // Members are initialised in declaration order, so temp_ must come before folder_ and gpx_,
  // which derive from it.
  const Halvo::Testing::TempFolder temp_{"trailmill-gpx-read-back"};
  const fs::path folder_ = temp_.Path();
  const fs::path gpx_ = folder_ / "track.gpx";
};

TEST_F(GpxReadBackTest, GpsbabelReadsEveryPointWithItsPositionAndTime) {
  RunProgram("/usr/bin/gpsbabel",
             {"-t", "-i", "gpx", "-f", gpx_.string(), "-o", "unicsv,utc=0,prec=9", "-F",
              (folder_ / "gpsbabel.csv").string()},
             folder_ / "gpsbabel.out");
  std::ifstream in(folder_ / "gpsbabel.csv");
  std::string line;
  std::getline(in, line);
  // rfind at position 0 checks that the header line starts with these columns.
  ASSERT_EQ(line.rfind("No,Latitude,Longitude,Altitude,Date,Time", 0), 0u) << line;
  std::vector<Point> read;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream row(line);
    for (std::string field; std::getline(row, field, ',');) {
      fields.push_back(field);
    }
    ASSERT_EQ(fields.size(), 6u) << line;
    // Columns 1 and 2 are latitude and longitude; columns 4 and 5 are date and time.
    read.push_back({std::stod(fields[1]), std::stod(fields[2]), SecondsOf(fields[4], fields[5])});
  }
  ExpectSamePoints(read, track_.expected, "gpsbabel");
}

TEST_F(GpxReadBackTest, OgrinfoReadsEveryPointWithItsPositionAndTime) {
  const std::string text =
      RunProgram("/usr/bin/ogrinfo", {"-ro", "-al", "-q", gpx_.string(), "track_points"},
                 folder_ / "ogrinfo.out");
  std::vector<Point> read;
  std::int64_t time = -1;
  std::stringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    char date[16] = {};
    char clock[16] = {};
    double longitude = 0;
    double latitude = 0;
    // A feature's time line comes before its POINT line. time is reset after each point, so a
    // point without its own time reads -1 instead of the previous point's time.
    if (std::sscanf(line.c_str(), " time (DateTime) = %15s %8s", date, clock) == 2) {
      time = SecondsOf(date, clock);
    } else if (std::sscanf(line.c_str(), " POINT (%lf %lf)", &longitude, &latitude) == 2) {
      read.push_back({latitude, longitude, time});
      time = -1;
    }
  }
  ExpectSamePoints(read, track_.expected, "ogrinfo");
  // The metadata's time is the start.
  const std::string gpx = [&] {
    std::ifstream in(gpx_);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }();
  // The match depends on the writer's two-space indentation.
  EXPECT_NE(gpx.find("<metadata>\n    <time>2009-12-31T23:59:50Z</time>"), std::string::npos)
      << gpx;
}

TEST(GpxDocumentTest, ALogWithoutTimesGetsNoTimeAndKeepsEveryPoint) {
  const Track track = MakeTrack();
  // With no times pointer and no start, the repeated sample 17 is written too, giving 40 points.
  const std::string gpx = GpxDocument("x", track.samples);
  EXPECT_EQ(gpx.find("<time>"), std::string::npos);
  EXPECT_EQ(gpx.find("<metadata>"), std::string::npos);
  std::size_t points = 0;
  for (std::size_t at = gpx.find("<trkpt"); at != std::string::npos;
       at = gpx.find("<trkpt", at + 1)) {
    ++points;
  }
  EXPECT_EQ(points, track.samples.size());  // without times a repeat cannot be told apart
  // Times that are not one per sample belong to no sample: none are written.
  std::vector<SampleTime> shorter(track.times.begin(), track.times.end() - 1);
  EXPECT_EQ(GpxDocument("x", track.samples, &shorter).find("<time>"), std::string::npos);
}

}  // namespace
}  // namespace Halvo::Outdoor
