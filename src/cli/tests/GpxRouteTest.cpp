// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/GpxRoute.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/TempFolder.h"

namespace {

using Halvo::Cli::ParseGpxRoute;

// What route planners write: a declaration, namespaces, metadata, loose waypoints and a track
// around the one route, and the names in the forms XML allows.
constexpr const char* kPlannerFile =
    "\xEF\xBB\xBF"
    R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<!-- exported by a route planner -->
<gpx version="1.1" creator="planner" xmlns="http://www.topografix.com/GPX/1/1"
     xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
  <metadata><name>Not the route</name><time>2024-06-15T10:00:00Z</time></metadata>
  <wpt lat="1" lon="2"><name>Loose waypoint</name></wpt>
  <rte>
    <name>  Uetliberg
      loop </name>
    <desc>Up &amp; down</desc>
    <rtept lat="47.3685528" lon='8.5098353'><ele>448</ele><name>Start &amp; end</name></rtept>
    <rtept lat="-33.8688" lon="+151.2093"><name><![CDATA[Sydney <Harbour>]]></name></rtept>
    <rtept lat="0" lon="-0.5"/>
    <rtept lat="90" lon="-180"><name>Z&#252;rich &#x48;B</name><extensions><x:y xmlns:x="u"/></extensions></rtept>
  </rte>
  <trk><name>A track</name><trkseg><trkpt lat="5" lon="6"/></trkseg></trk>
</gpx>
)";

// Only the <rte> counts: the names under metadata, wpt and trk are ignored, as are ele, desc and
// extensions in a foreign namespace. The route name's spaces and newline collapse to single
// spaces, and its ends are trimmed: "  Uetliberg\n      loop " becomes "Uetliberg loop".
TEST(GpxRouteTest, TakesTheRouteAndItsNamesFromWhatPlannersWrite) {
  const auto parse = ParseGpxRoute(kPlannerFile);
  // On failure the parse result carries the line and the reason, printed here.
  ASSERT_TRUE(parse.route) << parse.line << ": " << parse.error;
  EXPECT_EQ(parse.route->name, "Uetliberg loop");
  ASSERT_EQ(parse.route->points.size(), 4u);
  const auto& points = parse.route->points;
  // Entity references in names are resolved, and the single-quoted lon attribute is read like a
  // double-quoted one.
  EXPECT_EQ(points[0].name, "Start & end");
  EXPECT_DOUBLE_EQ(points[0].latitude, 47.3685528);
  EXPECT_DOUBLE_EQ(points[0].longitude, 8.5098353);
  // CDATA text is kept as written, angle brackets included.
  EXPECT_EQ(points[1].name, "Sydney <Harbour>");
  EXPECT_DOUBLE_EQ(points[1].latitude, -33.8688);
  // A leading "+" on a coordinate is accepted: "+151.2093" reads as 151.2093.
  EXPECT_DOUBLE_EQ(points[1].longitude, 151.2093);
  // A point without <name> gets an empty name.
  EXPECT_EQ(points[2].name, "");
  EXPECT_DOUBLE_EQ(points[2].longitude, -0.5);
  // Decimal and hexadecimal character references come out as UTF-8 bytes. Latitude 90 and
  // longitude -180 show that the range ends are allowed.
  EXPECT_EQ(points[3].name, "Z\xC3\xBCrich HB");
  EXPECT_DOUBLE_EQ(points[3].latitude, 90);
  EXPECT_DOUBLE_EQ(points[3].longitude, -180);
}

std::string Wrapped(const std::string& inside) {
  return "<gpx>\n<rte>\n" + inside + "\n</rte>\n</gpx>\n";
}

