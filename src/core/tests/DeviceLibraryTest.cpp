// SPDX-License-Identifier: GPL-3.0-or-later
// The binding to the device library, against a library that offers only part of it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/managers/DeviceLibrary.h"

namespace {

using Halvo::Outdoor::DeviceLibrary;
using Halvo::SwToolkit::TCallback;

const std::string kPartial = PARTIAL_LIBRARY;

// Each expected value comes from the library's own answer to the arguments given: port 21 gives
// 42, a model of 93 goes in and 94 with serial "05180042" comes back, and PutRoute's 103 depends
// on both the header's WaypointCount of 3 and the first point's Latitude of 100.
TEST(DeviceLibraryTest, CallsCarryTheirArgumentsInAndTheAnswerOut) {
  DeviceLibrary library(kPartial);
  ASSERT_TRUE(library.Usable()) << library.Problem();
  EXPECT_EQ(library.SearchOnPort(21), 42);

  int model = 93;
  char serial[R7_SERIAL_SIZE] = {};
  EXPECT_EQ(library.GetIdentification(&model, serial), 0);
  EXPECT_EQ(model, 94);
  EXPECT_STREQ(serial, "05180042");

  r7_route_header header{};
  header.WaypointCount = 3;
  r7_route_point points[1] = {};
  points[0].Latitude = 100;
  EXPECT_EQ(library.PutRoute(header, points), 103);
  // Calls that the library offers leave the binding usable and record no problem.
  EXPECT_TRUE(library.Usable());
}

// Each call names its own function: a wrong name would send the user after another one.
TEST(DeviceLibraryTest, AMissingFunctionFailsTheCallAndIsNamedAsTheProblem) {
  // The name is the text expected in Problem, so it must match the function that the call reaches.
  struct Case {
    const char* name;
    std::function<int(DeviceLibrary&)> call;
  };
  r7_track_header header{};
  r7_settings settings{};
  r7_route_header route{};
  r7_route_point point{};
  const std::vector<Case> cases = {
      {"SearchOnPorts", [](DeviceLibrary& l) { return l.SearchOnPorts(); }},
      {"GetTrackCount", [](DeviceLibrary& l) { return l.GetTrackCount(); }},
      {"GetTrackHeader", [&](DeviceLibrary& l) { return l.GetTrackHeader(1, &header); }},
      {"GetSettings", [&](DeviceLibrary& l) { return l.GetSettings(&settings); }},
      {"GetRouteCount", [](DeviceLibrary& l) { return l.GetRouteCount(); }},
      {"GetRouteHeader", [&](DeviceLibrary& l) { return l.GetRouteHeader(1, &route); }},
      {"GetRoutePoints", [&](DeviceLibrary& l) { return l.GetRoutePoints(1, &point); }},
      {"DeleteRoute", [](DeviceLibrary& l) { return l.DeleteRoute(1); }},
  };
  // A fresh library for each case starts with an empty Problem, so the missing function recorded
  // is always this case's own.
  for (const Case& c : cases) {
    DeviceLibrary library(kPartial);
    EXPECT_EQ(c.call(library), -1) << c.name;
    EXPECT_EQ(library.Problem(),
              "The device library " + kPartial + " has no function " + c.name + ".");
    // The first problem stays the one told, and what the library has still works.
    EXPECT_EQ(library.SearchOnPorts(), -1);
    EXPECT_EQ(library.Problem(),
              "The device library " + kPartial + " has no function " + c.name + ".");
    // SearchOnPort is present in the partial library and answers 2 for port 1, so one missing
    // function does not make the whole library unusable.
    EXPECT_EQ(library.SearchOnPort(1), 2) << c.name;
  }
}

// ClosePort and SetCallBack are allowed to be missing: calling them records no problem, unlike the
// functions in the table above.
TEST(DeviceLibraryTest, WithoutClosePortOrSetCallBackTheLibraryIsStillUsable) {
  DeviceLibrary library(kPartial);
  library.ClosePort();  // this library has none
  library.SetCallBack(nullptr);
  EXPECT_TRUE(library.Usable());
  EXPECT_EQ(library.Problem(), "");
}

// ProvidesAll checks its functions in a fixed order and reports only the first one it cannot find,
// which for this library is SearchOnPorts.
TEST(DeviceLibraryTest, ProvidesAllNamesTheFirstFunctionMissing) {
  DeviceLibrary library(kPartial);
  EXPECT_FALSE(library.ProvidesAll());
  EXPECT_EQ(library.Problem(),
            "The device library " + kPartial + " has no function SearchOnPorts.");
}

// A load failure is recorded once. Later calls return -1 or do nothing, and none of them overwrite
// the reason, ProvidesAll included.
TEST(DeviceLibraryTest, ALibraryThatCannotBeLoadedFailsEveryCallAndKeepsItsReason) {
  DeviceLibrary library(kPartial + ".missing");
  EXPECT_FALSE(library.Usable());
  const std::string problem = library.Problem();
  // rfind with a start position of 0 returns 0 only when the text begins with the prefix.
  EXPECT_EQ(problem.rfind("The device library could not be loaded: ", 0), 0u) << problem;
  library.SetCallBack(nullptr);
  EXPECT_EQ(library.SearchOnPort(1), -1);
  EXPECT_EQ(library.GetTrackCount(), -1);
  library.ClosePort();
  EXPECT_EQ(library.Problem(), problem);
  EXPECT_FALSE(library.ProvidesAll());
  EXPECT_EQ(library.Problem(), problem);
}

// Collects every percentage the library reports through the callback, in the order they arrive.
class Recorder {
 public:
  void Note(int percent) { values.push_back(percent); }
  std::vector<int> values;
};

// A callback always has somewhere to send the percentage: there is no empty one.
static_assert(!std::is_default_constructible_v<TCallback<Recorder>>);

// For track 3 the partial library reports 30 and then 15. After SetCallBack(nullptr), the call for
// track 4 adds nothing, so the library no longer calls the old callback.
TEST(DeviceLibraryTest, TheLibraryCallsTheCallbackItWasGiven) {
  Recorder recorder;
  TCallback<Recorder> callback(recorder, &Recorder::Note);
  DeviceLibrary library(kPartial);
  library.SetCallBack(&callback);
  EXPECT_EQ(library.GetTrackPoints(3, nullptr), 0);
  EXPECT_EQ(recorder.values, (std::vector<int>{30, 15}));

  library.SetCallBack(nullptr);
  EXPECT_EQ(library.GetTrackPoints(4, nullptr), 0);
  EXPECT_EQ(recorder.values, (std::vector<int>{30, 15}));
}

}  // namespace
