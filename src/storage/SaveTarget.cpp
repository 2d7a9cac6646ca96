// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/SaveTarget.h"

#include <cstring>

#include "toolkit/Diagnostics.h"

namespace Halvo::Storage {

int ReplacingFile::RemoveLeftovers(const std::filesystem::path& folder) {
  return Platform::ReplacingFile::RemoveLeftovers(folder, ".dat");
}

// One trace line per failed step, with the system's reason.
void ReplacingFile::Trace(const char* step, const std::string& path, int error) {
  if (std::strcmp(step, kFolderSync) == 0) {
    DebugTrace() << "Saved, but the folder could not be synced: " << path << ": "
                 << std::strerror(error) << "\n";
  } else {
    DebugTrace() << "Save failed: " << step << " " << path << ": " << std::strerror(error) << "\n";
  }
}

}  // namespace Halvo::Storage
