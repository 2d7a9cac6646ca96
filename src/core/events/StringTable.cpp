// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/events/StringTable.h"

#include <string_view>

namespace Halvo::Outdoor {
namespace {

// Pairs an identifier with its literal text. The identifiers are the values of StringId.
struct Entry {
  int id;
  const char* text;
};

// LoadStr scans this table from start to end, so its order does not affect lookup. An identifier
// that is not listed, such as 22006, yields an empty text.
constexpr Entry kTable[] = {
    {22001, "Downloading log list."},
    {22002, "Searching for device."},
    {22003, "%s device found."},
    {22004, "Exporting to Google Earth."},
    {22005, "Double-click log to export."},
    {22008, "Click to sort log list by date."},
    {22009, "Click to sort log list by duration."},
    {22010, "List displays the current content of the connected device."},
    {22011, "Downloading:"},
    {22012, "Google Earth %d.%d installed."},
    {22013, "Unsupported version of Google Earth. Click to open the download page."},
    {22014, "Google Earth is not installed. Click to open the download page."},
    {22015, "Log has been exported."},
    {22016, "Select log to export."},
    {22017, "Unsupported version of Google Earth."},
    {22018, "Google Earth is not installed."},
    {22019, "Device not found."},
    {22020, "%d Log(s) found on device."},
    {22021, "Plug in your device now."},
    {22022, "Google Earth Pro %d.%d installed."},
    {22040, "New serial port found: %s"},
    {22041, "Adding point times:"},
    {22050, "%d log(s) stored for unit %s, which is not connected."},
    {22051, "List displays the stored logs of a unit that is not connected."},
};

// Replaces the first occurrence of `placeholder` in `text`.
std::string Substitute(std::string text, std::string_view placeholder, const std::string& value) {
  // Only the first match is replaced. The two-argument FormatStr overloads therefore call this
  // once per argument, and each call fills the next remaining placeholder.
  const std::size_t at = text.find(placeholder);
  if (at != std::string::npos) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

}  // namespace

// Returns a pointer to a string literal, so the text stays valid for the whole run. If no entry
// matches, the result is the empty literal.
const char* LoadStr(int id) {
  for (const Entry& entry : kTable) {
    if (entry.id == id) {
      return entry.text;
    }
  }
  return "";
}

std::string FormatStr(int id, const std::string& argument) {
  // If the text has no "%s", or the identifier is unknown and the text is empty, the result is the
  // text unchanged.
  return Substitute(LoadStr(id), "%s", argument);
}

std::string FormatStr(int id, int first) {
  return Substitute(LoadStr(id), "%d", std::to_string(first));
}

std::string FormatStr(int id, int first, int second) {
  // The first pass fills the first "%d", so the second pass finds the remaining one. For
  // kStrGoogleEarthProInstalled with 7 and 3, the passes give "Google Earth Pro 7.%d installed."
  // and then "Google Earth Pro 7.3 installed."
  return Substitute(FormatStr(id, first), "%d", std::to_string(second));
}

std::string FormatStr(int id, int first, const std::string& second) {
  // "%d" is filled before "%s". For kStrLogsStored with 6 and "05180099", this gives "6 log(s)
  // stored for unit 05180099, which is not connected."
  return Substitute(FormatStr(id, first), "%s", second);
}

}  // namespace Halvo::Outdoor
