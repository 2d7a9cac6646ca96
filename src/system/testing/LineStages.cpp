// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/testing/LineStages.h"

#include <algorithm>

#include "core/events/StringTable.h"

namespace Halvo::Testing {
namespace {

// Bytes into an answer at which a hang-up cuts it.
constexpr std::uint64_t kIntoAnswer = 10;

using Entry = StageJournal::Entry;
using Kind = Journal::Kind;

// Returns the first entry at index `from` or later with this kind. A negative value matches any
// value; nullptr if none.
const Entry* FirstOf(const std::vector<Entry>& entries, Kind kind, int value = -1,
                     std::size_t from = 0) {
  for (std::size_t i = from; i < entries.size(); ++i) {
    if (entries[i].kind == kind && (value < 0 || entries[i].value == value)) {
      return &entries[i];
    }
  }
  return nullptr;
}

// The stamps before each batch of the first download, and after its last batch.
struct Download {
  // Stamp taken at each progress entry below 100, i.e. before each batch.
  std::vector<LineStamp> batches;
  // Stamp of the progress entry of 100.
  LineStamp itemsDone;
};

// Starts after the first message entry with value 1, which Noted gives to the downloading message.
// It collects progress stamps until the first 100. Without a 100 there is no complete download, so
// nullopt.
std::optional<Download> FirstDownload(const std::vector<Entry>& entries) {
  const Entry* start = FirstOf(entries, Kind::Message, 1);
  if (start == nullptr) {
    return std::nullopt;
  }
  Download download;
  // The pointer difference turns the found entry back into its index.
  for (auto i = static_cast<std::size_t>(start - entries.data()) + 1; i < entries.size(); ++i) {
    if (entries[i].kind != Kind::Progress) {
      continue;
    }
    if (entries[i].value == 100) {
      download.itemsDone = entries[i].stamp;
      return download;
    }
    download.batches.push_back(entries[i].stamp);
  }
  return std::nullopt;
}

// One stage per header entry before the first content entry. Each starts at the header's answer
// count, is one answer wide and hangs up 10 bytes before the header's byte count. Names count from
// 1.
std::vector<LineStage> HeaderStages(const std::vector<Entry>& entries) {
  std::vector<LineStage> stages;
  for (const Entry& e : entries) {
    if (e.kind == Kind::Header) {
      // The item summary of the log (command 0x42) is the header's last answer.
      stages.push_back({"header " + std::to_string(e.value + 1), e.stamp.answers, 1,
                        e.stamp.bytes - kIntoAnswer,
                        "Error GetTrackHeader: Failed to load track info from device"});
    }
    if (e.kind == Kind::Content) {
      break;
    }
  }
  return stages;
}

}  // namespace

// Each back() assumes that list already holds the value just noted.
void StageJournal::Noted(Kind kind) {
  int value = 0;
  if (kind == Kind::Progress) {
    value = progress.back();
  } else if (kind == Kind::Header) {
    value = headers.back();
  } else if (kind == Kind::Message) {
    // rfind at position 0 is a starts-with test on the last message.
    value = messages.back().rfind(Outdoor::LoadStr(Outdoor::kStrDownloading), 0) == 0 ? 1 : 0;
  }
  entries_.push_back({kind, window_.CurrentStamp(), value});
}

// Needs a Found entry and a finished download of at least three batches, so a middle batch exists
// apart from the first and last. Otherwise it fills error and returns nullopt.
std::optional<std::vector<LineStage>> FindStages(const StageJournal& clean, std::string& error) {
  const std::vector<Entry>& entries = clean.Entries();
  const Entry* found = FirstOf(entries, Kind::Found);
  const std::optional<Download> download = FirstDownload(entries);
  if (found == nullptr || !download || download->batches.size() < 3) {
    error = "the clean run did not find the unit, or downloaded no log of three batches";
    return std::nullopt;
  }
  const LineStamp f = found->stamp;
  // A memory read is tried once more after a failed answer: its faults span both answers.
  std::vector<LineStage> stages = {
      {"search", 1, 2, 0, "Error SearchOnPort: Failed to connect to device"},
      {"identification", 2, 2, f.bytes - kIntoAnswer, "Error GetIdentification"},
      {"log count", f.answers + 1, 2, f.bytes + kIntoAnswer, ""},
  };
  const std::vector<LineStage> headers = HeaderStages(entries);
  stages.insert(stages.end(), headers.begin(), headers.end());
  // The middle batch: index 1 of 3, index 2 of 4.
  const LineStamp middle = download->batches[download->batches.size() / 2];
  stages.push_back({"item batch", middle.answers + 1, 1, middle.bytes + kIntoAnswer,
                    "Error GetTrackPoints: Failed to load track items from device", true});
  // Starts at the answer after the last batch and spans two answers, as its memory read can be
  // retried.
  stages.push_back(
      {"settings read", download->itemsDone.answers + 1, 2, download->itemsDone.bytes + kIntoAnswer,
       "Error GetTrackPoints: Failed to load settings (for utc offset) from device", true});
  return stages;
}

}  // namespace Halvo::Testing
