// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace Halvo::Outdoor {

// The program's user-visible texts, by their identifiers.
enum StringId : int {
  kStrDownloadingLogList = 22001,
  kStrSearchingForDevice = 22002,
  kStrDeviceFound = 22003,  // %s: device name
  kStrExportingToGoogleEarth = 22004,
  kStrDoubleClickToExport = 22005,
  kStrSortByDate = 22008,
  kStrSortByDuration = 22009,
  kStrListDisplaysContent = 22010,
  kStrDownloading = 22011,
  kStrGoogleEarthInstalled = 22012,  // %d.%d: version
  kStrUnsupportedClickToDownload = 22013,
  kStrNotInstalledClickToDownload = 22014,
  kStrLogExported = 22015,
  kStrSelectLogToExport = 22016,
  kStrUnsupportedVersion = 22017,
  kStrNotInstalled = 22018,
  kStrDeviceNotFound = 22019,
  kStrLogsFound = 22020,  // %d: number of logs
  kStrPlugInDevice = 22021,
  kStrGoogleEarthProInstalled = 22022,  // %d.%d: version
  // Texts of this program's own, beyond the original table.
  kStrNewPortFound = 22040,  // %s: the port's device path
  kStrAddingTimes = 22041,
  kStrLogsStored = 22050,  // %d: number of logs, %s: the unit's serial
  kStrListDisplaysStored = 22051,
};

// The text of an identifier; an empty text for an unknown one.
const char* LoadStr(int id);

// The text with its one "%s" replaced.
std::string FormatStr(int id, const std::string& argument);
// The text with its "%d" placeholders replaced in order.
std::string FormatStr(int id, int first);
std::string FormatStr(int id, int first, int second);
// The text with its "%d" and then its "%s" replaced.
std::string FormatStr(int id, int first, const std::string& second);

}  // namespace Halvo::Outdoor
