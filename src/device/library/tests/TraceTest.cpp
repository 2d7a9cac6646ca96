// The call trace "r7debug.log" beside the host program.
#include <filesystem>
#include <fstream>

#include "device/library/tests/LibraryFixture.h"

namespace R7Testing {
namespace {

TEST_F(LibraryTest, WithoutATraceFileNothingIsWritten) {
  int model = 0;
  char serial[20] = {};
  ASSERT_EQ(lib.GetIdentification(&model, serial), 0);
  EXPECT_EQ(lib.GetRouteHeader(9, nullptr), -1);
  EXPECT_FALSE(std::filesystem::exists(TraceFile()));
}

TEST_F(LibraryTest, AnExistingTraceFileGetsEveryLineAppended) {
  std::ofstream(TraceFile()) << "earlier";
  ASSERT_EQ(lib.SearchOnPorts(), kUnitPort);
  int model = 0;
  char serial[20] = {};
  ASSERT_EQ(lib.GetIdentification(&model, serial), 0);
  r7_track_header header{};
  ASSERT_EQ(lib.GetTrackHeader(1, &header), 0);
  EXPECT_EQ(ReadTrace(),
            "earlier"
            "\nSearchOnPort Call OK: Return value (port nr) = 200"
            "\nCall: GetIdentification )"
            "\nGetIdentification Call OK: DevType =93, SerialNumber=5180099"
            "\nCall GetTrackHeader: (tracknr=1)"
            "\nGetTrackHeader Call OK: Return value = 0");
}

TEST_F(LibraryTest, TheDownloadTracesTheSettingsReadItMakes) {
  ASSERT_EQ(lib.SearchOnPorts(), kUnitPort);
  StartTrace();
  r7_track_point points[3];
  ASSERT_EQ(lib.GetTrackPoints(2, points), 0);
  EXPECT_EQ(ReadTrace(),
            "\nCall GetTrackPoints: (tracknr=2)"
            "\nCall GetSettings: (no input parameters)"
            "\nGetR7Settings Call OK: Return value = 0, settings returned ok"
            "\nGetTrackPoints Call OK: Return value = 0");
}

TEST_F(LibraryTest, FailuresTraceWhatFailed) {
  StartTrace();
  r7_route_header route{};
  EXPECT_EQ(lib.GetRouteHeader(4, &route), -1);
  r7_track_header track{};
  EXPECT_EQ(lib.GetTrackHeader(3, &track), -1);
  const std::string trace = ReadTrace();
  for (const char* line :
       {"\nCall: GetRouteHeader (routenr=4)",
        "\nError GetRouteList: Parameter [routenr=4] bigger that number of routes(3) in device ",
        "\nCall GetTrackHeader: (tracknr=3)",
        "\nError GetTrackHeader: Failed to load track info from device"}) {
    EXPECT_NE(trace.find(line), std::string::npos) << line << "\nin:" << trace;
  }
}

}  // namespace
}  // namespace R7Testing
