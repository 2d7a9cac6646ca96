// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/Program.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QThread>
#include <csignal>

#include "gui/SignalCloser.h"
#include "gui/SingleInstance.h"
#include "gui/TfrmPathwickMain.h"
#include "toolkit/MessageBox.h"

namespace Halvo::Outdoor {
namespace {

// Message boxes of the program's own code, shown on the window thread whichever thread
// asks.
void ShowMessageBox(const std::string& text) {
  const QString message = QString::fromStdString(text);
  auto show = [message] {
    QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("Halvo Trailmill"), message);
  };
  if (QThread::currentThread() == qApp->thread()) {
    show();
  } else {
    QMetaObject::invokeMethod(qApp, show, Qt::QueuedConnection);
  }
}

// The window's life: its constructor creates the managers (through StartManagers, in their
// fixed order) and starts the first search; closing it
// (FormClose) makes it refuse further calls from the worker, sets the device manager's stop
// flag and closes any dialog over it, which ends the event loop.
int RunWindow(SingleInstance& instance, const std::function<void(TfrmPathwickMain&)>& onShown) {
  // Before the window, so that a stop signal that comes while the managers are being created
  // closes the window as soon as its loop runs, and one that comes while the window is being
  // destroyed finds the program's own handling still in place.
  TfrmPathwickMain* target = nullptr;
  SignalCloser closer([&target] {
    if (target != nullptr) {
      target->close();
    }
  });
  TfrmPathwickMain window;
  target = &window;
  instance.OnActivationRequest([&window] { window.BringToFront(); });
  window.show();
  if (onShown) {
    QMetaObject::invokeMethod(
        &window, [&window, &onShown] { onShown(window); }, Qt::QueuedConnection);
  }
  const int status = QApplication::exec();
  window.close();  // also when the loop ended some other way
  target = nullptr;
  return status;
}

}  // namespace

// The end, in order: the window closes (above); the window is destroyed; then, at process
// exit, the managers go in the reverse order of their creation: DeviceManager first (it
// joins its worker, which ends with the library call it is in, calls ClosePort and unloads
// the library), then GoogleManager, LogManager (deletes the logs whose download never
// finished), AppManager and GUIManager; the window receiver and FunctorMgr, created before
// them, go last, so that a worker still posting is refused rather than reaching freed memory.
int RunTrailmill(int& argc, char** argv, const std::function<void(TfrmPathwickMain&)>& onShown) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("trailmill"));
  QApplication::setDesktopFileName(QStringLiteral("trailmill"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/trailmill/trailmill.png")));

  // A second copy must not even create its managers: it would fight over the serial ports.
  SingleInstance instance(QStringLiteral("trailmill"));
  if (!instance.Acquire()) {
    return 0;
  }
  SwToolkit::MessageBox::SetHook(ShowMessageBox);
  const int status = RunWindow(instance, onShown);
  SwToolkit::MessageBox::SetHook({});
  // The end is under way: a second Ctrl-C or SIGTERM has nothing left to stop, and must not
  // cut the exit work short.
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    std::signal(number, SIG_IGN);
  }
  return status;
}

}  // namespace Halvo::Outdoor
