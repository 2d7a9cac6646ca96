// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QString>
#include <functional>

namespace Halvo::Outdoor {

// Keeps a second copy of the program from running alongside the first: the first holds a
// lock file and listens on a local socket beside it; a later start finds the lock held, asks
// the first copy to come to the front, and is told to exit.
class SingleInstance {
 public:
  // `folder`: where the lock file and the socket live (the user's runtime folder by
  // default); `name`: the program's name.
  explicit SingleInstance(const QString& name, const QString& folder = DefaultFolder());
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this is the only running copy. Otherwise the running copy has been asked to
  // come to the front; the caller should exit.
  bool Acquire();
  // Called (on the window thread) when a later start asks this copy to come to the front.
  void OnActivationRequest(std::function<void()> handler) { handler_ = std::move(handler); }

  static QString DefaultFolder();

 private:
  void AskRunningCopy();

  QString socketPath_;
  QLockFile lock_;
  QLocalServer server_;
  std::function<void()> handler_;
};

}  // namespace Halvo::Outdoor
