// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/earth/DesktopApps.h"

#include <utility>

namespace Halvo::Platform {
namespace fs = std::filesystem;

namespace {

// The letters that may follow '%' as a field code; a word made of '%' and one of them is dropped
// whole.
constexpr std::string_view kFieldCodes = "fFuUdDnNickvm";

bool IsFieldCodeWord(std::string_view word) {
  return word.size() == 2 && word[0] == '%' && kFieldCodes.find(word[1]) != std::string_view::npos;
}

// One argument of the command with its field codes taken out.
std::string StripCodes(std::string_view word) {
  std::string out;
  for (std::size_t i = 0; i < word.size(); ++i) {
    // A '%' at the very end has no code letter and is kept as text.
    if (word[i] == '%' && i + 1 < word.size()) {
      if (word[i + 1] == '%') {
        // "%%" becomes one '%'; every other code is removed with its letter, so "--file=%f" gives
        // "--file=".
        out.push_back('%');
      }
      ++i;  // any other code stands for arguments that a plain command line does not have
      continue;
    }
    out.push_back(word[i]);
  }
  return out;
}

std::vector<std::string> ListValue(const KeyFile& file, std::string_view section,
                                   std::string_view key) {
  const std::optional<std::string> value = file.Value(section, key);
  // A missing key gives an empty list; otherwise the value is unescaped first, then split at
  // semicolons.
  return value ? SemicolonList(DesktopEntryString(*value)) : std::vector<std::string>{};
}

}  // namespace

std::string WithoutFieldCodes(std::string_view command) {
  std::string out;
  std::size_t start = 0;
  while (start < command.size()) {
    // Runs of spaces or tabs give empty words, which are skipped, and the kept words are joined
    // with single spaces: "app  %U -x" gives "app -x".
    const std::size_t end = std::min(command.find_first_of(" \t", start), command.size());
    const std::string_view word = command.substr(start, end - start);
    start = end + 1;
    if (word.empty() || IsFieldCodeWord(word)) {
      continue;
    }
    if (!out.empty()) {
      out.push_back(' ');
    }
    out += StripCodes(word);
  }
  return out;
}

DesktopApps::DesktopApps(HostRoots roots) : roots_(std::move(roots)), files_(&KeyFile::Load) {}

std::vector<fs::path> DesktopApps::MimeAppsLists() const {
  // Order is importance: config home, config dirs, then the applications folders; in each folder
  // every desktop-specific list (for desktop "gnome", "gnome-mimeapps.list") comes before plain
  // mimeapps.list.
  std::vector<fs::path> folders{roots_.configHome};
  folders.insert(folders.end(), roots_.configDirs.begin(), roots_.configDirs.end());
  for (const fs::path& applications : ApplicationFolders()) {
    folders.push_back(applications);
  }
  std::vector<fs::path> lists;
  for (const fs::path& folder : folders) {
    for (const std::string& desktop : roots_.desktops) {
      lists.push_back(folder / (desktop + "-mimeapps.list"));
    }
    lists.push_back(folder / "mimeapps.list");
  }
  return lists;
}

std::vector<fs::path> DesktopApps::ApplicationFolders() const {
  // The user's data home comes before the system data folders, so Entry finds a user's entry
  // before a system one of the same name.
  std::vector<fs::path> folders{roots_.dataHome / "applications"};
  for (const fs::path& data : roots_.dataDirs) {
    folders.push_back(data / "applications");
  }
  return folders;
}

std::shared_ptr<const KeyFile> DesktopApps::Entry(const std::string& desktopId) {
  // An empty id, or one containing a slash, gives null.
  if (desktopId.empty() || desktopId.find('/') != std::string::npos) {
    return nullptr;
  }
  // The id of "kde4/foo.desktop" is "kde4-foo.desktop"; look for both spellings.
  std::vector<std::string> names{desktopId};
  if (const std::size_t dash = desktopId.find('-'); dash != std::string::npos) {
    // Only the first dash is tried: "a-b-c.desktop" is also looked for as "a/b-c.desktop".
    names.push_back(desktopId.substr(0, dash) + "/" + desktopId.substr(dash + 1));
  }
  for (const fs::path& folder : ApplicationFolders()) {
    for (const std::string& name : names) {
      std::shared_ptr<const KeyFile> entry = files_.Get(roots_.OnDisk(folder / name));
      if (entry) {
        const bool hidden = entry->Value("Desktop Entry", "Hidden") == "true";
        // The first file found decides: when it is hidden, the search stops with null instead of
        // trying later folders.
        return hidden ? nullptr : entry;
      }
    }
  }
  return nullptr;
}

std::optional<std::string> DesktopApps::FirstInstalled(const std::vector<std::string>& ids,
                                                       const std::set<std::string>& removed) {
  for (const std::string& id : ids) {
    if (!removed.contains(id) && Entry(id)) {
      return id;
    }
  }
  return std::nullopt;
}

std::optional<std::string> DesktopApps::DefaultApplication(std::string_view mimeType) {
  std::vector<std::shared_ptr<const KeyFile>> lists;
  for (const fs::path& list : MimeAppsLists()) {
    // Lists that cannot be loaded are left out, and the order of importance is kept.
    if (auto file = files_.Get(roots_.OnDisk(list))) {
      lists.push_back(std::move(file));
    }
  }
  // Removals do not apply to the default entries.
  const std::set<std::string> none;
  for (const auto& list : lists) {
    if (auto id = FirstInstalled(ListValue(*list, "Default Applications", mimeType), none)) {
      return id;
    }
  }
  // No default: the associations, more important files first, less what they removed.
  std::set<std::string> removed;
  for (const auto& list : lists) {
    // A list's own removals are added only after its additions were tried, so they reach less
    // important lists and the caches, not this list or earlier ones.
    if (auto id = FirstInstalled(ListValue(*list, "Added Associations", mimeType), removed)) {
      return id;
    }
    for (std::string& id : ListValue(*list, "Removed Associations", mimeType)) {
      removed.insert(std::move(id));
    }
  }
  return FromCaches(std::string(mimeType), removed);
}

std::optional<std::string> DesktopApps::FromCaches(const std::string& mimeType,
                                                   const std::set<std::string>& removed) {
  for (const fs::path& folder : ApplicationFolders()) {
    if (auto cache = files_.Get(roots_.OnDisk(folder / "mimeinfo.cache"))) {
      if (auto id = FirstInstalled(ListValue(*cache, "MIME Cache", mimeType), removed)) {
        return id;
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> DesktopApps::Command(const std::string& desktopId) {
  const std::shared_ptr<const KeyFile> entry = Entry(desktopId);
  if (!entry) {
    return std::nullopt;
  }
  const std::optional<std::string> exec = entry->Value("Desktop Entry", "Exec");
  if (!exec) {
    return std::nullopt;
  }
  // Escapes are decoded before the field codes are stripped, so "\s" separators count as word
  // breaks.
  return WithoutFieldCodes(DesktopEntryString(*exec));
}

}  // namespace Halvo::Platform
