// SPDX-License-Identifier: GPL-3.0-or-later
// Saves logs over and over until it is killed: each save turns a log into its next version,
// whose every field and sample says which version it is. The crash-safety test kills this
// program at random moments and then reads what it left.
//
//   system_log_saver FOLDER COUNT
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "storage/OutdoorLog.h"
#include "system/testing/LogVersion.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: system_log_saver FOLDER COUNT\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const int count = std::atoi(argv[2]);
  for (;;) {
    for (int k = 0; k < count; ++k) {
      Halvo::Outdoor::OutdoorLog log(Halvo::Testing::LogVersion::PathOf(folder, k).string());
      Halvo::Testing::LogVersion::Write(log, Halvo::Testing::LogVersion::Of(log) + 1);
      if (!log.Save()) {
        std::cerr << "save failed\n";
        return 1;
      }
    }
  }
}
