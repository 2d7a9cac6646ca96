// SPDX-License-Identifier: LGPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/Diagnostics.h"
#include "toolkit/tests/ErrorLogAt.h"

namespace {

// Gives each test an error log file of its own. TestErrorLog removes any file left at that path
// before the body runs, and points the log at nothing once the fixture is gone.
class DiagnosticsTest : public ::testing::Test {
 protected:
  std::vector<std::string> Lines() {
    std::istringstream in(log_.Text());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
    }
    return lines;
  }

  const Halvo::Testing::TestErrorLog log_{::testing::TempDir() + "diagnostics-errorlog.txt"};
};

// A passing VERIFY yields true and writes nothing, so the log file is never even opened.
TEST_F(DiagnosticsTest, NoFailedCheckCreatesNoFile) {
  EXPECT_TRUE(VERIFY(1 + 1 == 2));
  EXPECT_FALSE(std::ifstream(log_.Path()).good());
}

// A program that never said where its log goes writes none: whoever started it from their own
// folder finds no stray "ErrorLog.txt" there.
TEST_F(DiagnosticsTest, WithoutAPlaceNothingLandsInTheCurrentFolder) {
  // The process id keeps parallel runs of the test binary from sharing one folder.
  const std::string folder = ::testing::TempDir() + "diagnostics-cwd-" + std::to_string(::getpid());
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir(folder.c_str()), 0);
  // With neither an opener nor a path, the failing VERIFY and the trace below must be dropped
  // rather than fall back to a file in the working folder.
  Halvo::Diagnostics::SetErrorLogOpener(nullptr);
  Halvo::Diagnostics::SetErrorLogPath("");
  EXPECT_FALSE(VERIFY(!"a check that fails"));
  Halvo::DebugTrace() << "a trace line\n";
  EXPECT_FALSE(std::ifstream("ErrorLog.txt").good());
  ASSERT_EQ(::chdir(previous), 0);
  // rmdir succeeds only on an empty folder, so success proves that nothing was created there.
  EXPECT_EQ(::rmdir(folder.c_str()), 0) << "something was written there";
}

// Expects three lines: the header with a clock stamp, the failed check with only the file's base
// name, and the trace. Both entries carry a seconds-and-milliseconds stamp in brackets.
TEST_F(DiagnosticsTest, HeaderThenOneLinePerFailureWithStampAndBaseName) {
  const int size = 3;
  EXPECT_FALSE(VERIFY(size > 4));
  // The trailing newline only ends this entry; it adds no empty line of its own.
  Halvo::DebugTrace() << "Unknown typeTag: " << 42 << "\n";
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(std::regex_match(
      lines[0], std::regex("------------------- Error Log [A-Z][a-z]{2} [A-Z][a-z]{2} \\d{2} "
                           "\\d{2}:\\d{2}:\\d{2} \\d{4} -------------------")))
      << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1],
                               std::regex("\\[\\d+\\.\\d{3}\\] VERIFY\\(size > 4\\) failed: file: "
                                          "DiagnosticsTest\\.cpp, line: \\d+")))
      << lines[1];
  EXPECT_TRUE(std::regex_match(lines[2], std::regex("\\[\\d+\\.\\d{3}\\] Unknown typeTag: 42")))
      << lines[2];
}

// kCapacity + 500 characters and then "tail": the entry keeps exactly kCapacity characters after
// its stamp, and "tail" is lost with the rest.
TEST_F(DiagnosticsTest, TraceLongerThanItsBufferIsCut) {
  const std::string longText(Halvo::DebugTrace::kCapacity + 500, 'x');
  Halvo::DebugTrace() << longText << "tail";
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  // The stamp ends at the first "] ", so everything after it is the traced text.
  const std::size_t stampEnd = lines[1].find("] ") + 2;
  EXPECT_EQ(lines[1].size() - stampEnd, Halvo::DebugTrace::kCapacity);
  EXPECT_EQ(lines[1].find("tail"), std::string::npos);
}

// Traces that end with or without a newline, an empty trace and a full one each give exactly one
// line.
TEST_F(DiagnosticsTest, EveryTraceIsALineOfItsOwnHoweverItEnds) {
  const std::string full(Halvo::DebugTrace::kCapacity, 'x');
  Halvo::DebugTrace() << "Could not start /opt/ge/googleearth: Permission denied";
  Halvo::DebugTrace() << "ended\n";
  // A trace with nothing streamed into it still writes a stamped empty line.
  Halvo::DebugTrace();
  Halvo::DebugTrace() << full << "\n";  // the newline is cut off with the rest
  Halvo::DebugTrace() << "after";
  EXPECT_FALSE(VERIFY(false));
  const std::vector<std::string> expected = {
      "Could not start /opt/ge/googleearth: Permission denied", "ended", "", full, "after"};
  const std::vector<std::string> lines = Lines();
  // The +2 counts the header in front and the VERIFY line at the end.
  ASSERT_EQ(lines.size(), expected.size() + 2);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::string& line = lines[i + 1];
    EXPECT_EQ(line.substr(line.find("] ") + 2), expected[i]) << i;
  }
  EXPECT_NE(lines.back().find("VERIFY(false) failed"), std::string::npos);
}

// 4 writers × 200 lines = 800 entries, plus the header, gives 801. A line merged from two writers
// would not match the pattern.
TEST_F(DiagnosticsTest, ConcurrentWritersNeverInterleaveLines) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) {
        Halvo::DebugTrace() << "writer " << t << " line " << i << "\n";
      }
    });
  }
  for (auto& th : threads) {
    th.join();
  }
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 801u);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], std::regex("\\[\\d+\\.\\d{3}\\] writer \\d line \\d+")))
        << lines[i];
  }
}

// trailmill and trailmill-cli keep one error log in the program folder: a run that begins
// while another process has the log open appends to it; only a log nobody holds is emptied.
TEST_F(DiagnosticsTest, ALogThatAnotherProcessHoldsIsNotEmptied) {
  // Nobody holds the log here, so the first trace empties the file of this earlier text.
  std::ofstream(log_.Path()) << "line of an earlier run\n";
  Halvo::DebugTrace() << "first run\n";
  EXPECT_EQ(Lines().size(), 2u);  // the earlier run's line is gone: header and this line

  // The pipes order the two processes. The child writes to ready once it holds its lock, then
  // blocks on done until the parent has traced its second run.
  int ready[2];
  int done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {  // another program that has the log open
    // A shared flock on an appending descriptor stands for another program that has the log open;
    // 'y' reports that the lock was taken.
    const int fd = ::open(log_.Path().c_str(), O_WRONLY | O_APPEND);
    char byte = ::flock(fd, LOCK_SH) == 0 ? 'y' : 'n';
    (void)!::write(ready[1], &byte, 1);
    (void)!::read(done[0], &byte, 1);
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'y');
  // Setting the path again makes the next trace start a fresh run. Because the child still holds
  // its lock, that run appends instead of emptying the file.
  Halvo::Diagnostics::SetErrorLogPath(log_.Path());  // this process begins again
  Halvo::DebugTrace() << "second run, while the other holds the log\n";
  EXPECT_EQ(::write(done[1], "x", 1), 1);
  int status = 0;
  ::waitpid(other, &status, 0);
  for (const int fd : {ready[0], ready[1], done[0], done[1]}) {
    ::close(fd);
  }
  // Four lines: the first run's two lines stay, and the second run's trace comes after them rather
  // than replacing them.
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[1].find("first run"), std::string::npos);
  EXPECT_NE(lines[3].find("second run"), std::string::npos);
}

}  // namespace
