// SPDX-License-Identifier: GPL-3.0-or-later
// The track window as a user reaches it (the grid's context menu) and its map against a tile
// server that the test runs on 127.0.0.1: the tile address always comes from the settings
// file, and every test that could reach a tile server points it there or turns tiles off.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>
#include <cmath>
#include <set>

#include "Version.h"
#include "gui/GpxSaveMenu.h"
#include "gui/LogGrid.h"
#include "gui/MapSettings.h"
#include "gui/MapView.h"
#include "gui/ProfileView.h"
#include "gui/TileLoader.h"
#include "gui/TrackWindows.h"
#include "gui/tests/GuiTesting.h"
#include "gui/tests/TileServer.h"
#include "gui/trackview/TileSet.h"
#include "platform/ProgramPaths.h"
#include "platform/SettingsFile.h"

namespace Halvo::Outdoor {
namespace {

using Testing::MakeLog;
using Testing::Start;
using Testing::TileServer;
using Testing::WaitFor;
using Testing::WhenOpen;

// Each call builds a fresh SettingsFile on the running program's settings path, so writes from
// SetTiles and the destructor land in the same file the program itself reads.
Platform::SettingsFile Settings() {
  return Platform::SettingsFile(Platform::ProgramPaths::ForRunningProgram().SettingsFile());
}

// The fixture's QTreeWidget stands in for the log grid, with the save menu attached. Logs made
// here are owned by logs_, and their files live in folder_.
class TrackViewTest : public ::testing::Test {
 protected:
  TrackViewTest() {
    // The caller's XDG_CACHE_HOME is saved and pointed into the temporary folder, so tile caching
    // happens inside folder_; the destructor puts the saved value back.
    cacheHome_ = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(folder_.File("cache")));
    SetTiles(false, "http://127.0.0.1:9/{z}/{x}/{y}.png");
    GpxSaveMenu::Attach(&grid_);
    // The TrackWindows child exists only once Attach has run. A 700 ms timeout lets the
    // never-answering case report its reason well within WaitFor's 5000 ms.
    grid_.findChild<TrackWindows*>()->SetTileTimeout(700);
    grid_.resize(400, 200);
    grid_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid_));
  }
  // Both keys written by SetTiles are removed, so the settings file keeps no test values after
  // each test.
  ~TrackViewTest() override {
    Settings().DeleteKey(MapSettings::kSection, "TileUrl");
    Settings().DeleteKey(MapSettings::kSection, "Enabled");
    qputenv("XDG_CACHE_HOME", cacheHome_);
  }

  // The destructor deletes both keys again.
  static void SetTiles(bool enabled, const QString& url) {
    Settings().WriteBool(MapSettings::kSection, "Enabled", enabled);
    Settings().WriteString(MapSettings::kSection, "TileUrl", url.toStdString());
  }

  // A downloaded log: a walk of 300 points in Zurich, with its row in the grid.
  OutdoorLog* Downloaded(const std::string& name = "090516071204.dat") {
    // Sample i moves 0.00005° north and swings up to 0.0001° east by sin(i/20). The last value
    // rises and falls between 420 and 480.
    logs_.push_back(
        MakeLog(folder_.File(name), Start(2009, 5, 16, 7, 12), LogStatusValue::kDownloaded));
    OutdoorLog* log = logs_.back().get();
    std::vector<OutdoorSampleData> samples;
    for (int i = 0; i < 300; ++i) {
      samples.push_back({1, 2, 47.3686 + 0.00005 * i, 8.5098 + 0.0001 * std::sin(i / 20.0), 0, 0,
                         450.0 + 30 * std::sin(i / 40.0)});
    }
    log->Samples().Set(samples);
    std::vector<SampleTime> times;
    for (int i = 0; i < 300; ++i) {
      // 300 times one second apart span 299 s, the 0:04:59 that the statistics check looks for.
      times.push_back({1244963525 + i, 0, 0});  // one a second
    }
    log->SampleTimes().Set(times);
    // The row is added only after samples and times are set, so the log is complete when the menu
    // can reach it.
    AddRow(log);
    return log;
  }

  // Recomputes Downloaded's coordinates for one sample index. For example, sample 150 gives
  // 47.3761 and 8.5098 + 0.0001·sin 7.5, projected into world coordinates so tests can find its
  // pixel with ToScreen.
  static TrackView::WorldPoint Position(int sample) {
    return TrackView::Project(
        {47.3686 + 0.00005 * sample, 8.5098 + 0.0001 * std::sin(sample / 20.0)});
  }

  // RowOf later finds this row again through LogOf on the item.
  void AddRow(OutdoorLog* log) {
    auto* item = new LogItem(log);
    item->setText(0, QString::fromStdString(log->FilePath()));
    grid_.addTopLevelItem(item);
  }

  // Gives the row's centre in viewport coordinates, as customContextMenuRequested carries them. A
  // log without a row gives QPoint(0, 0).
  QPoint RowOf(OutdoorLog* log) {
    for (int i = 0; i < grid_.topLevelItemCount(); ++i) {
      if (LogOf(grid_.topLevelItem(i)) == log) {
        return grid_.visualItemRect(grid_.topLevelItem(i)).center();
      }
    }
    return {};
  }

  // Opens the row's context menu and chooses "Show Track…" when it can be chosen; whether it
  // could (nothing when no menu opened).
  std::optional<bool> ChooseShowTrack(OutdoorLog* log) {
    // Stays empty if the handler never ran because no popup appeared, so comparing the result with
    // true or false then fails.
    std::optional<bool> enabled;
    // The handler is registered before the signal is emitted, so it is waiting when the popup
    // appears.
    WhenOpen<QMenu>([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                    [&enabled](QMenu* menu) {
                      QAction* action = Testing::ActionNamed(*menu, "Show Track…");
                      enabled = action != nullptr && action->isEnabled();
                      if (*enabled) {
                        action->trigger();
                      }
                      // The menu is closed whether or not the action was taken, so no popup is
                      // left over for the next call.
                      menu->close();
                    });
    // The signal is emitted directly instead of simulating a right click.
    emit grid_.customContextMenuRequested(RowOf(log));
    return enabled;
  }

  // Windows are looked up by the log's file path, so two logs with different paths get separate
  // windows. Returns nullptr when none is open.
  TrackWindow* Window(OutdoorLog* log) const {
    return grid_.findChild<TrackWindows*>()->Find(log->FilePath());
  }

  // A missing menu item fails the test without stopping it. Waiting for exposure gives later grabs
  // and mouse moves a painted widget.
  TrackWindow* Open(OutdoorLog* log) {
    EXPECT_EQ(ChooseShowTrack(log), true);
    TrackWindow* window = Window(log);
    if (window != nullptr) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    return window;
  }

  // The track is drawn: the track's colour lies on the map at the middle sample.
  static bool TrackDrawn(TrackWindow* window) {
    const QImage image = window->Map()->grab().toImage();
    const auto& view = window->Map()->Viewport();
    // The point is sample 150's latitude with the base longitude 8.5098, leaving out the sine term
    // that Position adds.
    const auto middle = view.ToScreen(TrackView::Project({47.3686 + 0.00005 * 150, 8.5098}));
    for (int dx = -3; dx <= 3; ++dx) {
      for (int dy = -3; dy <= 3; ++dy) {
        const QColor c =
            image.pixelColor(static_cast<int>(middle.x) + dx, static_cast<int>(middle.y) + dy);
        // Only a strongly red pixel counts. The plain water tile (0xaa, 0xd3, 0xdf) has green 211,
        // so a bare tile never passes.
        if (c.red() > 180 && c.green() < 80) {
          return true;
        }
      }
    }
    return false;
  }

  // Waits until the map has nothing more on its way.
  static void Settle(TrackWindow* window) {
    // Waits up to 5 s for Tiles()->Requests() to reach 0, then spins 100 ms more so events already
    // queued are handled.
    WaitFor([window] { return window->Tiles()->Requests() == 0; }, 5000);
    Testing::Spin(100);
  }

  std::set<TrackView::TileIndex> Asked(const TileServer& server) const {
    std::set<TrackView::TileIndex> tiles;
    for (const TileServer::Request& r : server.Requests()) {
      int z = -1, x = -1, y = -1;
      // Reads each path against the UrlTemplate pattern, for example "/12/2144/1434.png" gives
      // {12, 2144, 1434}. A path that does not match keeps -1 in the fields it could not read.
      std::sscanf(r.path.constData(), "/%d/%d/%d.png", &z, &x, &y);
      tiles.insert({z, x, y});
    }
    return tiles;
  }

  // Constructed before the constructor body uses it, and destroyed after grid_ and logs_.
  Testing::TempFolder folder_{"track-view"};
  QByteArray cacheHome_;
  QTreeWidget grid_;
  std::vector<std::unique_ptr<OutdoorLog>> logs_;
};

