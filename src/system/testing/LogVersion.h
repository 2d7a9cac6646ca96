// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

#include "storage/OutdoorLog.h"

namespace Halvo::Testing {

// A log whose fields and samples all say which version of it was saved, so that a file that
// mixes two versions, or lost part of one, shows at once.
namespace LogVersion {

std::filesystem::path PathOf(const std::filesystem::path& folder, int number);
// The version a log holds; 0 for a log never saved.
int Of(Outdoor::OutdoorLog& log);
// Makes the log version `version`.
void Write(Outdoor::OutdoorLog& log, int version);
// Empty when the log is version `version` whole; otherwise what is wrong with it.
std::string Check(Outdoor::OutdoorLog& log, int version);

}  // namespace LogVersion
}  // namespace Halvo::Testing
