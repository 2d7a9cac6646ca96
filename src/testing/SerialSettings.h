// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace Halvo::Testing {

// A settings file in a fresh temporary folder, removed with the object.
class TempSettings {
 public:
  TempSettings();
  ~TempSettings();
  TempSettings(const TempSettings&) = delete;
  TempSettings& operator=(const TempSettings&) = delete;

  const std::string& path() const { return m_path; }
  std::string folder() const { return m_folder; }
  void setPortName(int number, const std::string& devicePath);

 private:
  std::string m_folder;
  std::string m_path;
};

// Maps COM<number> to a device path in the settings and makes every CommPort created from
// now on a POSIX port that reads those settings. A fixture declares it before its ports.
class RegisteredMapping {
 public:
  RegisteredMapping(TempSettings& settings, int number, const std::string& devicePath);
};

}  // namespace Halvo::Testing