TEST(GpxRouteTest, RefusesWhatIsNotOneRouteWithTheLineAtFault) {
  const struct {
    std::string document;
    int line;
    std::string error;
  } cases[] = {
      {"", 1, "no root element"},
      {"<kml><rte/></kml>", 1, "not a GPX file: the root element is <kml>"},
      {"<gpx></gpx>", 0, "no <rte> route in the file"},
      {"<gpx>\n<rte><name>Empty</name></rte></gpx>", 2, "the route has no <rtept> points"},
      {"<gpx><rte><rtept lat='1' lon='2'/></rte>\n<rte/></gpx>", 2,
       "a second <rte>: the file must hold one route"},
      {Wrapped("<rtept lat=\"1\"/>"), 3, "<rtept> needs both lat and lon"},
      {Wrapped("<rtept lat=\"91\" lon=\"0\"/>"), 3, "lat must be decimal degrees from -90 to 90"},
      {Wrapped("<rtept lat=\"0\" lon=\"180.5\"/>"), 3,
       "lon must be decimal degrees from -180 to 180"},
      {Wrapped("<rtept lat=\"1e1\" lon=\"0\"/>"), 3, "lat must be decimal degrees from -90 to 90"},
      {Wrapped("<rtept lat=\"nan\" lon=\"0\"/>"), 3, "lat must be decimal degrees from -90 to 90"},
      {Wrapped("<rtept lat=\" 1\" lon=\"0\"/>"), 3, "lat must be decimal degrees from -90 to 90"},
      {Wrapped("<rtept lat=\"\" lon=\"0\"/>"), 3, "lat must be decimal degrees from -90 to 90"},
      {Wrapped("<name>A</name><name>B</name>"), 3, "a second <name> in <rte>"},
      {Wrapped("<name>A <b>bold</b></name>"), 3, "<b> inside <name>"},
      {"<!DOCTYPE gpx [<!ENTITY e \"x\">]>\n<gpx/>", 1,
       "document type declarations are not accepted"},
  };
  for (const auto& c : cases) {
    const auto parse = ParseGpxRoute(c.document);
    EXPECT_FALSE(parse.route) << c.document;
    EXPECT_EQ(parse.error, c.error) << c.document;
    EXPECT_EQ(parse.line, c.line) << c.document;
  }
}

// What is not well-formed XML is refused with the XML reader's own words and the line.
TEST(GpxRouteTest, RefusesWhatIsNotWellFormedWithTheLineAtFault) {
  const struct {
    std::string document;
    int line;
  } cases[] = {
      {"just text", 1},
      {Wrapped("<rtept lat=\"1\" lat=\"2\" lon=\"0\"/>"), 3},
      {Wrapped("<rtept lat=1 lon=\"0\"/>"), 3},
      {Wrapped("<rtept lat=\"1\"lon=\"0\"/>"), 3},
      {Wrapped("<name>A &nbsp; B</name>"), 3},
      {Wrapped("<name>A &#0; B</name>"), 3},
      {Wrapped("<name>A &amp B</name>"), 3},
      {Wrapped("<name>bell \x07</name>"), 3},
      {Wrapped("<rtept lat=\"1\" lon=\"2\">"), 4},
      {"<gpx><rte>\n<rtept lat='1' lon='2'/>\n", 3},
      {"<gpx/>\n<gpx/>", 2},
      {"<gpx/>\n<?xml version=\"1.0\"?>", 2},
      {"<gpx>\n</>", 2},
  };
  for (const auto& c : cases) {
    const auto parse = ParseGpxRoute(c.document);
    EXPECT_FALSE(parse.route) << c.document;
    // The reader's wording is not fixed, so only a non-empty error is required.
    EXPECT_FALSE(parse.error.empty()) << c.document;
    EXPECT_EQ(parse.line, c.line) << c.document << ": " << parse.error;
  }
}

// 100000 unclosed <a> elements must stop at the depth limit of 256 with that error, rather than
// run the reader out of resources.
TEST(GpxRouteTest, NestingDeepEnoughToExhaustTheReaderIsRefused) {
  std::string document = "<gpx>";
  for (int i = 0; i < 100000; ++i) {
    document += "<a>";
  }
  const auto parse = ParseGpxRoute(document);
  EXPECT_FALSE(parse.route);
  EXPECT_EQ(parse.error, "elements nested deeper than 256");
}

// ReadGpxRoute prefixes parse errors with "path:line: " and read failures with "cannot read path:
// " plus the system's message.
TEST(GpxRouteTest, FileErrorsNameTheFileAndTheLine) {
  const Halvo::Testing::TempFolder folder("gpx");
  const auto file = folder / "broken.gpx";
  std::ofstream(file) << "<gpx>\n<rte>\n<rtept lat=\"1\"/>\n</rte></gpx>";
  EXPECT_EQ(Halvo::Cli::ReadGpxRoute(file).error,
            file.string() + ":3: <rtept> needs both lat and lon");

  const auto missing = folder / "missing.gpx";
  EXPECT_EQ(Halvo::Cli::ReadGpxRoute(missing).error,
            "cannot read " + missing.string() + ": No such file or directory");

  const auto huge = folder / "huge.gpx";
  // One byte over kMaximumGpxBytes, all spaces, gets the size error rather than "no root element",
  // so the size is checked before parsing.
  std::ofstream(huge) << std::string(Halvo::Cli::kMaximumGpxBytes + 1, ' ');
  EXPECT_EQ(Halvo::Cli::ReadGpxRoute(huge).error,
            huge.string() + ": too large for a route file (over 16 MiB)");
}

}  // namespace
