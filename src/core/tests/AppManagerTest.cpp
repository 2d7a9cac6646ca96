// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/events/Events.h"
#include "core/managers/AppManager.h"
#include "core/managers/LogManager.h"

namespace {

using namespace Halvo::Outdoor;
using Halvo::SwToolkit::TValueEventObserverProxy;

class Searches {
 public:
  Searches()
      : look_(this, &Searches::OnLook),
        send_(this, &Searches::OnSend),
        progress_(this, &Searches::OnProgress) {}
  std::vector<bool> searches;  // newSearch of each ev_LookForDevices
  std::vector<OutdoorLog*> sent;
  std::vector<int> progress;

 private:
  void OnLook(const ev_LookForDevices::EventType& e) { searches.push_back(e->newSearch); }
  void OnSend(const ev_SendToGoogle::EventType& e) { sent.push_back(e->log); }
  void OnProgress(const ev_DownloadingProgressEvent& e) { progress.push_back(e->percent); }
  TValueEventObserverProxy<Searches, ev_LookForDevices> look_;
  TValueEventObserverProxy<Searches, ev_SendToGoogle> send_;
  TValueEventObserverProxy<Searches, ev_DownloadingProgressEvent> progress_;
};

TEST(AppManagerTest, DeviceLostRetriesSilentlyUntilTheLastAttempt) {
  LogManager::Instance().clear();
  Searches journal;
  Raise<ev_DeviceLost>(3, 10);
  Raise<ev_DeviceLost>(10, 10);
  EXPECT_EQ(journal.searches, std::vector<bool>{false});  // one silent retry, none after the last
  EXPECT_TRUE(journal.progress.empty());  // a silent retry does not reset the progress
}

// The chosen log outlives searches and losses (the stored logs stay in view without the unit),
// but never the log itself.
TEST(AppManagerTest, ExportNeedsAChosenLogThatIsForgottenWhenItGoes) {
  Searches journal;
  AppManager::Instance().SendCurrentLog();
  EXPECT_TRUE(journal.sent.empty());
  auto* log = reinterpret_cast<OutdoorLog*>(0x1000);  // never dereferenced
  auto* other = reinterpret_cast<OutdoorLog*>(0x2000);
  AppManager::Instance().SetCurrentLog(log);
  AppManager::Instance().SendCurrentLog();
  EXPECT_EQ(journal.sent, std::vector<OutdoorLog*>{log});
  Raise<ev_DeviceLost>(10, 10);
  Raise<ev_RemoveFromGrid>(other);
  EXPECT_EQ(AppManager::Instance().CurrentLog(), log);
  Raise<ev_RemoveFromGrid>(log);
  EXPECT_EQ(AppManager::Instance().CurrentLog(), nullptr);
}

TEST(AppManagerTest, ConnectStartsANewSearchWithProgressReset) {
  Searches journal;
  AppManager::Instance().Connect();
  EXPECT_EQ(journal.searches, std::vector<bool>{true});
  EXPECT_EQ(journal.progress, std::vector<int>{0});
}

}  // namespace
