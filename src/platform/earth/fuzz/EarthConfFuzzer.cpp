// SPDX-License-Identifier: GPL-3.0-or-later
// Google Earth's settings file (a Qt settings file) as the registry stand-in reads it: the
// "[General]" values of "Software\Google\Google Earth Pro", every one decoded, and the same
// text parsed in memory with each value put through every decoder of the file formats.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/earth/KeyFile.h"
#include "platform/earth/LinuxRegistry.h"
#include "platform/earth/fuzz/FuzzParts.h"

namespace {

using Halvo::Platform::KeyFile;

void DecodeAll(const KeyFile& file, std::string_view section) {
  const std::vector<KeyFile::Entry>* entries = file.Find(section);
  if (entries == nullptr) {
    return;
  }
  for (const auto& [key, raw] : *entries) {
    Halvo::Platform::QtSettingsString(raw);
    Halvo::Platform::DesktopEntryString(raw);
    Halvo::Platform::SemicolonList(raw);
    file.Value(section, key);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0x10000) {
    return 0;
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  const KeyFile parsed = KeyFile::Parse(text);
  DecodeAll(parsed, "General");
  DecodeAll(parsed, "");

  const Halvo::Testing::FakeTree& tree = Halvo::Testing::FuzzTree("earth-conf-fuzzer");
  Halvo::Testing::FuzzWrite(tree, "/home/alice/.config/Google/GoogleEarthPro.conf", text);
  const Halvo::Platform::LinuxRegistry registry(tree.Roots());
  const auto key = registry.OpenKey(Halvo::Platform::RegistryRoot::CurrentUser,
                                    "\\Software\\Google\\Google Earth Pro");
  if (key) {
    for (const std::string& name : key->ValueNames()) {
      key->ReadString(name);
    }
  }
  return 0;
}
