// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

#include "toolkit/Diagnostics.h"

namespace Halvo::Outdoor {
namespace {
constexpr int kConnectTimeoutMs = 1000;
}

SingleInstance::SingleInstance(const QString& name, const QString& folder)
    : socketPath_(QDir(folder).filePath(name + ".socket")),
      lock_(QDir(folder).filePath(name + ".lock")) {
  // Only a lock whose process is gone counts as stale, however old it is.
  lock_.setStaleLockTime(0);
  QObject::connect(&server_, &QLocalServer::newConnection, [this] {
    while (QLocalSocket* caller = server_.nextPendingConnection()) {
      caller->disconnectFromServer();
      caller->deleteLater();
      if (handler_) {
        handler_();
      }
    }
  });
}

SingleInstance::~SingleInstance() {
  server_.close();
  if (lock_.isLocked()) {
    lock_.unlock();
  }
}

QString SingleInstance::DefaultFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) {
    folder = QDir::tempPath();
  }
  return folder;
}

bool SingleInstance::Acquire() {
  QDir().mkpath(QFileInfo(socketPath_).path());
  if (!lock_.tryLock(0)) {
    if (lock_.error() == QLockFile::LockFailedError) {
      AskRunningCopy();
      return false;
    }
    // Without a usable lock file we cannot tell; better two copies than none.
    DebugTrace() << "Single instance: cannot create the lock file in "
                 << QFileInfo(socketPath_).path().toStdString() << "\n";
    return true;
  }
  // A socket left by a copy that crashed would keep us from listening.
  QLocalServer::removeServer(socketPath_);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_.listen(socketPath_)) {
    // Still the only copy; later starts just cannot bring this one forward.
    DebugTrace() << "Single instance: cannot listen on " << socketPath_.toStdString() << ": "
                 << server_.errorString().toStdString() << "\n";
  }
  return true;
}

void SingleInstance::AskRunningCopy() {
  QLocalSocket socket;
  socket.connectToServer(socketPath_);
  if (socket.waitForConnected(kConnectTimeoutMs)) {
    socket.disconnectFromServer();
  }
}

}  // namespace Halvo::Outdoor
