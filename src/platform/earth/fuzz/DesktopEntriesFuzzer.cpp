// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's file associations as the Google Earth launch finds them: a mimeapps.list, a
// mimeinfo.cache and a desktop entry (the input's three parts, see FuzzParts), asked for the
// application that opens KML files and for its command line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/earth/DesktopApps.h"
#include "platform/earth/fuzz/FuzzParts.h"

namespace {

constexpr const char* kKml = "application/vnd.google-earth.kml+xml";
constexpr const char* kEntryId = "google-earth-pro.desktop";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0x10000) {
    return 0;
  }
  const auto parts = Halvo::Testing::FuzzParts(data, size, 3);
  const Halvo::Testing::FakeTree& tree = Halvo::Testing::FuzzTree("desktop-entries-fuzzer");
  Halvo::Testing::FuzzWrite(tree, "/home/alice/.config/mimeapps.list", parts[0]);
  Halvo::Testing::FuzzWrite(tree, "/usr/share/applications/mimeinfo.cache", parts[1]);
  Halvo::Testing::FuzzWrite(tree, std::string("/usr/share/applications/") + kEntryId, parts[2]);

  // One config and one applications folder: the files are the same, the lookups fewer.
  Halvo::Platform::HostRoots roots = tree.Roots();
  roots.configDirs.clear();
  roots.dataHome = "/usr/share";
  roots.dataDirs.clear();
  Halvo::Platform::DesktopApps apps(roots);
  if (const auto id = apps.DefaultApplication(kKml)) {
    apps.Command(*id);
  }
  apps.Command(kEntryId);
  Halvo::Platform::WithoutFieldCodes(parts[2]);
  return 0;
}
