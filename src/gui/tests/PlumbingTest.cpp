// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QThread>
#include <atomic>
#include <csignal>
#include <fstream>
#include <memory>
#include <thread>

#include "gui/GuiSettings.h"
#include "gui/SerialAccess.h"
#include "gui/SignalCloser.h"
#include "gui/SingleInstance.h"
#include "gui/WindowReceiver.h"
#include "gui/tests/GuiTesting.h"
#include "toolkit/Diagnostics.h"
#include "toolkit/FunctorMgr.h"

namespace Halvo::Outdoor {
namespace {

using Testing::TempFolder;
using Testing::WaitFor;

// A window that takes marshalled calls, as the main window does.
class CallWindow : public QObject {
 public:
  // Attaching on construction and detaching on destruction make the receiver's window exactly as
  // long-lived as this object.
  CallWindow() { WindowReceiver::Instance().Attach(this); }
  ~CallWindow() override { WindowReceiver::Instance().Detach(this); }

 protected:
  bool event(QEvent* event) override {
    // Events that Deliver recognises are consumed there; all others fall through to QObject's own
    // handling.
    return WindowReceiver::Deliver(event) || QObject::event(event);
  }
};

struct Probe {
  void Run() {
    ranOnWindowThread = QThread::currentThread() == qApp->thread();
    ++runs;
  }
  // Atomic because Run may execute on a thread other than the one reading the counts.
  std::atomic<int> runs{0};
  std::atomic<bool> ranOnWindowThread{false};
};

// Counts its runs and deletions, to show that an owned call is freed exactly once whether
// it ran or not.
struct CountedCall : SwToolkit::FunctorAbs {
  CountedCall(std::atomic<int>& deleted, std::atomic<int>& runs) : deleted_(deleted), runs_(runs) {}
  // The one-argument form makes runs_ refer to deleted_. Execute then skips counting, so only
  // deletions are counted.
  explicit CountedCall(std::atomic<int>& deleted) : CountedCall(deleted, deleted) {}
  ~CountedCall() override { ++deleted_; }
  void Execute() override {
    // Comparing the two references' addresses tells the two constructor forms apart.
    if (&runs_ != &deleted_) {
      ++runs_;
    }
  }
  std::atomic<int>& deleted_;
  std::atomic<int>& runs_;
};

TEST(WindowReceiver, CallsFromAWorkerRunOnTheWindowThreadAndStopWhenTheWindowGoes) {
  WindowReceiver& receiver = WindowReceiver::Instance();
  // Routes every post through the window receiver. Each test sets this itself because the receiver
  // is shared by the whole program.
  SwToolkit::FunctorMgr::Instance().SetReceiver(&receiver, SwToolkit::FunctorMgr::kMessage);
  auto window = std::make_unique<CallWindow>();

  Probe probe;
  SwToolkit::TMemberFunctor0<Probe, void> call(&probe, &Probe::Run);
  std::thread worker([&call] { SwToolkit::FunctorMgr::Instance().Post(&call); });
  worker.join();
  // Right after the join the call has not run, which shows posting does not run it on the worker.
  EXPECT_EQ(probe.runs, 0);  // not on the worker
  ASSERT_TRUE(WaitFor([&probe] { return probe.runs == 1; }));
  EXPECT_TRUE(probe.ranOnWindowThread);

  // Owned calls are freed after they ran, and when their window went away unrun.
  std::atomic<int> deleted{0};
  SwToolkit::FunctorMgr::Instance().PostOwned(std::make_unique<CountedCall>(deleted));
  // The first owned call runs and is freed, bringing deleted to 1.
  ASSERT_TRUE(WaitFor([&deleted] { return deleted == 1; }));
  SwToolkit::FunctorMgr::Instance().PostOwned(std::make_unique<CountedCall>(deleted));
  window.reset();  // the posted event goes with its window
  // The second owned call is posted but never runs: destroying the window frees it without the
  // loop turning, bringing deleted to 2.
  EXPECT_EQ(deleted, 2);

  // No window: refused; a borrowed call stays its poster's, an owned one is freed at once.
  using SwToolkit::PostedCall;
  // With no window attached, PostMessage returns false. A refused borrowed call is left to its
  // owner, so the stack object is not deleted and the count stays 2; a refused owned call is freed
  // at once, bringing it to 3.
  EXPECT_FALSE(receiver.PostMessage(SwToolkit::FunctorMgr::kMessage, PostedCall::Borrowed(call)));
  CountedCall refused(deleted);
  EXPECT_FALSE(
      receiver.PostMessage(SwToolkit::FunctorMgr::kMessage, PostedCall::Borrowed(refused)));
  EXPECT_EQ(deleted, 2);
  EXPECT_FALSE(receiver.PostMessage(SwToolkit::FunctorMgr::kMessage,
                                    PostedCall::Owned(std::make_unique<CountedCall>(deleted))));
  EXPECT_EQ(deleted, 3);
  // Spinning shows that the refused borrowed call to probe never runs later, so runs stays at 1.
  Testing::Spin(50);
  EXPECT_EQ(probe.runs, 1);
}

// A worker that posts once the window has gone, as the device manager's worker does while the
// program closes: the call is dropped unrun, freed once (a second delete would stop the test
// under AddressSanitizer), and no failed check is recorded.
TEST(WindowReceiver, ACallPostedAfterTheWindowWentIsDroppedUnrunAndFreedOnce) {
  // The error log is redirected into a temporary folder, so its absence afterwards shows that no
  // failed check was written. The path is set back to "ErrorLog.txt" at the end.
  TempFolder folder("gui-refused");
  const std::string errorLog = folder.File("ErrorLog.txt");
  Diagnostics::SetErrorLogPath(errorLog);
  WindowReceiver& receiver = WindowReceiver::Instance();
  SwToolkit::FunctorMgr::Instance().SetReceiver(&receiver, SwToolkit::FunctorMgr::kMessage);
  // Creating and destroying a window at once leaves the receiver with no attached window.
  std::make_unique<CallWindow>().reset();

  std::atomic<int> deleted{0};
  std::atomic<int> runs{0};
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) {
      SwToolkit::FunctorMgr::Instance().PostOwned(std::make_unique<CountedCall>(deleted, runs));
    }
  });
  worker.join();
  Testing::Spin(50);
  // All three calls posted by the worker are freed once each and none has run.
  EXPECT_EQ(deleted, 3);
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(std::filesystem::exists(errorLog));
  Diagnostics::SetErrorLogPath("ErrorLog.txt");
}

