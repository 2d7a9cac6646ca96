// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/managers/GEStatus.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "core/events/StringTable.h"

namespace Halvo::Outdoor {
using Platform::IEarthHost;
using Platform::RegistryKey;
using Platform::RegistryRoot;

namespace {

constexpr std::string_view kPlusKey = "\\Software\\Google\\Google Earth Plus";
constexpr std::string_view kProKey = "\\Software\\Google\\Google Earth Pro";
constexpr std::string_view kMuiCacheKey = "\\Software\\Microsoft\\Windows\\ShellNoRoam\\MUICache";

// Major, minor and build from a version text, as far as it parses.
void ParseVersion(std::string text, GEVersion& record) {
  // The minor is read only after a major was taken, and the build only after both, so "5" sets the
  // major alone and leaves minor and build as they were.
  if (TakeNumber(text, record.major) && TakeNumber(text, record.minor)) {
    TakeNumber(text, record.build);
  }
}

void ReadEditionKey(const IEarthHost& host, RegistryRoot root, const std::string& path,
                    GEVersion& record) {
  // A missing key leaves the record untouched, so a later source (another profile, the default
  // path) can still fill it.
  const std::optional<RegistryKey> key = host.Registry().OpenKey(root, path);
  if (!key) {
    return;
  }
  // The path is kept even when the file is missing, and a non-empty path stops ReadUserProfiles
  // from reading this edition again.
  if (const auto installDir = key->ReadString("InstallDir")) {
    record.path = *installDir + host.Conventions().separator + host.Conventions().programFile;
    record.exists = host.FileExists(record.path);
  }
  // "currentVersion" wins; "Version" is read only when it is absent.
  std::optional<std::string> version = key->ReadString("currentVersion");
  if (!version) {
    version = key->ReadString("Version");
  }
  if (version) {
    ParseVersion(*version, record);
  }
  record.kmlPath = key->ValueExists("KMLPath");
}

// Profiles go in the order the registry lists them; once an edition has a path, its keys in the
// remaining profiles are skipped, so the first profile with an InstallDir decides the path.
void ReadUserProfiles(const IEarthHost& host, GEStatus& status) {
  const std::optional<RegistryKey> users = host.Registry().OpenKey(RegistryRoot::Users, "");
  if (!users) {
    return;
  }
  for (const std::string& profile : users->SubkeyNames()) {
    if (status.earth.path.empty()) {
      ReadEditionKey(host, RegistryRoot::Users, "\\" + profile + std::string(kPlusKey),
                     status.earth);
    }
    if (status.pro.path.empty()) {
      ReadEditionKey(host, RegistryRoot::Users, "\\" + profile + std::string(kProKey), status.pro);
    }
  }
}

void TakeDefaultPath(const IEarthHost& host, const std::string& defaultPath, GEVersion& record) {
  // The default path is used only when no registry key gave one; exists is recomputed from
  // whichever path the record ends with.
  if (record.path.empty() && host.FileExists(defaultPath)) {
    record.path = defaultPath;
  }
  record.exists = host.FileExists(record.path);
}

// The program file's own version replaces what the registry said.
void ReadVersionResource(const IEarthHost& host, GEVersion& record) {
  // Only the fields that parse are replaced: a version text of "7" changes the major and keeps the
  // registry's minor and build.
  if (const std::optional<std::string> text = host.VersionText(record.path)) {
    ParseVersion(*text, record);
  }
}

// Programs the shell has started: the first that looks like Google Earth.
void FindStartedProgram(const IEarthHost& host, GEVersion& record) {
  const auto key = host.Registry().OpenKey(RegistryRoot::CurrentUser, kMuiCacheKey);
  if (!key) {
    return;
  }
  for (const std::string& name : key->ValueNames()) {
    // A substring test on each value name: the first name, in the order the registry lists them,
    // that contains the program file's name is taken, and the scan stops there.
    if (name.find(host.Conventions().programFile) != std::string::npos) {
      record.path = name;
      record.exists = host.FileExists(name);
      ReadVersionResource(host, record);
      return;
    }
  }
}

// The key's default value, read with an empty value name; none when the key is missing.
std::optional<std::string> DefaultValue(const IEarthHost& host, const std::string& path) {
  const auto key = host.Registry().OpenKey(RegistryRoot::ClassesRoot, path);
  return key ? key->ReadString("") : std::nullopt;
}

// The program file beside the command that opens ".kml" files. A command line that begins
// with a quote keeps it, so that candidate is never found.
void FindAssociation(const IEarthHost& host, GEStatus& status) {
  const std::optional<std::string> fileType = DefaultValue(host, "\\.kml");
  if (!fileType) {
    return;
  }
  const auto command = DefaultValue(host, "\\" + *fileType + "\\shell\\open\\command");
  if (!command) {
    return;
  }
  // The folder keeps its trailing folder end, so the program file name can be appended directly; a
  // command with no folder end leaves just the program file name.
  const std::size_t folderEnd = command->find_last_of(host.Conventions().folderEnds);
  const std::string folder =
      folderEnd == std::string::npos ? std::string() : command->substr(0, folderEnd + 1);
  const std::string candidate = folder + host.Conventions().programFile;
  // Only supported editions are considered, and associated is set only when the candidate exists;
  // it is true when the edition's path occurs inside the candidate.
  for (GEVersion* record : {&status.pro, &status.earth}) {
    if (record->supported && host.FileExists(candidate)) {
      record->associated = candidate.find(record->path) != std::string::npos;
    }
  }
}

}  // namespace

bool TakeNumber(std::string& text, int& target) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) {
    return false;
  }
  const std::size_t last = text.find_last_not_of(" \t");
  std::size_t digits = 0;
  // Digits are counted no further than the last non-blank, so trailing blanks never count.
  while (first + digits <= last && std::isdigit(static_cast<unsigned char>(text[first + digits]))) {
    ++digits;
  }
  int value = 0;
  const char* begin = text.data() + first;
  // from_chars reports a value too large for an int as an error, so the target keeps its old
  // value.
  if (digits == 0 || std::from_chars(begin, begin + digits, value).ec != std::errc()) {
    return false;
  }
  target = value;
  // The text is trimmed, then the digits and one character after them are removed; min keeps the
  // erase in range when the digits end the text: " 12 " becomes "12", then "".
  text = text.substr(first, last - first + 1);
  text.erase(0, std::min(digits + 1, text.size()));
  return true;
}

