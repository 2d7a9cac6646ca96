// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/preview/TrackPreview.h"
#include "platform/earth/EarthHost.h"
#include "platform/version/testing/FakeTree.h"
#include "storage/OutdoorLog.h"

// Helpers shared by the user-interface tests.
namespace Halvo::Testing {

// Lets the window thread run until the condition holds or the time is up.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) {
      return done();
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

// Runs the event loop for a while.
inline void Spin(int milliseconds) {
  WaitFor([] { return false; }, milliseconds);
}

// A double-click as the user makes it: a click, then the second press.
inline void DoubleClick(QWidget* on, QPoint at) {
  QTest::mouseClick(on, Qt::LeftButton, {}, at);
  QTest::mouseDClick(on, Qt::LeftButton, {}, at);
}

// Remembers what the desktop was asked to open instead of opening it.
class RecordingHandler : public Platform::IDefaultHandler {
 public:
  explicit RecordingHandler(std::vector<std::string>& opened) : opened_(opened) {}
  bool Open(const std::string& pathOrAddress) override {
    opened_.push_back(pathOrAddress);
    return true;
  }

 private:
  std::vector<std::string>& opened_;
};

// Acts on the first widget of the kind that opens, whenever it opens: a menu or a dialog runs
// its own event loop, so the test's steps wait in a timer.
template <class Widget>
void WhenOpen(std::function<Widget*()> find, std::function<void(Widget*)> act) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, timer, [timer, find, act] {
    if (Widget* widget = find()) {
      timer->stop();
      timer->deleteLater();
      act(widget);
    }
  });
  timer->start(10);
}

// The action of a menu with that text; null when there is none.
inline QAction* ActionNamed(const QWidget& menu, const char* text) {
  for (QAction* action : menu.actions()) {
    if (action->text() == QString::fromUtf8(text)) {
      return action;
    }
  }
  return nullptr;
}

// A folder of its own for one test, removed afterwards.
class TempFolder {
 public:
  explicit TempFolder(const std::string& name) : tree_(name) {}
  const std::filesystem::path& Path() const { return tree_.Root(); }
  std::string File(const std::string& name) const { return (Path() / name).string(); }

 private:
  FakeTree tree_;
};

// A stored log as the log library leaves it, optionally with its preview image.
inline std::unique_ptr<Outdoor::OutdoorLog> MakeLog(const std::string& file,
                                                    SwToolkit::time_type start, int status,
                                                    int ignore = 0, double duration = 3725,
                                                    bool withPreview = true) {
  const std::vector<std::pair<double, double>> track = {
      {60.0, 24.0}, {60.01, 24.02}, {60.02, 24.01}};
  auto log = std::make_unique<Outdoor::OutdoorLog>(file);
  log->LogFileName().Set(file.c_str());
  if (status != Outdoor::LogStatusValue::kHeaderOnly) {
    // A downloaded log always has its track: without one the library sets the file aside.
    std::vector<Outdoor::OutdoorSampleData> samples;
    for (const auto& [latitude, longitude] : track) {
      samples.push_back({1.0, 2.0, latitude, longitude, 0, 0, 450});
    }
    log->Samples().Set(samples);
  }
  log->LogStatus().Set(status);
  log->Ignore().Set(ignore);
  log->StartTime().Set(start);
  log->Duration().Set(duration);
  log->Save();
  if (withPreview) {
    Outdoor::TrackPreview::Save({{60.0, 24.0}, {60.01, 24.02}, {60.02, 24.01}},
                                Outdoor::TrackPreview::PathFor(file));
  }
  return log;
}

inline SwToolkit::time_type Start(int year, int month, int day, int hour = 10, int minute = 0) {
  return SwToolkit::time_type{static_cast<std::int16_t>(year),
                              static_cast<std::int16_t>(month),
                              static_cast<std::int16_t>(day),
                              static_cast<std::int16_t>(hour),
                              static_cast<std::int16_t>(minute),
                              0,
                              0};
}

}  // namespace Halvo::Testing
