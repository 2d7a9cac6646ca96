// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/events/Events.h"
#include "core/events/StringTable.h"

namespace {

using namespace Halvo::Outdoor;
using Halvo::SwToolkit::TValueEventObserverProxy;

// Writes down every event it sees, in order.
class Journal {
 public:
  // Each proxy member ties one event type to one handler of this journal. Every handler appends
  // one line, so the entries record the order in which events reach observers.
  Journal()
      : message_(this, &Journal::OnMessage),
        progress_(this, &Journal::OnProgress),
        look_(this, &Journal::OnLook),
        found_(this, &Journal::OnFound),
        content_(this, &Journal::OnContent),
        finished_(this, &Journal::OnFinished) {}

  // Public, so that a test can compare the whole sequence of entries at once.
  std::vector<std::string> entries;

 private:
  void OnMessage(const ev_UserMessageEvent& e) {
    // The event's text field is a terminated char array, so it can be appended to the string
    // directly.
    entries.push_back("message " + std::to_string(e->time) + " " + e->text);
  }
  void OnProgress(const ev_DownloadingProgressEvent& e) {
    entries.push_back("progress " + std::to_string(e->percent));
  }
  // "new" or "retry" follows newSearch, which separates the two search cases in the table below.
  void OnLook(const ev_LookForDevices::EventType& e) {
    entries.push_back(std::string("look ") + (e->newSearch ? "new" : "retry"));
  }
  void OnFound(const ev_DeviceFound::EventType& e) { entries.push_back("found " + e->serial); }
  void OnContent(const ev_GetDeviceContent::EventType&) { entries.push_back("content"); }
  void OnFinished(const ev_DownloadingFinishedEvent&) { entries.push_back("finished"); }

  TValueEventObserverProxy<Journal, ev_UserMessageEvent> message_;
  TValueEventObserverProxy<Journal, ev_DownloadingProgressEvent> progress_;
  TValueEventObserverProxy<Journal, ev_LookForDevices> look_;
  TValueEventObserverProxy<Journal, ev_DeviceFound> found_;
  TValueEventObserverProxy<Journal, ev_GetDeviceContent> content_;
  TValueEventObserverProxy<Journal, ev_DownloadingFinishedEvent> finished_;
};

// Each case raises one event and lists every entry it must produce. The payload's own events come
// first because the payload constructor runs before the main event is published.
TEST(EventsCatalogueTest, PayloadConstructorsRaiseTheirEventsBeforeTheMainOne) {
  struct Case {
    const char* name;
    void (*raise)();
    std::vector<std::string> expected;
  };
  // A retry (false) must not produce "progress 0", and the content request shows its message for 1
  // ms rather than 1000 ms.
  const Case cases[] = {
      {"new search",
       [] { Raise<ev_LookForDevices>(true); },
       {"progress 0", "message 1000 Searching for device.", "look new"}},
      {"silent retry keeps the progress",
       [] { Raise<ev_LookForDevices>(false); },
       {"message 1000 Searching for device.", "look retry"}},
      {"device found",
       [] { Raise<ev_DeviceFound>(93, "05180099", "DEVICE"); },
       {"message 1000 DEVICE device found.", "found 05180099"}},
      {"content",
       [] { Raise<ev_GetDeviceContent>(); },
       {"message 1 Downloading log list.", "content"}},
      {"finished", [] { Raise<ev_DownloadingFinished>(); }, {"progress 0", "finished"}},
  };
  for (const Case& c : cases) {
    // A new journal is built for each case, so its entries hold only the events raised by that
    // case.
    Journal journal;
    c.raise();
    EXPECT_EQ(journal.entries, c.expected) << c.name;
  }
}

TEST(EventsCatalogueTest, LongUserMessageIsCutToItsField) {
  Journal journal;
  // 3000 characters exceed the 1023 that fit in the message field with its terminator.
  RaiseUserMessage(5, std::string(3000, 'y'));
  ASSERT_EQ(journal.entries.size(), 1u);
  // The entry is "message 5 " followed by the 1023 characters that were kept, with no more.
  EXPECT_EQ(journal.entries[0].size(), std::string("message 5 ").size() + 1023);
}

TEST(StringTableTest, FormatsPlaceholders) {
  // Each call covers one overload: "%s", "%d" twice, "%d" alone, and "%d" followed by "%s".
  EXPECT_EQ(FormatStr(kStrDeviceFound, "DEVICE"), "DEVICE device found.");
  EXPECT_EQ(FormatStr(kStrGoogleEarthProInstalled, 7, 3), "Google Earth Pro 7.3 installed.");
  EXPECT_EQ(FormatStr(kStrLogsFound, 12), "12 Log(s) found on device.");
  EXPECT_EQ(FormatStr(kStrLogsStored, 6, "05180099"),
            "6 log(s) stored for unit 05180099, which is not connected.");
  // 22006 is not in the table, so an empty text is returned instead of a null pointer.
  EXPECT_STREQ(LoadStr(22006), "");
}

}  // namespace