// The order matters: registry keys first, then default paths, then the program file's own version,
// which overrides the registry's. supported is set only after all versions are read, and
// FindAssociation needs it.
GEStatus ComputeGEStatus(const IEarthHost& host) {
  GEStatus status;
  ReadEditionKey(host, RegistryRoot::CurrentUser, std::string(kPlusKey), status.earth);
  ReadEditionKey(host, RegistryRoot::CurrentUser, std::string(kProKey), status.pro);
  ReadUserProfiles(host, status);
  TakeDefaultPath(host, host.Conventions().defaultEarthPath, status.earth);
  TakeDefaultPath(host, host.Conventions().defaultProPath, status.pro);
  // Google Earth falls back to the shell's list of started programs only when no source gave it a
  // path at all.
  if (status.pro.exists) {
    ReadVersionResource(host, status.pro);
  }
  if (status.earth.exists) {
    ReadVersionResource(host, status.earth);
  } else if (status.earth.path.empty()) {
    FindStartedProgram(host, status.earth);
  }
  for (GEVersion* record : {&status.pro, &status.earth}) {
    // Major 3 or above with an existing file: a 3.0 install is supported, a 2.x install is not.
    record->supported = record->major >= 3 && record->exists;
  }
  FindAssociation(host, status);
  return status;
}

const GEVersion* ChooseProgram(const GEStatus& status) {
  if (status.pro.associated) {
    return &status.pro;
  }
  if (status.earth.associated) {
    return &status.earth;
  }
  if (status.pro.supported) {
    return &status.pro;
  }
  return status.earth.supported ? &status.earth : nullptr;
}

namespace {

// Export is allowed, and the status text is formatted with the edition's major and minor.
GEStatusSummary Installed(int textId, const GEVersion& version) {
  GEStatusSummary summary;
  summary.exportAllowed = true;
  summary.statusTextId = textId;
  summary.major = version.major;
  summary.minor = version.minor;
  summary.statusText = FormatStr(textId, version.major, version.minor);
  return summary;
}

// Export stays disallowed, and major and minor stay 0.
GEStatusSummary NotAllowed(int textId, int hintId) {
  GEStatusSummary summary;
  summary.statusTextId = textId;
  summary.downloadHintId = hintId;
  summary.statusText = LoadStr(textId);
  summary.downloadHint = LoadStr(hintId);
  return summary;
}

}  // namespace

GEStatusSummary SummarizeGEStatus(const GEStatus& status) {
  if (status.AnySupported()) {
    if (status.pro.associated) {
      return Installed(kStrGoogleEarthProInstalled, status.pro);
    }
    if (status.earth.associated) {
      return Installed(kStrGoogleEarthInstalled, status.earth);
    }
    return status.pro.supported ? Installed(kStrGoogleEarthProInstalled, status.pro)
                                : Installed(kStrGoogleEarthInstalled, status.earth);
  }
  // An edition whose file exists but is too old blocks export.
  if (status.AnyExists()) {
    return NotAllowed(kStrUnsupportedVersion, kStrUnsupportedClickToDownload);
  }
  // With no program file found, a KMLPath value still counts as installed and allows export,
  // showing the version read from the registry.
  if (status.AnyKmlPath()) {
    return status.pro.kmlPath ? Installed(kStrGoogleEarthProInstalled, status.pro)
                              : Installed(kStrGoogleEarthInstalled, status.earth);
  }
  return NotAllowed(kStrNotInstalled, kStrNotInstalledClickToDownload);
}

// Unlike SummarizeGEStatus, KMLPath is not checked, so a status with only that value gives
// kStrNotInstalled.
int SelectedLogHintId(const GEStatus& status) {
  if (status.AnySupported()) {
    return kStrDoubleClickToExport;
  }
  return status.AnyExists() ? kStrUnsupportedVersion : kStrNotInstalled;
}

}  // namespace Halvo::Outdoor
