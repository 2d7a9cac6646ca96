// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/testing/FlowHarness.h"
#include "testing/StampedWindow.h"

namespace Halvo::Testing {

// The journal of a run with the line stamp of every announcement, so that the unit's answers
// can be told apart by the stage of the connection they belong to.
class StageJournal : public Journal {
 public:
  struct Entry {
    Kind kind;
    LineStamp stamp;
    int value;  // percent of a progress, index of a header, 1 for a download's message
  };

  explicit StageJournal(const StampedWindow& window) : window_(window) {}

  const std::vector<Entry>& Entries() const { return entries_; }

 protected:
  void Noted(Kind kind) override;

 private:
  const StampedWindow& window_;
  std::vector<Entry> entries_;
};

// Where one stage of a connection lies on the line.
struct LineStage {
  std::string name;
  unsigned firstAnswer = 1;       // the answer a fault hits first
  unsigned width = 1;             // answers hit: a memory read is tried twice, a command once
  std::uint64_t hangUpAfter = 0;  // bytes sent before the line goes dead within the stage
  // The trace line of the export that fails when the stage fails; empty when it writes none.
  std::string failureTrace;
  // A stage of a download: a log whose download it breaks is fetched again.
  bool inDownload = false;
};

// The stages of one connection with the scenario's unit, found in a clean run: the search,
// the identification, the log count, each header, a batch in the middle of the first
// download and the settings read that ends it. The first download must have three or more
// batches of items, and its log no memory points.
std::optional<std::vector<LineStage>> FindStages(const StageJournal& clean, std::string& error);

}  // namespace Halvo::Testing
