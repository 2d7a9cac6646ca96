// SPDX-License-Identifier: GPL-3.0-or-later
// The r7sim program as a user runs it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "simulator/Scenario.h"
#include "testing/HandBuilt.h"
#include "testing/ProgramCall.h"
#include "testing/PtyClient.h"

// The spawned program gets the test's own environment through this.
extern char** environ;

namespace Halvo::Simulator::Testing {
using namespace ::Halvo::Testing;
namespace {

using namespace std::chrono_literals;

// r7sim started with pipes on its standard input, output and error.
class Program {
 public:
  explicit Program(const std::vector<std::string>& args) {
    int in[2];
    int out[2];
    int err[2];
    // O_CLOEXEC keeps the test's pipe ends out of the child, and the dup2 actions give the child
    // copies on 0, 1 and 2 without that flag. On failure pid_ stays -1, so Started reports false.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    const ::Halvo::Testing::ProgramCall call(R7SIM_PROGRAM, args);
    if (posix_spawn(&pid_, call.Program(), &actions, nullptr, call.Argv(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // Closing the child's ends here leaves the child as the only writer of stdout and stderr, so
    // reads reach end of file once it exits. It also leaves stdin_ as the only writer of the
    // child's input, so CloseStdin gives the child end of file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    stderr_ = err[0];
  }

  // A child that Wait never reaped is killed and reaped, so a failed test leaves no process
  // behind.
  ~Program() {
    CloseStdin();
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(stdout_);
    close(stderr_);
  }

  bool Started() const { return pid_ > 0; }
  void CloseStdin() {
    if (stdin_ >= 0) {
      close(stdin_);
      stdin_ = -1;
    }
  }
  void Signal(int signal) { kill(pid_, signal); }

  // Text up to the first newline of standard output.
  std::string FirstLine() { return ReadText(stdout_, true); }
  std::string Errors() { return ReadText(stderr_, false); }

  // The exit status, or -1 if it did not end in time.
  int Wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        // A death by signal is reported as 128 plus the signal number, so SIGKILL would give 137.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }

 private:
  // Reads one byte at a time, so FirstLine never takes bytes past the newline out of the pipe. It
  // stops at end of file, on a read error, or after 5 s with nothing to read, so a silent program
  // cannot hang the test.
  static std::string ReadText(int fd, bool lineOnly) {
    std::string text;
    char c = 0;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 5000) > 0 && read(fd, &c, 1) == 1) {
      if (lineOnly && c == '\n') {
        break;
      }
      text.push_back(c);
    }
    return text;
  }

  pid_t pid_ = -1;
  // Stays -1 until Wait reaps the child; the destructor uses it to decide whether to kill.
  int status_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  int stderr_ = -1;
};

// The last data byte of the answer, 93, is the sample unit's model.
const Bytes kModelRequest = ItalkPackage(0xF3, 1, CspPackage(0x05, {0x00, 0x17, 0x01}));
const Bytes kModelAnswer = ItalkAnswer(0xF3, 0, CspPackage(0x05, {0x00, 0x17, 0x01, 93}));

TEST(Program, PrintsThePathFirstAndServesTheSampleUnitUntilStdinCloses) {
  Program r7sim({});
  ASSERT_TRUE(r7sim.Started());
  const std::string path = r7sim.FirstLine();
  // rfind at position 0 only checks that the first line starts with a pseudo-terminal path.
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
  {
    PtyClient client(path);
    ASSERT_TRUE(client.Write(kModelRequest));
    EXPECT_EQ(Hex(client.Read(kModelAnswer.size(), 2000ms)), Hex(kModelAnswer));
    // The sample unit's serial number: 05 12 00 63.
    ASSERT_TRUE(client.Write(ItalkPackage(0xF3, 2, CspPackage(0x05, {0x00, 0x68, 0x04}))));
    const Bytes serial = ItalkData(client.Read(25 + 12, 2000ms));
    ASSERT_EQ(serial.size(), 12u);
    EXPECT_EQ(Bytes(serial.begin() + 6, serial.begin() + 10), (Bytes{0x05, 0x12, 0x00, 0x63}));
  }
  // Closing standard input is how this test asks the program to end, and it must exit with status
  // 0.
  r7sim.CloseStdin();
  EXPECT_EQ(r7sim.Wait(3000ms), 0);
}

TEST(Program, EndsOnTerminationSignal) {
  Program r7sim({"--baud", "115200"});
  ASSERT_FALSE(r7sim.FirstLine().empty());
  // SIGTERM must end the program with status 0, not the 143 that Wait reports for an unhandled
  // signal.
  r7sim.Signal(SIGTERM);
  EXPECT_EQ(r7sim.Wait(3000ms), 0);
}

TEST(Program, ServesAScenarioFileWithFaults) {
  const std::string path = ::testing::TempDir() + "r7sim-program-test.json";
  {
    std::ofstream file(path);
    file << R"({"model": 7})";
  }
  // The scenario sets only the model, to 7. silent:1 withholds the first answer, and hangup:40
  // hangs up once 40 bytes have gone out.
  Program r7sim({"--scenario", path, "--fault", "silent:1", "--fault", "hangup:40"});
  const std::string device = r7sim.FirstLine();
  PtyClient client(device);
  ASSERT_TRUE(client.Write(kModelRequest));
  // Nothing may arrive for the first request, since its answer is silenced.
  EXPECT_TRUE(client.Read(1, 300ms).empty());
  ASSERT_TRUE(client.Write(kModelRequest));
  const Bytes answer = client.Read(kModelAnswer.size(), 2000ms);
  ASSERT_EQ(answer.size(), kModelAnswer.size());
  // Byte 28 of the answer carries the model: 7 from the scenario file rather than the sample's 93.
  EXPECT_EQ(answer[28], 7);
  // The next answer is cut after 7 more bytes and the program ends with the line.
  ASSERT_TRUE(client.Write(kModelRequest));
  EXPECT_EQ(client.Read(kModelAnswer.size(), 500ms).size(), 7u);
  // The hang-up also ends the program with status 0, and a message on standard error names the
  // byte count.
  EXPECT_EQ(r7sim.Wait(3000ms), 0);
  EXPECT_NE(r7sim.Errors().find("hung up after 40 bytes"), std::string::npos);
  std::remove(path.c_str());
}

TEST(Program, ShipsTheSampleScenarioBesideItself) {
  const std::string program = R7SIM_PROGRAM;
  // The sample file sits in the program's own directory and must match the built-in sample text
  // byte for byte.
  std::ifstream file(program.substr(0, program.rfind('/')) + "/r7sim-sample.json");
  ASSERT_TRUE(file.good());
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, SampleScenarioText());
}

// Bad options exit with status 2, while a scenario that cannot be opened exits with status 1.
TEST(Program, RefusesBadArgumentsAndScenarios) {
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"--baud"}, 2, "--baud needs a value"},
      {{"--baud", "fast"}, 2, "bad baud rate \"fast\""},
      {{"--fault", "drop:1"}, 2, "expected drop:ANSWERS:BYTE"},
      {{"--port", "1"}, 2, "unknown option \"--port\""},
      {{"--answer", "loud"}, 2, "unknown answer variant \"loud\""},
      {{"--scenario", "/nonexistent.json"}, 1, "/nonexistent.json: cannot be opened"},
  };
  for (const auto& c : cases) {
    Program r7sim(c.args);
    // Waiting first matters, since Errors reads until end of file and that comes at once only
    // after the program has exited.
    EXPECT_EQ(r7sim.Wait(3000ms), c.status) << c.message;
    EXPECT_NE(r7sim.Errors().find(c.message), std::string::npos) << c.message;
  }
}

}  // namespace
}  // namespace Halvo::Simulator::Testing
