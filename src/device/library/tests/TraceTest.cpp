// SPDX-License-Identifier: LGPL-3.0-or-later
// The call trace "r7debug.log" beside the host program.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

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

// Whatever a reader of the FIFO received; -1 when there is no reader.
std::string Drain(int reader) {
  std::string text;
  char buffer[256];
  for (ssize_t n; reader >= 0 && (n = ::read(reader, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// A trace name that is not a regular file: a FIFO nobody reads (opening it to write would
// wait for a reader for ever), a FIFO that is read, and a folder. The library neither waits
// on it nor writes to it, and its calls work as without a trace.
TEST_F(LibraryTest, ATraceNameThatIsNoRegularFileNeitherHoldsNorGetsACall) {
  enum class Kind { UnreadFifo, ReadFifo, Folder };
  for (const Kind kind : {Kind::UnreadFifo, Kind::ReadFifo, Kind::Folder}) {
    SCOPED_TRACE(static_cast<int>(kind));
    lib.ClosePort();
    std::filesystem::remove(TraceFile());
    ASSERT_TRUE(kind == Kind::Folder ? std::filesystem::create_directory(TraceFile())
                                     : ::mkfifo(TraceFile().c_str(), 0600) == 0);
    int reader = kind == Kind::ReadFifo ? ::open(TraceFile().c_str(), O_RDONLY | O_NONBLOCK) : -1;
    auto calls = std::async(std::launch::async, [this] {
      int model = 0;
      char serial[20] = {};
      r7_track_point points[3];
      return lib.SearchOnPorts() == kUnitPort && lib.GetIdentification(&model, serial) == 0 &&
             lib.GetTrackPoints(2, points) == 0 && lib.GetRouteHeader(9, nullptr) == -1;
    });
    const bool returned = calls.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "a library call waits on the trace";
    if (!returned && reader < 0) {
      // A reader lets the stuck writer go, so that the test can end.
      reader = ::open(TraceFile().c_str(), O_RDONLY | O_NONBLOCK);
    }
    EXPECT_TRUE(calls.get());
    EXPECT_EQ(Drain(reader), "");
    if (reader >= 0) {
      ::close(reader);
    }
    if (kind == Kind::Folder) {
      EXPECT_TRUE(std::filesystem::is_empty(TraceFile()));
    }
  }
}

}  // namespace
}  // namespace R7Testing
