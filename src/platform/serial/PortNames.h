// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Halvo::Communication {

// COM numbers stay the names of serial ports, as in the settings ("ForcePortNr",
// "LastGoodPort") and the port list ("COM" + number). A number maps to a device node:
//   1. settings section "Port Names", key "COM<n>", value a device path (a by-id link, the
//      pseudo-terminal of a simulated unit, ...);
//   2. otherwise the fixed blocks: COM1-32 /dev/ttyS0-31, COM33-64 /dev/ttyUSB0-31,
//      COM65-96 /dev/ttyACM0-31, COM97-128 /dev/rfcomm0-31 (Bluetooth), COM129-160
//      /dev/ttyAMA0-31.
// A node that is in neither has no number. The settings file is read afresh whenever it has
// changed: a list of thousands of names is read once, not once for each port asked about.
class PortNames {
 public:
  static constexpr const char* kSection = "Port Names";

  struct Entry {
    int number = 0;
    std::string path;
  };

  explicit PortNames(std::filesystem::path settingsFile);
  // The mapping of the running program's settings file.
  static PortNames ForRunningProgram();

  // The device node of COM<number>; empty when the number has none.
  std::string PathOf(int number) const;
  // The COM number of a device node (links resolved); 0 when it has none, also when its
  // fixed-block number is given to another node in "Port Names".
  int NumberOf(const std::string& path) const;
  // The device node behind a name as passed to open: "\\.\COM<n>", "COM<n>", or a path.
  std::string Resolve(std::string_view portName) const;
  // The valid "Port Names" entries, in file order.
  std::vector<Entry> Entries() const;

  // The fixed-block node of a number, and the reverse; empty / 0 outside the blocks.
  static std::string BlockPathOf(int number);
  static int BlockNumberOf(std::string_view path);
  // Whether the node is a Bluetooth serial link (an rfcomm node).
  static bool IsBluetoothNode(std::string_view path);

  const std::filesystem::path& SettingsPath() const { return m_settingsFile; }

 private:
  struct Snapshot;
  std::shared_ptr<const std::vector<Entry>> Current() const;

  std::filesystem::path m_settingsFile;
  // Shared by copies, which ask about the same file; guarded by its own lock.
  std::shared_ptr<Snapshot> m_snapshot;
};

}  // namespace Halvo::Communication