// Checks three things: the first choice opens a window, a second choice returns the same window
// with only one TrackWindow child, and Escape destroys it.
TEST_F(TrackViewTest, OpensFromTheMenuOncePerLogAndEscapeClosesIt) {
  OutdoorLog* log = Downloaded();
  TrackWindow* window = Open(log);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->windowTitle().contains(QString::fromStdString(log->LogName().Text())));
  EXPECT_TRUE(TrackDrawn(window));

  // Asked again, the same window comes to the front.
  EXPECT_EQ(ChooseShowTrack(log), true);
  EXPECT_EQ(Window(log), window);
  EXPECT_EQ(grid_.findChildren<TrackWindow*>().size(), 1);

  // A QPointer becomes null only when the object is deleted, so the wait proves Escape destroys
  // the window rather than hiding it.
  QPointer<TrackWindow> watched = window;
  QTest::keyClick(window, Qt::Key_Escape);
  EXPECT_TRUE(WaitFor([&watched] { return watched.isNull(); }));
  EXPECT_EQ(Window(log), nullptr);
}

TEST_F(TrackViewTest, GreyedForALogNotDownloadedYet) {
  logs_.push_back(MakeLog(folder_.File("090606080510.dat"), Start(2009, 6, 6, 8, 5),
                          LogStatusValue::kHeaderOnly));
  AddRow(logs_.back().get());
  // A header-only log gets the item disabled rather than removed, so the result is false, not
  // empty.
  EXPECT_EQ(ChooseShowTrack(logs_.back().get()), false);
  EXPECT_EQ(Window(logs_.back().get()), nullptr);
}