TEST(SingleInstance, ASecondStartFindsTheFirstAndBringsItForward) {
  TempFolder folder("gui-instance");
  const QString where = QString::fromStdString(folder.Path().string());
  // The first instance holds the lock in the folder. A second instance with the same name and
  // folder is refused and sends the first an activation request, which the first counts.
  SingleInstance first("trailmill", where);
  int requests = 0;
  first.OnActivationRequest([&requests] { ++requests; });
  ASSERT_TRUE(first.Acquire());

  SingleInstance second("trailmill", where);
  EXPECT_FALSE(second.Acquire());
  EXPECT_TRUE(WaitFor([&requests] { return requests == 1; }));
}

TEST(SingleInstance, ALockLeftByACrashedCopyDoesNotKeepTheProgramFromStarting) {
  TempFolder folder("gui-instance-stale");
  // A lock file whose process is gone, and the socket it left behind.
  const pid_t gone = fork();
  // The child exits immediately and waitpid reaps it, so the written pid names a process that has
  // ended.
  if (gone == 0) {
    _exit(0);
  }
  waitpid(gone, nullptr, 0);
  // The lock holds the pid, the program name and the host name, one per line, beside a leftover
  // socket file. Acquire must still succeed.
  std::ofstream(folder.File("trailmill.lock")) << gone << "\ntrailmill\n"
                                               << QSysInfo::machineHostName().toStdString() << "\n";
  std::ofstream(folder.File("trailmill.socket")) << "";
  SingleInstance instance("trailmill", QString::fromStdString(folder.Path().string()));
  EXPECT_TRUE(instance.Acquire());
}

TEST(SignalCloser, TerminationClosesTheWindowOnTheWindowThread) {
  int closed = 0;
  bool onWindowThread = false;
  {
    SignalCloser closer([&] {
      ++closed;
      onWindowThread = QThread::currentThread() == qApp->thread();
    });
    // SIGTERM is sent from another thread and SIGINT on this one. The check is closed >= 1 because
    // either signal may lead to a close, and the callback must still run on the window thread.
    std::thread([] { ::kill(::getpid(), SIGTERM); }).join();
    ::raise(SIGINT);
    EXPECT_TRUE(WaitFor([&closed] { return closed >= 1; }));
    EXPECT_TRUE(onWindowThread);
  }
  // Checked after the closer's scope ends, when its destructor has run.
  struct sigaction now {};
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_DFL);  // the program's own handling ends with the window
}

