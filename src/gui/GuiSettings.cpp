// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/GuiSettings.h"

namespace Halvo::Outdoor {
namespace {
// Key names inside kSection. Each getter and its setter use the same key, so a value written by
// one is the value the other reads.
constexpr const char* kStayOnTopKey = "StayOnTop";
constexpr const char* kMessageAfterExportKey = "MessageAfterExport";
constexpr const char* kLastUnitKey = "LastUnit";
}  // namespace

// The default kStayOnTop is returned when the key is missing, which makes the result true. Any
// stored number other than kStayOnTop, such as kNormal (0), reads as false.
bool GuiSettings::StayOnTop() const {
  return file_.ReadInteger(kSection, kStayOnTopKey, kStayOnTop) == kStayOnTop;
}

bool GuiSettings::SetStayOnTop(bool onTop) {
  return file_.WriteInteger(kSection, kStayOnTopKey, onTop ? kStayOnTop : kNormal);
}

// A missing key reads as true, so the dialog shows until it is turned off.
bool GuiSettings::MessageAfterExport() const {
  return file_.ReadBool(kSection, kMessageAfterExportKey, true);
}

bool GuiSettings::SetMessageAfterExport(bool show) {
  return file_.WriteBool(kSection, kMessageAfterExportKey, show);
}

// Nothing stored gives the empty string.
std::string GuiSettings::LastUnit() const {
  return file_.ReadString(kSection, kLastUnitKey, "");
}

bool GuiSettings::SetLastUnit(const std::string& serial) {
  return file_.WriteString(kSection, kLastUnitKey, serial);
}

}  // namespace Halvo::Outdoor
