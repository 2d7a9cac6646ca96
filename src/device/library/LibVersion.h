// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

// The version numbers of a file as GetLibVersion reports them.
struct TFileVersion {
  int Major = 0;
  int Minor = 0;
  int Release = 0;
};

// A shared object carries its version in its real file name ("libr7.so.1.0.0"); symbolic
// links ("libr7.so", "libr7.so.1") are followed to it. Nothing when the name holds none.
std::optional<TFileVersion> SharedObjectVersion(const std::filesystem::path& file);

// Where the version of any other file comes from (the packages that own it). Unset means no
// other source; the library answers shared objects only.
using TVersionLookup = std::function<std::optional<TFileVersion>(const std::filesystem::path&)>;

// The version of a file: its shared-object name first, then the lookup.
std::optional<TFileVersion> FileVersion(const std::filesystem::path& file,
                                        const TVersionLookup& otherFiles);
