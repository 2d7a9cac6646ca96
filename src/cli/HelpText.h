// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

namespace Halvo::Cli {

// Where this installation keeps its things, for the help text.
struct HelpPlaces {
  std::filesystem::path settingsFile;
  std::filesystem::path logLibrary;
  std::filesystem::path errorLog;
};

// The short usage, with the places of this installation filled in.
std::string HelpText(const HelpPlaces& places);

// "trailmill-cli <version>" and the device library beside it.
std::string VersionText(const std::string& libraryVersion);

}  // namespace Halvo::Cli
