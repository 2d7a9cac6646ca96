// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "export/GpxWriter.h"
#include "export/KmlWriter.h"
#include "storage/OutdoorLog.h"
#include "testing/TempFolder.h"

namespace {

using namespace Halvo::Outdoor;
using Halvo::SwToolkit::time_type;
namespace fs = std::filesystem;

// Only latitude, longitude and altitude vary from test to test; the other four fields keep fixed
// values.
OutdoorSampleData Sample(double latitude, double longitude, double altitude) {
  return OutdoorSampleData{1.0, 2.0, latitude, longitude, 0, 0, altitude};
}

// Every line ends in CR LF, the last one too, so a whole document ends with "\r\n"; an empty list
// gives an empty string.
std::string Crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\r\n";
  }
  return text;
}

// The fixed lines around the coordinates, with the coordinate lines in between.
std::string ExpectedKml(const std::string& name, const std::vector<std::string>& coordinates) {
  // The name goes in unchanged, so a caller that expects escaping passes the already escaped text.
  std::vector<std::string> lines{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                 "<kml xmlns=\"http://earth.google.com/kml/2.0\">",
                                 "  <Placemark>",
                                 "  <name>" + name + "</name>",
                                 "    <Style>",
                                 "      <LineStyle>",
                                 "        <color>ff0000ff</color>",
                                 "        <width>2</width>",
                                 "      </LineStyle>",
                                 "      <PolyStyle>",
                                 "        <color>7f00ff00</color>",
                                 "      </PolyStyle>",
                                 "    </Style>",
                                 "    <LineString>",
                                 "      <coordinates>"};
  // Each triple is indented eight spaces; with no triples the coordinates element is left empty
  // between its tags.
  for (const std::string& triple : coordinates) {
    lines.push_back("        " + triple);
  }
  for (const char* line :
       {"      </coordinates>", "    </LineString>", "  </Placemark>", "</kml>"}) {
    lines.emplace_back(line);
  }
  return Crlf(lines);
}

// Binary mode returns CR LF exactly as written; a file that cannot be opened reads as an empty
// string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::vector<OutdoorSampleData> kTrack{
    Sample(60.5, 24.25, 103),
    Sample(60.5000001, -0.5, -12.7),
    Sample(-33.9, 151.2, 5.99),
};

TEST(KmlWriterTest, SmallLogByteForByte) {
  const std::string name =
      TrackName(time_type{2024, 6, 15, 14, 5, 9, 0}, RegionalDateTime::CurrentLocale());
  EXPECT_EQ(name, "06/15/24 14:05");  // the "C" locale
  // Worked numbers from kTrack: 60.5000001 prints as 60.500000 with six decimals, and altitudes
  // are cut toward zero, so -12.7 becomes -12 and 5.99 becomes 5.
  EXPECT_EQ(KmlDocument(name, kTrack),
            ExpectedKml("06/15/24 14:05", {"24.250000,60.500000,103", "-0.500000,60.500000,-12",
                                           "151.200000,-33.900000,5"}));
  // An empty track still yields the whole document, with nothing inside coordinates.
  EXPECT_EQ(KmlDocument("x", {}), ExpectedKml("x", {}));
  // "<" and "&" in the name come out as entities.
  EXPECT_EQ(KmlDocument("a<b & c", {}), ExpectedKml("a&lt;b &amp; c", {}));
}

TEST(KmlWriterTest, CoordinatesPrintAsPrintfWouldInTheCLocale) {
  // The values sit at the edges of sixth-decimal rounding, and some are tiny negatives that round
  // to zero; snprintf gives the expected text, so the C library decides each rounding.
  const OutdoorSampleData samples[] = {
      Sample(60.1234565, 24.9876545, 0.999),        Sample(-0.0000004, -0.0000004, -0.9),
      Sample(89.9999999, -179.9999999, 8848.9),     Sample(0.0000005, 0.0000015, -413.2),
      Sample(1e-7 * 601234567, 1e-7 * -245, 32767),
  };
  for (const OutdoorSampleData& sample : samples) {
    char expected[128];
    // Longitude comes first and latitude second; the int cast cuts the altitude toward zero, as
    // 0.999 to 0 and -0.9 to 0.
    std::snprintf(expected, sizeof expected, "%lf,%lf,%d", sample.longitude, sample.latitude,
                  static_cast<int>(sample.altitude));
    EXPECT_EQ(KmlCoordinates(sample), expected);
  }
  // Altitudes from a damaged file stay within what "%d" can print.
  EXPECT_EQ(KmlCoordinates(Sample(0, 0, 1e300)), "0.000000,0.000000,2147483647");
  EXPECT_EQ(KmlCoordinates(Sample(0, 0, -1e300)), "0.000000,0.000000,-2147483648");
  // NaN has no integer value and comes out as 0.
  EXPECT_EQ(KmlCoordinates(Sample(0, 0, std::numeric_limits<double>::quiet_NaN())),
            "0.000000,0.000000,0");
}

TEST(KmlWriterTest, TrackNameFormatsAndFallsBackOnBadTimes) {
  // The first callable gives the date part and the second the time part; TrackName joins them with
  // a space, so 2006-03-04 05:06 becomes "2006-3 5h6".
  const RegionalDateTime iso{
      [](const time_type& t) { return std::to_string(t.year) + "-" + std::to_string(t.month); },
      [](const time_type& t) { return std::to_string(t.hour) + "h" + std::to_string(t.minute); }};
  EXPECT_EQ(TrackName(time_type{2006, 3, 4, 5, 6, 7, 8}, iso), "2006-3 5h6");
  // Month 13 does not convert: the stand-in time of 1 January 2006 11:11:11.
  EXPECT_EQ(TrackName(time_type{2024, 13, 1, 0, 0, 0, 0}, iso), "2006-1 11h11");
  // A zeroed time also falls back to 1 January 2006 11:11, here in the C-locale form.
  EXPECT_EQ(TrackName(time_type{}, RegionalDateTime::CurrentLocale()), "01/01/06 11:11");
}

