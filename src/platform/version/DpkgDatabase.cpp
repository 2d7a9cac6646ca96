// SPDX-License-Identifier: LGPL-3.0-or-later
#include "platform/version/DpkgDatabase.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <utility>

namespace Halvo::Platform {
namespace fs = std::filesystem;

namespace {

// "name" or "name:arch" from the list file "name[:arch].list".
std::pair<std::string, std::string> SplitPackage(const std::string& stem) {
  // Splits at the first colon: "libc6:amd64" gives {"libc6", "amd64"}, "bash" gives {"bash", ""}.
  const std::size_t colon = stem.find(':');
  if (colon == std::string::npos) {
    return {stem, {}};
  }
  return {stem.substr(0, colon), stem.substr(colon + 1)};
}

// Each line of a list file is one path, so only a whole-line match counts; a file that cannot be
// opened gives false.
bool ListContains(const fs::path& list, const std::string& file) {
  std::ifstream in(list);
  std::string line;
  while (std::getline(in, line)) {
    if (line == file) {
      return true;
    }
  }
  return false;
}

// One paragraph of the status file: the fields this reader needs.
struct Paragraph {
  std::string package, architecture, version;
  bool installed = false;

  // Only called with non-empty lines, so front() is valid. The field ends at the first colon and
  // spaces after it are skipped: "Status: install ok installed" gives value "install ok
  // installed".
  void Take(const std::string& line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || line.front() == ' ' || line.front() == '\t') {
      return;  // continuation lines belong to fields this reader does not use
    }
    const std::string field = line.substr(0, colon);
    const std::size_t start = line.find_first_not_of(' ', colon + 1);
    const std::string value = start == std::string::npos ? std::string() : line.substr(start);
    if (field == "Package") {
      package = value;
    } else if (field == "Architecture") {
      architecture = value;
    } else if (field == "Version") {
      version = value;
    } else if (field == "Status") {
      // "install ok installed" counts; "install reinstreq half-installed" does not, since it ends
      // in "-installed".
      installed = value.ends_with(" installed");
    }
  }
};

}  // namespace

// "1:7.3.6.10201-r0" loses everything through the first colon, then everything from the last dash,
// leaving "7.3.6.10201"; cutting at the last dash keeps dashes inside the upstream part.
std::string UpstreamVersion(const std::string& debianVersion) {
  std::string version = debianVersion;
  if (const std::size_t colon = version.find(':'); colon != std::string::npos) {
    version.erase(0, colon + 1);
  }
  if (const std::size_t dash = version.rfind('-'); dash != std::string::npos) {
    version.erase(dash);
  }
  return version;
}

// The status cache parses the file with LoadStatus whenever its stamp changes.
DpkgDatabase::DpkgDatabase(HostRoots roots) : roots_(std::move(roots)), status_(&LoadStatus) {}

// Paragraphs are separated by empty lines; a file that cannot be opened gives nothing, which the
// cache turns into null.
std::optional<DpkgDatabase::StatusIndex> DpkgDatabase::LoadStatus(const fs::path& path) {
  std::ifstream in(path);
  if (!in) {
    return std::nullopt;
  }
  StatusIndex index;
  Paragraph paragraph;
  std::string line;
  auto finish = [&] {
    // Only installed packages with both a name and a version are kept; a multimap keeps one entry
    // per architecture of the same package.
    if (paragraph.installed && !paragraph.package.empty() && !paragraph.version.empty()) {
      index.emplace(paragraph.package, std::pair(paragraph.architecture, paragraph.version));
    }
    // Resetting keeps one paragraph's fields from leaking into the next.
    paragraph = Paragraph{};
  };
  while (std::getline(in, line)) {
    // A trailing carriage return is removed first, so a blank CRLF line still ends a paragraph.
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (line.empty()) {
      finish();
    } else {
      paragraph.Take(line);
    }
  }
  // The last paragraph may lack a trailing blank line.
  finish();
  return index;
}

std::optional<DpkgDatabase::Package> DpkgDatabase::SearchLists(const std::string& file) const {
  std::error_code error;
  std::vector<fs::path> lists;
  // An error while listing stops the scan with what was gathered so far; a missing folder gives no
  // lists and so no owner.
  for (fs::directory_iterator it(roots_.OnDisk(roots_.dpkgFolder / "info"), error), end;
       !error && it != end; it.increment(error)) {
    if (it->path().extension() == ".list") {
      lists.push_back(it->path());
    }
  }
  std::ranges::sort(lists);  // the same owner every time when two packages list a file
  for (const fs::path& list : lists) {
    if (ListContains(list, file)) {
      // The stem of "name:arch.list" is "name:arch".
      auto [name, architecture] = SplitPackage(list.stem().string());
      return Package{std::move(name), std::move(architecture)};
    }
  }
  return std::nullopt;
}

std::optional<DpkgDatabase::Package> DpkgDatabase::Owner(const std::string& file) {
  // The stamp of the info folder changes when list files are added, removed or renamed in it; if
  // the folder cannot be looked at, there is no owner and the cache is left as it is.
  const std::optional<FileStamp> stamp = FileStamp::Of(roots_.OnDisk(roots_.dpkgFolder / "info"));
  if (!stamp) {
    return std::nullopt;
  }
  if (!(infoStamp_ && *infoStamp_ == *stamp)) {
    // A changed folder makes every remembered owner doubtful, so all of them are dropped.
    owners_.clear();
    infoStamp_ = stamp;
  }
  auto found = owners_.find(file);
  if (found == owners_.end()) {
    // An empty result is stored too, so a file no package lists is not searched again until the
    // folder changes.
    found = owners_.emplace(file, SearchLists(file)).first;
  }
  return found->second;
}

std::optional<std::string> DpkgDatabase::OwnerVersion(const fs::path& file) {
  // Normalizing makes "/usr//bin/x" and "/usr/./bin/x" match the list line "/usr/bin/x".
  const std::optional<Package> owner = Owner(file.lexically_normal().string());
  if (!owner) {
    return std::nullopt;
  }
  const std::shared_ptr<const StatusIndex> status =
      status_.Get(roots_.OnDisk(roots_.dpkgFolder / "status"));
  if (!status) {
    return std::nullopt;
  }
  const auto [first, last] = status->equal_range(owner->name);
  // Equal keys keep the status file's order, so the first entry with a matching architecture,
  // "all", or any architecture when the list file named none, is the one returned.
  for (auto it = first; it != last; ++it) {
    const std::string& architecture = it->second.first;
    if (owner->architecture.empty() || architecture == owner->architecture ||
        architecture == "all") {
      return it->second.second;
    }
  }
  return std::nullopt;
}

}  // namespace Halvo::Platform
