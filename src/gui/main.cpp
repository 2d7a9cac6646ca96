#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QThread>

#include "gui/SignalCloser.h"
#include "gui/SingleInstance.h"
#include "gui/TfrmPathwickMain.h"
#include "toolkit/MessageBox.h"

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

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("trailmill"));
  QApplication::setDesktopFileName(QStringLiteral("trailmill"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/trailmill/trailmill.png")));

  // A second copy must not even create its managers: it would fight over the serial ports.
  Halvo::Outdoor::SingleInstance instance(QStringLiteral("trailmill"));
  if (!instance.Acquire()) {
    return 0;
  }
  Halvo::SwToolkit::MessageBox::SetHook(ShowMessageBox);

  int status = 0;
  {
    Halvo::Outdoor::TfrmPathwickMain window;
    instance.OnActivationRequest([&window] { window.BringToFront(); });
    Halvo::Outdoor::SignalCloser closer([&window] { window.close(); });
    window.show();
    status = QApplication::exec();
  }
  Halvo::SwToolkit::MessageBox::SetHook({});
  return status;
}
