// SPDX-License-Identifier: LGPL-3.0-or-later
#include "device/commands/RouteRecords.h"

#include <algorithm>
#include <cctype>

#include "device/commands/WireOrder.h"

namespace R7Route {

namespace {

// Offsets shared by the route info, the route record and the waypoint record.
constexpr int kNameOffset = 2;
// Several offsets share a value (2, and 24) because they belong to different records.
constexpr int kCountOffset = 2;
constexpr int kRouteIdsOffset = 4;
constexpr int kWaypointIdsOffset = 6;
constexpr int kRouteWaypointCount = 22;
constexpr int kRouteSecondCount = 24;
constexpr int kLatitude = 24;
constexpr int kLongitude = 28;
constexpr int kValue = 32;

// The list requests start with words written in host order, unlike every other field.
void PutHostWord(std::uint8_t* p, std::uint16_t value) {
  // Writes the low byte first, whatever R7Wire::PutWord does: 0x0114 becomes 14 01.
  p[0] = static_cast<std::uint8_t>(value & 0xFF);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

void PutText(std::uint8_t* field, std::string_view text) {
  // Stores each pair of characters swapped: "ABCD" is written B A D C. Text beyond kNameSize is
  // cut off, and unwritten bytes keep the record's zeros.
  for (std::size_t i = 0; i < static_cast<std::size_t>(kNameSize) && i < text.size(); ++i) {
    field[i ^ 1U] = static_cast<std::uint8_t>(text[i]);
  }
}

// Undoes the swap and fills all but the last character, which stays 0 so the name is always
// terminated.
Name TakeText(const std::uint8_t* field) {
  Name name{};
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    name[i] = static_cast<char>(field[i ^ 1U]);
  }
  return name;
}

// Ids follow the count as words; both must lie inside the answer and the list's room.
template <std::size_t N>
bool DecodeIds(const std::uint8_t* answer, int length, int idsOffset, int& count,
               std::array<std::uint16_t, N>& ids) {
  // Rejects the answer, leaving count and ids untouched, unless the count word, all claimed ids
  // and the array's room fit. For example, 3 ids at offset 4 need a length of at least 10.
  if (answer == nullptr || length < kCountOffset + 2) {
    return false;
  }
  const int claimed = R7Wire::Word(answer + kCountOffset);
  if (claimed > static_cast<int>(N) || idsOffset + 2 * claimed > length) {
    return false;
  }
  count = claimed;
  for (int i = 0; i < claimed; ++i) {
    ids[static_cast<std::size_t>(i)] = R7Wire::Word(answer + idsOffset + 2 * i);
  }
  return true;
}

// Latin-1 letters U+00C0 .. U+00FF by their base letter; '*' marks a sign that is no letter.
constexpr std::string_view kLatin1Letters =
    "AAAAAAACEEEEIIIIDNOOOOO*OUUUUYTsaaaaaaaceeeeiiiidnooooo*ouuuuyty";
// 64 entries, one for each second byte 0x80–0xBF after a 0xC3 lead byte.
static_assert(kLatin1Letters.size() == 64);

bool IsSeparator(char c) {
  return std::string_view("-_.,/:;\t").find(c) != std::string_view::npos;
}

bool IsKept(char c) {
  // The cast keeps bytes above 0x7F from reaching isalnum as negative values.
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == ' ';
}

}  // namespace

Bytes RouteListRequest() {
  // Zero-filled. The word at 2 asks for up to kMaxRoutes ids, and bytes 0–1 stay zero.
  Bytes request(kRouteListSize, 0);
  PutHostWord(&request[2], kMaxRoutes);
  return request;
}

Bytes WaypointListRequest(std::uint16_t routeId) {
  Bytes request(kWaypointListSize, 0);
  // The capacity in the low-byte-first order, then the route id in wire order.
  PutHostWord(&request[2], kMaxRouteWaypoints);
  R7Wire::PutWord(&request[4], routeId);
  return request;
}

Bytes IdRequest(std::uint16_t id) {
  Bytes request(2, 0);
  R7Wire::PutWord(request.data(), id);
  return request;
}

Bytes RouteRecord(std::string_view name) {
  Bytes record(kRouteRecordSize, 0);
  PutText(&record[kNameOffset], name);
  return record;
}

Bytes WaypointRecord(const Waypoint& waypoint) {
  Bytes record(kWaypointSize, 0);
  // The name goes up to its first NUL, or takes the whole array when it has none.
  PutText(&record[kNameOffset], std::string_view(waypoint.WaypointName.data(),
                                                 std::find(waypoint.WaypointName.begin(),
                                                           waypoint.WaypointName.end(), '\0') -
                                                     waypoint.WaypointName.begin()));
  // The casts keep the bit pattern of signed coordinates, and DecodeWaypoint casts back to int32.
  R7Wire::PutLong(&record[kLatitude], static_cast<std::uint32_t>(waypoint.Latitude));
  R7Wire::PutLong(&record[kLongitude], static_cast<std::uint32_t>(waypoint.Longitude));
  R7Wire::PutWord(&record[kValue], static_cast<std::uint16_t>(waypoint.Value));
  return record;
}

Bytes WaypointToRouteRequest(std::uint16_t routeId, std::uint16_t waypointId, int position) {
  Bytes request(6, 0);
  R7Wire::PutWord(&request[0], routeId);
  R7Wire::PutWord(&request[2], waypointId);
  // The position is cut to 16 bits.
  R7Wire::PutWord(&request[4], static_cast<std::uint16_t>(position));
  return request;
}

bool DecodeRouteList(const std::uint8_t* answer, int length, RouteList& list) {
  return DecodeIds(answer, length, kRouteIdsOffset, list.Count, list.Ids);
}

bool DecodeWaypointList(const std::uint8_t* answer, int length, WaypointList& list) {
  return DecodeIds(answer, length, kWaypointIdsOffset, list.Count, list.Ids);
}

bool DecodeRouteInfo(const std::uint8_t* answer, int length, RouteInfo& info) {
  if (answer == nullptr || length < kRouteInfoSize) {
    return false;
  }
  // Read only after the length check, so every offset lies inside the answer.
  info.Id = R7Wire::Word(answer);
  info.RouteName = TakeText(answer + kNameOffset);
  info.WaypointCount = R7Wire::Word(answer + kRouteWaypointCount);
  info.SecondCount = R7Wire::Word(answer + kRouteSecondCount);
  return true;
}

bool DecodeWaypoint(const std::uint8_t* answer, int length, Waypoint& waypoint) {
  if (answer == nullptr || length < kWaypointSize) {
    return false;
  }
  waypoint.WaypointName = TakeText(answer + kNameOffset);
  waypoint.Latitude = static_cast<std::int32_t>(R7Wire::Long(answer + kLatitude));
  waypoint.Longitude = static_cast<std::int32_t>(R7Wire::Long(answer + kLongitude));
  waypoint.Value = static_cast<std::int16_t>(R7Wire::Word(answer + kValue));
  return true;
}

bool DecodeNewId(const std::uint8_t* answer, int length, std::uint16_t& id) {
  if (answer == nullptr || length < 2) {
    return false;
  }
  id = R7Wire::Word(answer);
  return true;
}

Name MakeName(std::string_view text) {
  Name name{};
  // Copies at most size − 1 characters, so the last stays 0. It checks no characters, unlike
  // CheckCharacters.
  std::copy_n(text.begin(), std::min(text.size(), name.size() - 1), name.begin());
  return name;
}

std::string CheckCharacters(std::string_view text) {
  std::string clean;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    char c = static_cast<char>(byte);
    // A 0xC3 lead byte with a second byte in 0x80–0xBF maps to a base letter, and any other second
    // byte maps to '*'. For example, é (C3 A9) takes entry 41, an e. The '*' then fails IsKept and
    // is dropped.
    if (byte == 0xC3 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[++i]);
      c = next >= 0x80 && next <= 0xBF ? kLatin1Letters[next - 0x80] : '*';
    } else if (byte >= 0x80) {
      // Other non-ASCII bytes, including a 0xC3 at the end, are dropped one at a time, so such
      // characters vanish whole.
      continue;  // the rest of a character the unit cannot show
    }
    // Separators turn into spaces before the keep test, so "a-b" becomes "a b".
    if (IsSeparator(c)) {
      c = ' ';
    }
    if (IsKept(c)) {
      clean.push_back(c);
    }
  }
  // Leading and trailing spaces are trimmed, while runs inside are kept. Text with nothing kept
  // gives an empty string.
  const auto first = clean.find_first_not_of(' ');
  if (first == std::string::npos) {
    return {};
  }
  return clean.substr(first, clean.find_last_not_of(' ') - first + 1);
}

}  // namespace R7Route
