// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <map>
#include <string>

#include "gui/TrackWindow.h"

namespace Halvo::Outdoor {

class OutdoorLog;

// The open track windows, one per log: asking again for a log's window brings it to the
// front. The windows belong to the main window (closing it closes them).
class TrackWindows : public QObject {
  Q_OBJECT

 public:
  // `owner`: a widget of the main window (the grid); the windows are made its window's.
  explicit TrackWindows(QWidget* owner);

  TrackWindow* Show(OutdoorLog& log);
  TrackWindow* Find(const std::string& filePath) const;
  // How long a tile request may go unanswered (tests shorten it).
  void SetTileTimeout(int milliseconds) { timeoutMs_ = milliseconds; }

 private:
  QWidget* owner_;
  std::map<std::string, QPointer<TrackWindow>> windows_;
  int timeoutMs_ = TileSource{}.timeoutMs;
};

}  // namespace Halvo::Outdoor
