// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <filesystem>

#include "platform/SettingsFile.h"

// The library's section of the settings file, "Port Settings": which port to force, where
// the unit last answered, and the pauses and time-out of one connection attempt.
class TPortSettings {
 public:
  static constexpr const char* kSection = "Port Settings";
  static constexpr int kNoPort = -1;

  struct Delays {
    int openDelayMs = 100;       // pause after opening the port
    int readDelayMs = 100;       // further pause before the model byte is read
    int connectTimeoutMs = 500;  // response time-out while the model byte is read
  };

  explicit TPortSettings(std::filesystem::path file);

  // "ForcePortNr": when set, only this port is tried. kNoPort when missing.
  int ForcePortNr() const;
  // "LastGoodPort": where the unit answered last. kNoPort when missing.
  int LastGoodPort() const;
  bool WriteLastGoodPort(int port);

  // Longest pause or time-out taken from the file: beyond it a value is a mistake, which
  // would freeze the search (and the program, which waits for it when it closes) for days.
  static constexpr int kMaxDelayMs = 10000;

  // The three values of an attempt; a missing, negative or too large value reads as its
  // default.
  Delays ReadDelays() const;
  // Writes each missing delay key with its default, so that the user finds it in the file.
  // A key that is there keeps the user's own text, also one that reads as its default for
  // now: the user's value is the user's to change.
  bool WriteMissingDelays();

 private:
  int ReadDelay(const char* key, int fallback) const;
  bool WriteIfMissing(const char* key, int value);

  Halvo::Platform::SettingsFile m_file;
};