// The menu key opens the same menu on the current row.
TEST_F(TrackViewTest, TheMenuKeyOpensTheMenu) {
  OutdoorLog* log = Downloaded();
  grid_.setCurrentItem(grid_.topLevelItem(0));
  grid_.setFocus();
  std::optional<bool> enabled;
  WhenOpen<QMenu>([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                  [&enabled](QMenu* menu) {
                    QAction* action = Testing::ActionNamed(*menu, "Show Track…");
                    enabled = action != nullptr && action->isEnabled();
                    action->trigger();
                    menu->close();
                  });
  // As the window system hands the key on: at the current item, in the view's coordinates.
  const QPoint at = grid_.visualItemRect(grid_.currentItem()).center();
  // A Keyboard-reason event is sent straight to the tree, with the position in the view's own
  // coordinates.
  QContextMenuEvent event(QContextMenuEvent::Keyboard, at, grid_.mapToGlobal(at));
  QApplication::sendEvent(&grid_, &event);
  EXPECT_EQ(enabled, true);
  EXPECT_NE(Window(log), nullptr);
}

// Only tiles of the visible area and one ring, every request naming the program, and the
// second opening of the same view served by the cache alone.
TEST_F(TrackViewTest, AsksForTheViewAndOneRingWithTheUserAgentThenUsesTheCache) {
  // The default answer is the plain tile for every GET.
  TileServer server;
  SetTiles(true, server.UrlTemplate());
  OutdoorLog* log = Downloaded();
  TrackWindow* window = Open(log);
  ASSERT_NE(window, nullptr);
  Settle(window);
  ASSERT_FALSE(server.Requests().empty());
  for (const TileServer::Request& r : server.Requests()) {
    // The server stores header names in lower case, so lookups use lower case.
    const QByteArray agent = r.headers.count("user-agent") ? r.headers.at("user-agent") : "";
    EXPECT_EQ(agent, TileUserAgent().toUtf8()) << r.path.constData();
    EXPECT_TRUE(agent.contains("Trailmill/" TRAILMILL_VERSION_TEXT));
    EXPECT_TRUE(agent.contains("https://"));
    const QByteArray cacheControl =
        r.headers.count("cache-control") ? r.headers.at("cache-control") : "";
    EXPECT_FALSE(cacheControl.contains("no-cache"));
    EXPECT_FALSE(r.headers.count("pragma"));
  }
  const MapView* map = window->Map();
  // Ring 1 around the viewport at this tile zoom is the full allowed set; ring 0, the visible
  // tiles, must already be held by the loader.
  const int tileZoom = TrackView::TileZoomFor(map->Viewport().Zoom(), map->devicePixelRatioF());
  const std::vector<TrackView::TileIndex> allowed =
      TrackView::TilesAround(map->Viewport(), tileZoom, 1);
  const std::set<TrackView::TileIndex> asked = Asked(server);
  // Asked is a set, so fewer entries than requests means some tile was asked for twice.
  EXPECT_EQ(asked.size(), server.Requests().size()) << "a tile asked for twice";
  EXPECT_EQ(asked, std::set<TrackView::TileIndex>(allowed.begin(), allowed.end()));
  for (const TrackView::TileIndex& t : TrackView::TilesAround(map->Viewport(), tileZoom, 0)) {
    EXPECT_NE(window->Tiles()->Find(t), nullptr);
  }
  EXPECT_TRUE(window->Tiles()->Problem().isEmpty()) << window->Tiles()->Problem().toStdString();
  EXPECT_TRUE(TrackDrawn(window));

  // The second window must hold its visible tiles at once, and after Settle the server's request
  // count must be unchanged.
  window->close();
  WaitFor([this, log] { return Window(log) == nullptr; });
  const std::size_t before = server.Requests().size();
  TrackWindow* again = Open(log);
  ASSERT_NE(again, nullptr);
  // The tiles are there at once, and nobody asks the server.
  for (const TrackView::TileIndex& t :
       TrackView::TilesAround(again->Map()->Viewport(), tileZoom, 0)) {
    EXPECT_NE(again->Tiles()->Find(t), nullptr);
  }
  Settle(again);
  EXPECT_EQ(server.Requests().size(), before);
}

// One place pointed at anywhere is marked everywhere; the statistics come from the points.
TEST_F(TrackViewTest, PointingAtTheTrackOrAProfileMarksTheOthers) {
  TrackWindow* window = Open(Downloaded());
  ASSERT_NE(window, nullptr);
  MapView* map = window->Map();
  const TrackView::ScreenPoint onTrack = map->Viewport().ToScreen(Position(150));
  QTest::mouseMove(map, QPoint(static_cast<int>(onTrack.x), static_cast<int>(onTrack.y)));
  ASSERT_TRUE(WaitFor([map] { return map->Marked().has_value(); }, 2000));
  // The mark only needs to be within 3 samples of 150, since neighbouring samples lie close
  // together on screen.
  EXPECT_NEAR(static_cast<double>(*map->Marked()), 150, 3);
  EXPECT_EQ(window->AltitudeProfile()->Marked(), map->Marked());
  EXPECT_EQ(window->SpeedProfile()->Marked(), map->Marked());

  ProfileView* speed = window->SpeedProfile();
  // A point 13 pixels in from the right edge is expected to mark the last sample, 299.
  QTest::mouseMove(speed, QPoint(speed->width() - 13, speed->height() / 2));  // the far right
  ASSERT_TRUE(
      WaitFor([speed] { return speed->Marked() == std::optional<std::size_t>(299); }, 2000));
  EXPECT_EQ(map->Marked(), speed->Marked());
  EXPECT_EQ(window->AltitudeProfile()->Marked(), speed->Marked());

  // The pointer leaving a view takes the mark away everywhere.
  const std::pair<SampleView*, QPoint> pointers[] = {
      {speed, QPoint(speed->width() / 2, speed->height() / 2)},
      {map, QPoint(static_cast<int>(onTrack.x), static_cast<int>(onTrack.y))}};
  // For each view, the pointer is first held there until a mark appears. A synthetic Leave must
  // then clear the mark in all three views at once, with no waiting.
  for (const auto& [pointed, at] : pointers) {
    SampleView* const view = pointed;
    QTest::mouseMove(view, at);
    ASSERT_TRUE(WaitFor([view] { return view->Marked().has_value(); }, 2000));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view, &leave);
    EXPECT_EQ(map->Marked(), std::nullopt);
    EXPECT_EQ(window->AltitudeProfile()->Marked(), std::nullopt);
    EXPECT_EQ(speed->Marked(), std::nullopt);
  }

  // Duration and moving time from the samples' times: 299 seconds.
  int shown = 0;
  for (const QLabel* label : window->findChildren<QLabel*>()) {
    // 299 s is 4 min 59 s. At least one label must read 0:04:59.
    shown += label->text() == QStringLiteral("0:04:59");
  }
  EXPECT_GE(shown, 1);
}