TEST(GuiSettings, DefaultsWithoutAFileAndWhatIsWritten) {
  TempFolder folder("gui-settings");
  const std::string path = folder.File("trailmill.ini");
  // Without a file both settings default to true. Each setter writes at once, which is why the
  // file can be read back right after.
  GuiSettings settings{Platform::SettingsFile(path)};
  EXPECT_TRUE(settings.StayOnTop());
  EXPECT_TRUE(settings.MessageAfterExport());
  EXPECT_FALSE(std::filesystem::exists(path));  // reading creates nothing

  ASSERT_TRUE(settings.SetStayOnTop(false));
  ASSERT_TRUE(settings.SetMessageAfterExport(false));
  const Platform::SettingsFile file(path);
  EXPECT_EQ(file.ReadInteger("GUI Settings", "StayOnTop", -1), 0);
  EXPECT_EQ(file.ReadString("GUI Settings", "MessageAfterExport", ""), "0");
  EXPECT_FALSE(settings.StayOnTop());
  ASSERT_TRUE(settings.SetStayOnTop(true));
  // Turning stay-on-top on again stores the integer 3, which this reading asserts.
  EXPECT_EQ(file.ReadInteger("GUI Settings", "StayOnTop", -1), 3);
}

// Whether a user who is not root may open the file, tried in a child that drops to "nobody"
// when the tests run as root (root may open anything).
std::optional<DeniedPort> DeniedForOrdinaryUser(const std::vector<std::string>& paths,
                                                const std::string& reportFile) {
  const pid_t child = fork();
  if (child == 0) {
    // Only when running as root does the child drop to group and user 65534. It exits with code 2
    // if either change fails.
    if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      _exit(2);
    }
    const auto denied = FirstDeniedPort(paths);
    // The report is the path and the group on two lines, or empty when no port is denied.
    std::ofstream(reportFile) << (denied ? denied->path + "\n" + denied->group : "");
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child that was killed or exited non-zero records a failure and gives nullopt.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "child failed";
    return std::nullopt;
  }
  std::ifstream report(reportFile);
  DeniedPort port;
  // An empty report makes the first getline fail, so "nothing denied" comes back as nullopt.
  if (!std::getline(report, port.path) || !std::getline(report, port.group)) {
    return std::nullopt;
  }
  return port;
}

// The folder is 0755 while the files are made. As root, 0660 shuts out the dropped user, who is
// neither owner nor group; otherwise 0000 shuts out the user running the test.
TEST(SerialAccess, APortTheUserMayNotOpenIsNamedWithItsGroup) {
  TempFolder folder("gui-serial");
  ::chmod(folder.Path().c_str(), 0755);
  const std::string open = folder.File("ttyOPEN");
  const std::string closed = folder.File("ttyCLOSED");
  std::ofstream(open) << "";
  std::ofstream(closed) << "";
  ::chmod(open.c_str(), 0666);
  ::chmod(closed.c_str(), 0660);
  if (::getuid() != 0) {
    ::chmod(closed.c_str(), 0000);
  }
  const std::string report = folder.File("report");
  ::chmod(folder.Path().c_str(), 0777);

  // A path that does not exist is not reported as denied.
  EXPECT_FALSE(DeniedForOrdinaryUser({open, folder.File("ttyMISSING")}, report));
  const auto denied = DeniedForOrdinaryUser({open, closed}, report);
  ASSERT_TRUE(denied);
  EXPECT_EQ(denied->path, closed);
  struct stat node {};
  ASSERT_EQ(::stat(closed.c_str(), &node), 0);
  EXPECT_FALSE(denied->group.empty());

  // The hint names the port, quotes its group and gives the usermod command that adds the user to
  // that group.
  const std::string hint = PermissionHint(DeniedPort{"/dev/ttyUSB0", "dialout"});
  EXPECT_NE(hint.find("/dev/ttyUSB0"), std::string::npos);
  EXPECT_NE(hint.find("\"dialout\""), std::string::npos);
  EXPECT_NE(hint.find("usermod -aG dialout"), std::string::npos);
}

TEST(SerialAccess, PortNamesOfTheSettingsFileAreAmongThePortsWhenTheyExist) {
  TempFolder folder("gui-serial-names");
  const std::string node = folder.File("ttyNAMED");
  std::ofstream(node) << "";
  Platform::SettingsFile settings(folder.File("trailmill.ini"));
  ASSERT_TRUE(settings.WriteString("Port Names", "COM200", node));
  ASSERT_TRUE(settings.WriteString("Port Names", "COM201", folder.File("ttyGONE")));
  // PresentSerialPorts keeps named ports whose node exists. ttyGONE is never created, so it must
  // be left out while ttyNAMED is included.
  const std::vector<std::string> ports =
      PresentSerialPorts(Communication::PortNames(settings.Path()));
  EXPECT_NE(std::find(ports.begin(), ports.end(), node), ports.end());
  EXPECT_EQ(std::find(ports.begin(), ports.end(), folder.File("ttyGONE")), ports.end());
}

}  // namespace
}  // namespace Halvo::Outdoor
