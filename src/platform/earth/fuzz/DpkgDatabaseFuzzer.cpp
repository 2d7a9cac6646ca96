// SPDX-License-Identifier: GPL-3.0-or-later
// The package database as the version lookup of a program file reads it: a status file and
// the list file of a package (the input's two parts, see FuzzParts), asked for the version of
// the package that owns Google Earth's program file and the files the list names.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "platform/version/DpkgDatabase.h"
#include "platform/earth/fuzz/FuzzParts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0x10000) {
    return 0;
  }
  const auto parts = Halvo::Testing::FuzzParts(data, size, 2);
  const Halvo::Testing::FakeTree& tree = Halvo::Testing::FuzzTree("dpkg-database-fuzzer");
  Halvo::Testing::FuzzWrite(tree, "/var/lib/dpkg/status", parts[0]);
  Halvo::Testing::FuzzWrite(tree, "/var/lib/dpkg/info/google-earth-pro-stable:amd64.list",
                            parts[1]);

  Halvo::Platform::DpkgDatabase database(tree.Roots());
  if (const auto version = database.OwnerVersion("/opt/google/earth/pro/googleearth")) {
    Halvo::Platform::UpstreamVersion(*version);
  }
  std::istringstream list(parts[1]);
  std::string line;
  for (int files = 0; files < 4 && std::getline(list, line); ++files) {
    if (const auto version = database.OwnerVersion(line)) {
      Halvo::Platform::UpstreamVersion(*version);
    }
  }
  return 0;
}
