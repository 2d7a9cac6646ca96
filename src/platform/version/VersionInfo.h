// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/version/DpkgDatabase.h"
#include "platform/version/HostRoots.h"

namespace Halvo::Platform {

// The version of a program file, as Windows keeps it in a file's version resource. Linux has
// no such resource; the first of these answers:
//  - a shared object's real file name, after following links ("libr7.so.1.2.3" is 1.2.3);
//  - the version of the Debian package that owns the file, without its epoch and Debian
//    revision ("1:7.3.6.10201-r0" is 7.3.6.10201).
// The numbers are 0 where the version text has fewer of them.
class VersionInfo {
 public:
  // The running program: the version it was built as, and its file name.
  VersionInfo();
  // Reads the version of a file below "/" (for repeated reads use a VersionReader, which
  // keeps what it read).
  explicit VersionInfo(const std::filesystem::path& file);
  // From a version text such as "5.1.3533.1731": up to four numbers separated by dots.
  // Nothing when the text does not begin with a number.
  static std::optional<VersionInfo> FromText(std::string_view text, std::string originalFileName);

  // Whether a version was found; the numbers mean nothing otherwise.
  bool HasVersion() const { return found_; }
  int Major() const { return numbers_[0]; }
  int Minor() const { return numbers_[1]; }
  int Release() const { return numbers_[2]; }
  int Build() const { return numbers_[3]; }
  const std::string& OriginalFileName() const { return originalFileName_; }

 private:
  struct Blank {};
  explicit VersionInfo(Blank) {}

  bool found_ = false;
  int numbers_[4] = {0, 0, 0, 0};
  std::string originalFileName_;
};

// The selected numbers joined by "." in the order major, minor, release, build.
std::string VersionText(const VersionInfo& info, bool withBuild, bool withRelease, bool withMinor,
                        bool withMajor);

// Reads versions of files below a root and keeps what the package database said until it
// changes, so that asking again on every mouse move costs a few stat calls.
class VersionReader {
 public:
  explicit VersionReader(HostRoots roots);

  // Nothing when no version is found ("no version resource").
  std::optional<VersionInfo> Read(const std::filesystem::path& file);

 private:
  HostRoots roots_;
  DpkgDatabase packages_;
};

// The version in a shared object's file name ("libname.so.A.B.C"), if it has one.
std::optional<std::string> SharedObjectVersion(std::string_view fileName);

}  // namespace Halvo::Platform
