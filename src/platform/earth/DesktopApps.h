// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/version/FileCache.h"
#include "platform/version/HostRoots.h"
#include "platform/earth/KeyFile.h"

namespace Halvo::Platform {

// The desktop's file associations by the XDG rules: which application opens a MIME type
// (mimeapps.list in the config and data folders, then each applications folder's
// mimeinfo.cache) and the command line of its desktop entry. Files are read again only when
// they change.
class DesktopApps {
 public:
  explicit DesktopApps(HostRoots roots);

  // The desktop-file id ("google-earth-pro.desktop") of the default application for the MIME
  // type; nothing when no installed application takes it.
  std::optional<std::string> DefaultApplication(std::string_view mimeType);
  // The Exec= line of an installed desktop entry, without its field codes (%f, %U, ...).
  std::optional<std::string> Command(const std::string& desktopId);

 private:
  std::vector<std::filesystem::path> MimeAppsLists() const;
  std::vector<std::filesystem::path> ApplicationFolders() const;
  // The desktop entry of an id, when it is installed and not hidden.
  std::shared_ptr<const KeyFile> Entry(const std::string& desktopId);
  std::optional<std::string> FirstInstalled(const std::vector<std::string>& ids,
                                            const std::set<std::string>& removed);
  std::optional<std::string> FromCaches(const std::string& mimeType,
                                        const std::set<std::string>& removed);

  HostRoots roots_;
  FileCache<KeyFile> files_;
};

// A command line without the field codes of the desktop-entry rules; "%%" stays a "%".
std::string WithoutFieldCodes(std::string_view command);

}  // namespace Halvo::Platform
