// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "core/events/StringTable.h"
#include "platform/earth/EarthHost.h"

namespace Halvo::Outdoor {

// One Google Earth edition as found on this computer.
struct GEVersion {
  bool supported = false;   // major >= 3 and the program file exists
  bool exists = false;      // the program file exists
  bool associated = false;  // supported, and ".kml" files open with this edition's program
  bool kmlPath = false;     // the edition's registry key holds a value "KMLPath"
  int major = 0;
  int minor = 0;
  int build = 0;
  std::string path;  // the program file; empty when not found

  friend bool operator==(const GEVersion&, const GEVersion&) = default;
};

// Both editions: Google Earth Pro first, then Google Earth (whose registry key is named
// "Google Earth Plus"). Computed afresh whenever it is needed; nothing is written.
struct GEStatus {
  GEVersion pro;
  GEVersion earth;

  bool AnySupported() const { return pro.supported || earth.supported; }
  bool AnyExists() const { return pro.exists || earth.exists; }
  bool AnyKmlPath() const { return pro.kmlPath || earth.kmlPath; }
};

// Finds both editions through the host's registry and program files.
GEStatus ComputeGEStatus(const Platform::IEarthHost& host);

// Takes the next number off the front of a version text: blanks at both ends are trimmed,
// the leading decimal digits become the number, and they and the one separator after them
// are removed. Without leading digits, or when they do not fit an int, fails and leaves
// both the text and the target as they were. "4.2.0198.2451" gives 4, 2 and 198.
bool TakeNumber(std::string& text, int& target);

// The program that opens an exported file, first match: Pro if ".kml" is associated with it,
// Google Earth if associated, Pro if supported, Google Earth if supported; null for none.
const GEVersion* ChooseProgram(const GEStatus& status);

// What the main window shows for a status.
struct GEStatusSummary {
  bool exportAllowed = false;
  int statusTextId = 0;  // string id of the status text (the Google Earth logo's hint)
  int major = 0;         // the version that the status text shows, for 22012 and 22022
  int minor = 0;
  int downloadHintId = 0;  // string id of the download button's hint; 0 when export is allowed
  std::string statusText;  // the status text, formatted
  std::string downloadHint;
};
GEStatusSummary SummarizeGEStatus(const GEStatus& status);

// The hint over the selected log of the grid: 22005 "Double-click log to export." when an
// edition is supported, else 22017 when one is installed, else 22018.
int SelectedLogHintId(const GEStatus& status);

}  // namespace Halvo::Outdoor
