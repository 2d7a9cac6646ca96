// SPDX-License-Identifier: GPL-3.0-or-later
// Damaged settings files against the whole core and the real libr7.so: garbage values and
// missing sections read as their defaults, an unreadable file (or a pipe, a device, a link
// loop in its place) leaves the program searching with the defaults, and a port name that is
// no serial port is refused without a byte being written to it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "core/testing/FlowHarness.h"
#include "platform/ProgramPaths.h"
#include "simulator/Scenario.h"
#include "system/testing/ServedUnit.h"
#include "toolkit/Diagnostics.h"

namespace {

using namespace std::chrono_literals;
using Halvo::Outdoor::AppManager;
using Halvo::Testing::Journal;
using Halvo::Testing::ServedUnit;
namespace fs = std::filesystem;
namespace Flow = Halvo::Testing::FlowHarness;

constexpr const char* kPortSettings = "Port Settings";

std::string TextOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Nothing was written into the named pipe.
bool FifoIsEmpty(const fs::path& fifo) {
  const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  char byte = 0;
  const bool empty = fd >= 0 && ::read(fd, &byte, 1) <= 0;
  if (fd >= 0) {
    ::close(fd);
  }
  return empty;
}

class BadSettingsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Flow::StartManagers(Window(), Root()); }
  static fs::path Root() { return Halvo::Testing::BinFolder() / "bad-settings-logs"; }

  static Halvo::SwToolkit::ReceiverQueue& Window() {
    static Halvo::SwToolkit::ReceiverQueue window;
    return window;
  }
  static fs::path SettingsPath() { return Flow::Settings().Path(); }

  void SetUp() override {
    std::error_code ec;
    fs::remove_all(Root(), ec);
    fs::create_directories(Root());
    const auto scenario = Halvo::Simulator::LoadSampleScenario();
    ASSERT_TRUE(scenario.scenario) << scenario.error;
    Halvo::Simulator::Scenario small = *scenario.scenario;
    small.logs.resize(1);
    unit_ = std::make_unique<ServedUnit>(small, std::vector<Halvo::Simulator::Fault>{},
                                         Halvo::Testing::BinFolder() / "unit-links");
    ASSERT_EQ(unit_->Error(), "");
  }

  void TearDown() override {
    Flow::Settle(Window());
    std::error_code ec;
    fs::remove_all(SettingsPath(), ec);
  }

  void WriteSettings(const std::string& text) {
    std::error_code ec;
    fs::remove_all(SettingsPath(), ec);
    std::ofstream(SettingsPath(), std::ios::binary) << text;
  }
  std::string UnitNames() const {
    return "[Port Names]\nCOM" + std::to_string(Flow::kUnitPort) + "=" + unit_->Link().string() +
           "\n";
  }

  // Connects; true once every log of the unit is stored.
  bool ConnectUntilReady(const Journal& journal) {
    AppManager::Instance().Connect();
    return Window().RunUntil([&] { return journal.ready > 0; }, 60s);
  }
  // Connects; true once the first search has failed.
  bool ConnectUntilLost(const Journal& journal) {
    AppManager::Instance().Connect();
    return Window().RunUntil([&] { return !journal.lost.empty(); }, 60s);
  }
  // Lets the silent searches that follow a failed one run out.
  void UntilSearchGivesUp(const Journal& journal) {
    EXPECT_TRUE(Window().RunUntil(
        [&] { return !journal.lost.empty() && journal.lost.back().first == 10; }, 120s));
  }

  std::unique_ptr<ServedUnit> unit_;
};

TEST_F(BadSettingsTest, GarbageValuesReadAsDefaultsAndTheUnitIsStillFound) {
  static constexpr char kJunk[] = "\x01\xff\xfe not a line\0 of settings\n[Port Settings\n";
  WriteSettings(std::string(kJunk, sizeof kJunk - 1) +
                "[Port Settings]\n"
                "ForcePortNr=" +
                std::to_string(Flow::kUnitPort) +
                "\n"
                "OpenDelayMS=2000000000\n"
                "ReadDelayMS=abc\n"
                "ConnectTimeoutMS=-3\n"
                "LastGoodPort=COM3\n"
                "=no key\n"
                "[GUI Settings]\n"
                "StayOnTop=maybe\n"
                "MessageAfterExport=12x\n" +
                UnitNames());
  const auto settings = Flow::Settings();
  EXPECT_EQ(settings.ReadInteger(kPortSettings, "ReadDelayMS", 100), 100);
  EXPECT_EQ(settings.ReadInteger(kPortSettings, "LastGoodPort", -1), -1);
  EXPECT_EQ(settings.ReadInteger("GUI Settings", "MessageAfterExport", 1), 1);
  EXPECT_FALSE(settings.ReadBool("GUI Settings", "StayOnTop", false));
  EXPECT_EQ(settings.ReadString("Port Names", "COM" + std::to_string(Flow::kUnitPort), ""),
            unit_->Link().string());
  EXPECT_EQ(settings.ReadInteger(kPortSettings, "ForcePortNr", -1), Flow::kUnitPort);

  Journal journal;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(ConnectUntilReady(journal));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s) << "a delay from the file was taken";
  // The search used the defaults but leaves the user's own values in the file, and writes
  // where it found the unit.
  EXPECT_EQ(settings.ReadString(kPortSettings, "OpenDelayMS", ""), "2000000000");
  EXPECT_EQ(settings.ReadString(kPortSettings, "ReadDelayMS", ""), "abc");
  EXPECT_EQ(settings.ReadString(kPortSettings, "ConnectTimeoutMS", ""), "-3");
  EXPECT_EQ(settings.ReadInteger(kPortSettings, "LastGoodPort", -1), Flow::kUnitPort);
  EXPECT_EQ(settings.ReadString("GUI Settings", "StayOnTop", ""), "maybe");  // left as it was
}

