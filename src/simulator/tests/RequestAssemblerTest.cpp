// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "simulator/RequestAssembler.h"
#include "testing/HandBuilt.h"

namespace Halvo::Simulator::Testing {
using namespace ::Halvo::Testing;
namespace {

std::uint8_t CommandOf(const ReceivedPackage& p) {
  if (const auto* italk = std::get_if<iTalkFrame>(&p)) {
    return italk->Command();
  }
  return std::get<TCSPFrame>(p).Command();
}

// The commands of every package found in the stream, in order.
std::vector<std::uint8_t> Commands(RequestAssembler& a, const Bytes& stream) {
  // The whole stream is added in one call, then Next is drained until it returns nothing.
  a.Add(stream.data(), stream.size());
  std::vector<std::uint8_t> found;
  while (auto p = a.Next()) {
    found.push_back(CommandOf(*p));
  }
  return found;
}

// The stream holds three noise bytes, a package with a broken checksum, a false start, a good
// package, and one with a wrong end byte. A CSP package with a broken checksum and a good CSP
// package follow. Only the two good ones may come out.
TEST(RequestAssembler, FindsPackagesBehindNoiseAndBrokenOnes) {
  const Bytes good = ItalkPackage(0x42, 1, {0, 3});
  Bytes badChecksum = ItalkPackage(0x47, 2, {0, 0, 0, 8, 0, 3});
  // Flips one bit of the second-last byte so the checksum no longer matches.
  badChecksum[badChecksum.size() - 2] ^= 1;
  Bytes badEnd = ItalkPackage(0x24, 3, {0, 1});
  badEnd.back() = '!';
  const Bytes falseStart = {'<', 'x', '<'};
  const Bytes csp = CspPackage(0x05, {0x00, 0x17, 0x01});
  Bytes badCsp = CspPackage(0x06, {0x00, 0x10, 0x01, 0x55});
  badCsp.back() ^= 0xFF;

  RequestAssembler a(false);
  Bytes stream = Concat(Concat(Concat(Bytes{0x00, 0xFF, '>'}, badChecksum), falseStart), good);
  stream = Concat(Concat(Concat(stream, badEnd), badCsp), csp);
  EXPECT_EQ(Commands(a, stream), (std::vector<std::uint8_t>{0x42, 0x05}));
  EXPECT_EQ(a.Pending(), 0u);
  // Every byte outside the two good packages counts as discarded, and none stay pending.
  EXPECT_EQ(a.Discarded(), stream.size() - good.size() - csp.size());
}

// Each cut splits the package at a different point, and nothing may come out until the rest
// arrives. The assembler is reused, so each round must leave nothing behind for the next.
TEST(RequestAssembler, WaitsForTheRestOfAPackage) {
  const Bytes package = ItalkPackage(0x21, 4, Bytes(106, 0));
  RequestAssembler a(false);
  for (std::size_t cut : {1u, 2u, 21u, 22u, 130u}) {
    a.Add(package.data(), cut);
    EXPECT_FALSE(a.Next().has_value()) << cut;
    const Bytes rest(package.begin() + static_cast<std::ptrdiff_t>(cut), package.end());
    EXPECT_EQ(Commands(a, rest), (std::vector<std::uint8_t>{0x21})) << cut;
  }
}

// Next keeps waiting for the 200 data bytes the stalled header promises. The good package is found
// only when NextAfterSilence gives up the partial one and searches the bytes held behind it.
TEST(RequestAssembler, SilenceGivesUpAPartialPackageButKeepsAGoodOneBehindIt) {
  // A header that claims far more data than ever comes hides a whole package.
  Bytes stalled = ItalkPackage(0x42, 1, Bytes(200, 0));
  stalled.resize(30);
  const Bytes good = ItalkPackage(0x42, 2, {0, 3});
  RequestAssembler a(false);
  a.Add(stalled.data(), stalled.size());
  a.Add(good.data(), good.size());
  EXPECT_FALSE(a.Next().has_value());
  const auto found = a.NextAfterSilence();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(std::get<iTalkFrame>(*found).PackageID(), 2);
  // A second call finds nothing, and no bytes remain.
  EXPECT_FALSE(a.NextAfterSilence().has_value());
  EXPECT_EQ(a.Pending(), 0u);
}

// Only the final CSP package comes out; both oversized headers are skipped as noise instead of
// being waited on.
TEST(RequestAssembler, OversizedLengthsAreNoise) {
  RequestAssembler a(false);
  // An iTalk data length of 0x0800 words and a CSP length of 0x0200 are beyond any request.
  Bytes stream = {'<', '*', 0, 0, 0, 0, 0, 0, 0, 0, 3, 0x42, 0, 0, 0, 0, 0, 0, 0, 1, 0x08, 0x00};
  stream = Concat(Concat(stream, {0x05, 0x02, 0x00}), CspPackage(0x15, {0, 0, 0, 0x17, 1}));
  EXPECT_EQ(Commands(a, stream), (std::vector<std::uint8_t>{0x15}));
}

// The constructor flag chooses the checksum rule for bare CSP, with true meaning the data-only
// rule. Each assembler discards exactly the package built with the other rule and keeps the one
// built with its own.
TEST(RequestAssembler, ChecksBareCspWithTheUnitsChecksumRule) {
  const Bytes whole = CspPackage(0x05, {0x00, 0x17, 0x01}, false);
  const Bytes dataOnly = CspPackage(0x05, {0x00, 0x17, 0x01}, true);
  RequestAssembler wholeUnit(false);
  RequestAssembler dataOnlyUnit(true);
  EXPECT_EQ(Commands(wholeUnit, Concat(dataOnly, whole)), (std::vector<std::uint8_t>{0x05}));
  EXPECT_EQ(wholeUnit.Discarded(), dataOnly.size());
  EXPECT_EQ(Commands(dataOnlyUnit, Concat(whole, dataOnly)), (std::vector<std::uint8_t>{0x05}));
  EXPECT_EQ(dataOnlyUnit.Discarded(), whole.size());
}

}  // namespace
}  // namespace Halvo::Simulator::Testing
