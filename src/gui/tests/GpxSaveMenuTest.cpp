#include "gui/GpxSaveMenu.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMenu>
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

  // The menu on that row: whether "Save as GPX…" can be chosen (nothing when no menu opens),
  // and with save, it is chosen and the name the file dialog offers is taken.
  std::optional<bool> OpenMenu(QPoint at, bool save = false) {
    std::optional<bool> enabled;
    WhenOpen<QMenu>([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                    [&enabled, save](QMenu* menu) {
                      QAction* action = Testing::ActionNamed(*menu, "Save as GPX…");
                      enabled = action != nullptr && action->isEnabled();
                      if (!*enabled || !save) {
                        menu->close();
                        return;
                      }
                      TakeOfferedFile();
                      action->trigger();
                      menu->close();
                    });
    emit grid_.customContextMenuRequested(at);
    return enabled;
  }

  // As a user pressing Save on the name offered. (A name typed in by the test could lose a
  // race with the dialog's own selection once it has read its folder.)
  static void TakeOfferedFile() {
    WhenOpen<QFileDialog>(
        [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); },
        [](QFileDialog* dialog) {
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
  EXPECT_EQ(OpenMenu(Row(log.get()), true), true);
  qputenv("HOME", home);

  const std::filesystem::path gpx = folder_.Path() / "090516071204.gpx";

  const std::string text = Contents(gpx);
  EXPECT_NE(text.find("<trkpt lat=\"47.3685528\" lon=\"8.5098353\">"), std::string::npos) << text;
  EXPECT_NE(text.find("<trkpt lat=\"-33.8688000\" lon=\"151.2093000\">"), std::string::npos);
  EXPECT_EQ(log->LogStatus().Get(), LogStatusValue::kDownloaded);
  EXPECT_EQ(Contents(log->FilePath()), stored);
}

TEST_F(GpxSaveMenuTest, ALogNotDownloadedYetHasNothingToSave) {
  auto log = MakeLog(folder_.File("090606080510.dat"), Start(2009, 6, 6, 8, 5),
                     LogStatusValue::kHeaderOnly);
  EXPECT_EQ(OpenMenu(Row(log.get())), false);
}

}  // namespace
}  // namespace Halvo::Outdoor