TEST_F(BadSettingsTest, MissingSectionsReadAsDefaultsAndTheSearchWritesThem) {
  // Without "Port Settings" every present port is tried, the unit's among them.
  WriteSettings("[Something Else]\nkey=value\n" + UnitNames());
  Journal journal;
  ASSERT_TRUE(ConnectUntilReady(journal));
  const auto settings = Flow::Settings();
  EXPECT_EQ(settings.ReadInteger(kPortSettings, "OpenDelayMS", -1), 100);
  EXPECT_EQ(settings.ReadInteger(kPortSettings, "ReadDelayMS", -1), 100);
  EXPECT_EQ(settings.ReadInteger(kPortSettings, "ConnectTimeoutMS", -1), 500);
  EXPECT_EQ(settings.ReadString("Something Else", "key", ""), "value");
}

// Whatever is at the settings path instead of a file, it can be neither read nor replaced,
// even by root; nothing waits on it (a named pipe's writer never comes, /dev/zero never ends),
// and the program goes on searching with the defaults.
TEST_F(BadSettingsTest, UnreadableFileLeavesTheProgramSearchingWithDefaults) {
  const fs::path path = SettingsPath();
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"folder", [&] { fs::create_directory(path); }},
      {"named pipe", [&] { ::mkfifo(path.c_str(), 0600); }},
      {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", path); }},
      {"link loop", [&] { fs::create_symlink(path.filename(), path); }},
  };
  std::unique_ptr<Journal> journal;
  for (const auto& c : cases) {
    std::error_code ec;
    fs::remove_all(path, ec);
    c.make();
    auto settings = Flow::Settings();
    EXPECT_EQ(settings.ReadInteger(kPortSettings, "ForcePortNr", -1), -1) << c.what;
    EXPECT_FALSE(settings.WriteInteger(kPortSettings, "ForcePortNr", Flow::kUnitPort)) << c.what;
    EXPECT_NE(settings.Problem(), "") << c.what;

    journal.reset();
    journal = std::make_unique<Journal>();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(ConnectUntilLost(*journal)) << c.what << ": no search ran";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s) << c.what;
    EXPECT_EQ(journal->found, 0) << c.what;
    if (&c != &cases[std::size(cases) - 1]) {
      UntilSearchGivesUp(*journal);
    }
  }
  // Once the file can be read again, the searches still running find the unit. (Written
  // under the file's lock: the library writes it at the same time.)
  std::error_code ec;
  fs::remove_all(path, ec);
  Flow::PointLibraryAt(unit_->Link().string());
  EXPECT_TRUE(Window().RunUntil([&] { return journal->ready > 0; }, 120s));
}

TEST_F(BadSettingsTest, PortNamesThatAreNoSerialPortsAreRefusedUntouched) {
  Halvo::DebugTrace() << "The program's line before the library's\n";
  const fs::path folder = Halvo::Testing::BinFolder() / "not-serial";
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder / "a-folder");
  const fs::path regular = folder / "a-file";
  const fs::path fifo = folder / "a-fifo";
  std::ofstream(regular) << "precious bytes\n";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const fs::path& path : {fs::path("/dev/null"), regular, folder / "a-folder", fifo}) {
    WriteSettings("[Port Settings]\nForcePortNr=" + std::to_string(Flow::kUnitPort) +
                  "\n[Port Names]\nCOM" + std::to_string(Flow::kUnitPort) + "=" + path.string() +
                  "\n");
    Journal journal;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(ConnectUntilLost(journal)) << path;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << path;
    EXPECT_EQ(journal.found, 0) << path;
    UntilSearchGivesUp(journal);
  }
  EXPECT_EQ(TextOf(regular), "precious bytes\n");
  EXPECT_TRUE(FifoIsEmpty(fifo));
  // The library says why, in the error log it shares with the program.
  const std::string errors =
      TextOf(Halvo::Platform::ProgramPaths::ForRunningProgram().ErrorLogFile());
  EXPECT_NE(errors.find("PosixCommPort::open(" + regular.string() + "): Inappropriate ioctl"),
            std::string::npos);
  fs::remove_all(folder, ec);
  Halvo::DebugTrace() << "The program's line after the library's\n";
  // Neither the program nor the library overwrote the other's lines.
  const std::string log = TextOf(Halvo::Platform::ProgramPaths::ForRunningProgram().ErrorLogFile());
  EXPECT_NE(log.find("The program's line before the library's"), std::string::npos);
  EXPECT_NE(log.find("The program's line after the library's"), std::string::npos);
  EXPECT_EQ(log.find('\0'), std::string::npos);
}

}  // namespace
