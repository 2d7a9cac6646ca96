// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/version/VersionInfo.h"

#include <cctype>
#include <charconv>
#include <system_error>
#include <utility>

#include "Version.h"
#include "platform/ProgramPaths.h"

namespace Halvo::Platform {

// Parses the build's version text with the executable's file name as the original name; when that
// text does not begin with a number the object stays blank, so HasVersion() is false and every
// number is 0.
VersionInfo::VersionInfo() {
  *this = FromText(TRAILMILL_VERSION_TEXT,
                   ProgramPaths::ForRunningProgram().Executable().filename().string())
              .value_or(VersionInfo(Blank{}));
}

VersionInfo::VersionInfo(const std::filesystem::path& file) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(file, error);
  // A default HostRoots reads below "/", and a new reader is made on every call, so nothing read
  // here is kept for the next call; a failure to make the path absolute also leaves the result
  // blank.
  VersionReader reader(HostRoots{});
  *this = error ? VersionInfo(Blank{}) : reader.Read(absolute).value_or(VersionInfo(Blank{}));
}

std::optional<VersionInfo> VersionInfo::FromText(std::string_view text,
                                                 std::string originalFileName) {
  VersionInfo info{Blank{}};
  const char* next = text.data();
  const char* const end = text.data() + text.size();
  // At most four numbers are taken: "5.1.3533.1731" gives 5, 1, 3533, 1731; "7.3" gives 7, 3, 0,
  // 0; and in "1.2.3.4.5" the fifth number is ignored.
  for (int i = 0; i < 4; ++i) {
    // From the second number on, a dot must come first; it is consumed even when no digit follows,
    // so "7.x" stops with 7, 0, 0, 0.
    if (i > 0 && (next == end || *next++ != '.')) {
      break;
    }
    // Digits only: a sign or a blank ends the scan, as does a number too large for an int.
    if (next == end || !std::isdigit(static_cast<unsigned char>(*next))) {
      break;
    }
    const auto [stop, error] = std::from_chars(next, end, info.numbers_[i]);
    if (error != std::errc()) {
      // The numbers already read are kept, so "1.99999999999" gives 1, 0, 0, 0.
      info.numbers_[i] = 0;
      break;
    }
    next = stop;
    info.found_ = true;
  }
  // Only a missing first number gives nothing; any later stop still yields a version.
  if (!info.found_) {
    return std::nullopt;
  }
  info.originalFileName_ = std::move(originalFileName);
  return info;
}

std::string VersionText(const VersionInfo& info, bool withBuild, bool withRelease, bool withMinor,
                        bool withMajor) {
  // The arguments run build first but the text runs major first: with numbers 5, 1, 3533, 1731,
  // selecting major and release gives "5.3533", and selecting nothing gives an empty string.
  const std::pair<bool, int> parts[] = {{withMajor, info.Major()},
                                        {withMinor, info.Minor()},
                                        {withRelease, info.Release()},
                                        {withBuild, info.Build()}};
  std::string text;
  for (const auto& [selected, number] : parts) {
    if (selected) {
      text += (text.empty() ? "" : ".") + std::to_string(number);
    }
  }
  return text;
}

std::optional<std::string> SharedObjectVersion(std::string_view fileName) {
  constexpr std::string_view kMarker = ".so.";
  // The last ".so." counts, so "libx.so.1.so.2" yields "2"; a name that begins with ".so." has no
  // library name and yields nothing.
  const std::size_t marker = fileName.rfind(kMarker);
  if (marker == std::string_view::npos || marker == 0) {
    return std::nullopt;
  }
  const std::string_view version = fileName.substr(marker + kMarker.size());
  // The version must be digit groups joined by single dots: "1.2.3" passes, while "", "1.", ".1",
  // "1..2" and "1.2a" fail.
  const bool numeric = !version.empty() && version.front() != '.' && version.back() != '.' &&
                       version.find("..") == std::string_view::npos &&
                       version.find_first_not_of("0123456789.") == std::string_view::npos;
  return numeric ? std::optional<std::string>(version) : std::nullopt;
}

// Members are initialised in declaration order, so roots_ copies `roots` before it is moved into
// packages_; declaring packages_ first would leave roots_ a moved-from copy.
VersionReader::VersionReader(HostRoots roots) : roots_(roots), packages_(std::move(roots)) {}

std::optional<VersionInfo> VersionReader::Read(const std::filesystem::path& file) {
  // Links are followed first so that the real file's name carries the version: a link "libr7.so.1"
  // to "libr7.so.1.2.3" gives 1.2.3.
  const std::filesystem::path real = roots_.ResolveLinks(file);
  if (!roots_.IsRegularFile(real)) {
    return std::nullopt;
  }
  const std::string name = real.filename().string();
  if (const std::optional<std::string> version = SharedObjectVersion(name)) {
    return VersionInfo::FromText(*version, name);
  }
  // Packages list the path they installed, which may be the link rather than its target.
  for (const std::filesystem::path& candidate : {file.lexically_normal(), real}) {
    if (const std::optional<std::string> version = packages_.OwnerVersion(candidate)) {
      // The first package owner found decides the result; if its version does not begin with a
      // number, nothing is returned without trying the other path.
      return VersionInfo::FromText(UpstreamVersion(*version), name);
    }
  }
  return std::nullopt;
}

}  // namespace Halvo::Platform
