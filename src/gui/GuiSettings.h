// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>

#include "platform/SettingsFile.h"

namespace Halvo::Outdoor {

// The program's own section of the settings file. Every read opens the file afresh, so a
// value written by one window is seen by the next one that asks.
class GuiSettings {
 public:
  static constexpr const char* kSection = "GUI Settings";
  // Window styles as they are stored under "StayOnTop".
  static constexpr int kStayOnTop = 3;
  static constexpr int kNormal = 0;

  explicit GuiSettings(Platform::SettingsFile file) : file_(std::move(file)) {}
  static GuiSettings ForRunningProgram() {
    return GuiSettings(Platform::SettingsFile::ForRunningProgram());
  }

  // True unless the stored style is the normal one; a missing file means on top.
  bool StayOnTop() const;
  bool SetStayOnTop(bool onTop);

  // Whether the export-done dialog is shown after an export.
  bool MessageAfterExport() const;
  bool SetMessageAfterExport(bool show);

  // The serial of the unit connected last; empty when none was.
  std::string LastUnit() const;
  bool SetLastUnit(const std::string& serial);

 private:
  Platform::SettingsFile file_;
};

}  // namespace Halvo::Outdoor