TEST(KmlWriterTest, PathBesideTheContainer) {
  // Only the last extension is replaced, and the space in the name is kept; a name without an
  // extension gets ".kml" added.
  EXPECT_EQ(KmlPathFor("/data/DEVICE1/Log 2024.dat"), fs::path("/data/DEVICE1/Log 2024.kml"));
  EXPECT_EQ(KmlPathFor("/data/DEVICE1/log"), fs::path("/data/DEVICE1/log.kml"));
}

class KmlFileTest : public ::testing::Test {
 protected:
  // dir_ is declared after temp_, so it is initialised from a folder that already exists.
  const Halvo::Testing::TempFolder temp_{"kml"};
  const fs::path dir_ = temp_.Path();
};

TEST_F(KmlFileTest, ReplacesWholeFilesAndReportsWhatFailed) {
  const fs::path kml = dir_ / "log.kml";
  std::string error;
  // Writing 10000 bytes and then "short" checks that the second write leaves no tail of the first.
  ASSERT_TRUE(WriteFileReplacing(kml, std::string(10000, 'a'), &error)) << error;
  ASSERT_TRUE(WriteFileReplacing(kml, "short", &error)) << error;
  EXPECT_EQ(ReadFile(kml), "short");
  // A single entry in the folder means the writes leave no temporary or backup file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

  // The error holds the path followed by the system's reason.
  EXPECT_FALSE(WriteFileReplacing(dir_ / "missing/log.kml", "x", &error));
  EXPECT_NE(error.find("missing/log.kml: No such file or directory"), std::string::npos) << error;

  fs::create_directories(dir_ / "folder.kml");  // cannot be replaced by a file
  EXPECT_FALSE(WriteFileReplacing(dir_ / "folder.kml", "x", &error));
  EXPECT_NE(error.find("folder.kml: Is a directory"), std::string::npos) << error;
  // Two entries, log.kml and folder.kml, show that the failed writes left nothing of their own.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

// A damaged log file would give an empty track: the GPX file is not written.
TEST_F(KmlFileTest, GpxOfADamagedLogIsRefusedWithTheReason) {
  const fs::path container = dir_ / "log.dat";
  {
    // The braces end this OutdoorLog before the container is opened again for reading.
    OutdoorLog log(container.string());
    log.LogStatus().Set(LogStatusValue::kDownloaded);
    log.LogFileName().Set(container.c_str());
    log.StartTime().Set(time_type{2024, 6, 15, 14, 5, 9, 0});
    log.Samples().Set(std::vector<OutdoorSampleData>(3, {1, 2, 60.5, 24.25, 0, 0, 103}));
  }
  const fs::path gpx = dir_ / "log.gpx";
  std::string error;
  {
    OutdoorLog sound(container.string());
    // The intact container converts, so the refusal below can only come from the cut byte.
    ASSERT_TRUE(WriteGpxFile(sound, gpx, RegionalDateTime::CurrentLocale(), &error)) << error;
  }
  fs::remove(gpx);
  // Removing one byte is enough to put the SAMPLES data past the end of the file.
  fs::resize_file(container, fs::file_size(container) - 1);
  OutdoorLog damaged(container.string());
  EXPECT_FALSE(WriteGpxFile(damaged, gpx, RegionalDateTime::CurrentLocale(), &error));
  EXPECT_EQ(error, "the log file " + container.string() +
                       " is damaged (the data of SAMPLES lies beyond its end)");
  // A refused export leaves no partial GPX file.
  EXPECT_FALSE(fs::exists(gpx));
}

// GDAL, which nobody here wrote, reads the file back.
TEST_F(KmlFileTest, OgrInfoReadsTheTrack) {
  const fs::path kml = dir_ / "track.kml";
  std::string error;
  ASSERT_TRUE(WriteFileReplacing(kml, KmlDocument("06/15/24 14:05", kTrack), &error)) << error;
  // The path is single-quoted for the shell, and stderr joins the output so that a failure shows
  // its text.
  const std::string command = "ogrinfo -ro -al -q '" + kml.string() + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char chunk[4096];
  // Reads until fread returns 0 at the end of the pipe.
  while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) {
    output.append(chunk, n);
  }
  // pclose gives ogrinfo's exit status; it is nonzero if ogrinfo failed or could not run.
  ASSERT_EQ(::pclose(pipe), 0) << output;
  EXPECT_NE(output.find("Name (String) = 06/15/24 14:05"), std::string::npos) << output;
  std::smatch match;
  // Captures the text between the parentheses of the LINESTRING Z geometry.
  ASSERT_TRUE(std::regex_search(output, match, std::regex(R"(LINESTRING Z \(([^)]*)\))")))
      << output;
  std::vector<std::vector<double>> points;
  std::istringstream list(match[1].str());
  std::string point;
  // Points are separated by commas, and a point's x, y and z by spaces.
  while (std::getline(list, point, ',')) {
    std::istringstream coordinates(point);
    std::vector<double> values(3);
    coordinates >> values[0] >> values[1] >> values[2];
    points.push_back(values);
  }
  // The values read back are the printed ones, so the altitudes are the truncated -12 and 5.
  const std::vector<std::vector<double>> expected{
      {24.25, 60.5, 103}, {-0.5, 60.5, -12}, {151.2, -33.9, 5}};
  EXPECT_EQ(points, expected) << output;
}

}  // namespace
