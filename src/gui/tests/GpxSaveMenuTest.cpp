// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/GpxSaveMenu.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gui/LogGrid.h"
#include "gui/tests/GuiTesting.h"

namespace Halvo::Outdoor {
namespace {

using Testing::MakeLog;
using Testing::Start;
using Testing::WhenOpen;

std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class GpxSaveMenuTest : public ::testing::Test {
 protected:
  GpxSaveMenuTest() {
    GpxSaveMenu::Attach(&grid_);
    grid_.resize(400, 200);
    grid_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid_));
  }

  // A row of its own for the log, and the point at its middle.
  QPoint Row(OutdoorLog* log) {
    auto* item = new LogItem(log);
    item->setText(0, QString::fromStdString(log->FilePath()));
    grid_.addTopLevelItem(item);
    return grid_.visualItemRect(item).center();
  }

  // The menu on that row: whether both of its entries, "Save as GPX…" and "Save as CSV…",
  // can be chosen (nothing when no menu opens), and with save, the one at that place in the
  // menu is chosen and the name the file dialog offers is taken, after what happens meanwhile
  // while the dialog is open.
  std::optional<bool> OpenMenu(QPoint at, std::optional<int> save = std::nullopt,
                               std::function<void()> meanwhile = {}) {
    std::optional<bool> enabled;
    WhenOpen<QMenu>([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                    [&enabled, save, meanwhile](QMenu* menu) {
                      QAction* gpx = Testing::ActionNamed(*menu, "Save as GPX…");
                      QAction* csv = Testing::ActionNamed(*menu, "Save as CSV…");
                      enabled =
                          gpx != nullptr && csv != nullptr && gpx->isEnabled() && csv->isEnabled();
                      if (!*enabled || !save) {
                        menu->close();
                        return;
                      }
                      TakeOfferedFile(meanwhile);
                      (*save == 0 ? gpx : csv)->trigger();
                      menu->close();
                    });
    emit grid_.customContextMenuRequested(at);
    return enabled;
  }

  // As a user pressing Save on the name offered. (A name typed in by the test could lose a
  // race with the dialog's own selection once it has read its folder.)
  static void TakeOfferedFile(const std::function<void()>& meanwhile) {
    WhenOpen<QFileDialog>(
        [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); },
        [meanwhile](QFileDialog* dialog) {
          if (meanwhile) {
            meanwhile();
          }
          static_cast<QDialog*>(dialog)->accept();  // the file dialog checks the name first
        });
  }

  Testing::TempFolder folder_{"gpx-menu"};
  QTreeWidget grid_;
};

TEST_F(GpxSaveMenuTest, SavesADownloadedLogAsGpxAndLeavesItUnexported) {
  auto log = MakeLog(folder_.File("090516071204.dat"), Start(2009, 5, 16, 7, 12),
                     LogStatusValue::kDownloaded);
  log->Samples().Set(
      {{1, 2, 47.3685528, 8.5098353, 0, 0, 448.5}, {1, 2, -33.8688, 151.2093, 0, 0, 3}});
  ASSERT_TRUE(log->Save());
  const std::string stored = Contents(log->FilePath());
  // The dialog offers the log's name in the home folder.
  const QByteArray home = qgetenv("HOME");
  qputenv("HOME", QByteArray::fromStdString(folder_.Path().string()));
  const QPoint row = Row(log.get());
  EXPECT_EQ(OpenMenu(row, 0), true);
  EXPECT_EQ(OpenMenu(row, 1), true);
  qputenv("HOME", home);

  const std::filesystem::path gpx = folder_.Path() / "090516071204.gpx";

  const std::string text = Contents(gpx);
  EXPECT_NE(text.find("<trkpt lat=\"47.3685528\" lon=\"8.5098353\">"), std::string::npos) << text;
  EXPECT_NE(text.find("<trkpt lat=\"-33.8688000\" lon=\"151.2093000\">"), std::string::npos);
  // The CSV beside it: a header and a row per point, in UTC (none here: the log has no
  // times) and with the distance from the start.
  const std::string csv = Contents(folder_.Path() / "090516071204.csv");
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
            "time_utc,latitude,longitude,altitude_m,distance_m,speed_kmh");
  EXPECT_NE(csv.find("\r\n,47.3685528,8.5098353,448.5,0.0,\r\n"), std::string::npos) << csv;
  EXPECT_EQ(log->LogStatus().Get(), LogStatusValue::kDownloaded);
  EXPECT_EQ(Contents(log->FilePath()), stored);
}

// The dialog lets the window's other work run: a unit found meanwhile takes the stored logs
// that were listed without it away.
TEST_F(GpxSaveMenuTest, ALogThatGoesWhileTheDialogIsOpenIsNotWrittenAndTheUserIsTold) {
  auto log = MakeLog(folder_.File("090516071204.dat"), Start(2009, 5, 16, 7, 12),
                     LogStatusValue::kDownloaded);
  std::string told;
  const QByteArray home = qgetenv("HOME");
  qputenv("HOME", QByteArray::fromStdString(folder_.Path().string()));
  EXPECT_EQ(
      OpenMenu(Row(log.get()), 0,
               [&] {
                 delete grid_.topLevelItem(0);
                 log.reset();
                 WhenOpen<QMessageBox>(
                     [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
                     [&told](QMessageBox* box) {
                       told = box->text().toStdString();
                       box->close();
                     });
               }),
      true);
  qputenv("HOME", home);
  EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "090516071204.gpx"));
  EXPECT_NE(told.find("no longer listed"), std::string::npos) << told;
}

TEST_F(GpxSaveMenuTest, ALogNotDownloadedYetHasNothingToSave) {
  auto log = MakeLog(folder_.File("090606080510.dat"), Start(2009, 6, 6, 8, 5),
                     LogStatusValue::kHeaderOnly);
  EXPECT_EQ(OpenMenu(Row(log.get())), false);
}

}  // namespace
}  // namespace Halvo::Outdoor