// When the map cannot be had, the track shows anyway with the reason.
TEST_F(TrackViewTest, WithoutTilesTheTrackShowsWithTheReason) {
  struct Case {
    const char* name;
    std::optional<TileServer::Answer> answer;  // none: tiles turned off
    const char* reason;
  };
  // Each case gets its own server, and its own log path (log0.dat, log1.dat, …) so Find opens a
  // fresh window rather than returning the previous one.
  const Case cases[] = {
      {"404", TileServer::Answer::kNotFound, "404"},
      {"500", TileServer::Answer::kServerError, "500"},
      {"never answers", TileServer::Answer::kNever, "did not answer"},
      {"Enabled=0", std::nullopt, "turned off"},
  };
  int row = 0;
  for (const Case& c : cases) {
    // With tiles off the server still runs, with the tile answer, so Connections() shows whether
    // anything reached it.
    TileServer server(c.answer.value_or(TileServer::Answer::kTile));
    SetTiles(c.answer.has_value(), server.UrlTemplate());
    OutdoorLog* log = Downloaded("log" + std::to_string(row++) + ".dat");
    QElapsedTimer clock;
    clock.start();
    TrackWindow* window = Open(log);
    ASSERT_NE(window, nullptr) << c.name;
    // Opening must take under 2 s even with a silent server, and the track must be drawn both
    // before and after the reason appears.
    EXPECT_LT(clock.elapsed(), 2000) << c.name << ": the window waited for the server";
    EXPECT_TRUE(TrackDrawn(window)) << c.name;
    // Problem() must contain the case's reason text; for kNever this relies on the fixture's 700
    // ms tile timeout.
    EXPECT_TRUE(WaitFor([&] { return window->Tiles()->Problem().contains(c.reason); }, 5000))
        << c.name << ": " << window->Tiles()->Problem().toStdString();
    EXPECT_TRUE(TrackDrawn(window)) << c.name;
    if (!c.answer) {
      Testing::Spin(200);
      EXPECT_EQ(server.Connections(), 0) << "tiles off, yet the network was used";
    }
    window->close();
  }
}

// http and https are accepted with all three placeholders, in the path or the query, in any order.
// A missing placeholder, a file or ftp scheme, or an empty string gives an empty address.
TEST(TileAddressTest, OnlyHttpAddressesWithEveryPlaceholder) {
  const TrackView::TileIndex tile{12, 2144, 1434};
  EXPECT_EQ(TileAddress(QStringLiteral("https://tile.example/{z}/{x}/{y}.png"), tile).toString(),
            QStringLiteral("https://tile.example/12/2144/1434.png"));
  EXPECT_EQ(
      TileAddress(QStringLiteral("http://127.0.0.1:8080/t?x={x}&y={y}&z={z}"), tile).toString(),
      QStringLiteral("http://127.0.0.1:8080/t?x=2144&y=1434&z=12"));
  for (const char* bad : {"https://tile.example/{z}/{x}.png", "file:///etc/{z}/{x}/{y}",
                          "{z}{x}{y}", "", "ftp://h/{z}/{x}/{y}"}) {
    EXPECT_TRUE(TileAddress(QString::fromUtf8(bad), tile).isEmpty()) << bad;
  }
}

}  // namespace
}  // namespace Halvo::Outdoor
