// SPDX-License-Identifier: LGPL-3.0-or-later
// Feeds arbitrary bytes to the iTalk parser: an accepted package must be a suffix of the
// input and its answer record must carry exactly its data part. The same bytes also go
// into a package that is built and put behind them as noise: it must always be found.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "device/frames/iTalkFrame.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

void CheckLoaded(const iTalkFrame& frame, const std::uint8_t* bytes, std::size_t size) {
  std::vector<std::uint8_t> package;
  iTalkData answer;
  Check(frame.GetPackage(package) && frame.GetiTalkData(answer) && package.size() <= size);
  Check(std::memcmp(package.data(), bytes + (size - package.size()), package.size()) == 0);
  Check(answer.Datalen == frame.DataLength());
  Check(answer.Datalen == 0 || std::memcmp(answer.Data, package.data() + iTalkFrame::kHeaderSize,
                                           static_cast<std::size_t>(answer.Datalen)) == 0);
}

void ParseArbitrary(const std::uint8_t* data, std::size_t size) {
  iTalkFrame frame;
  if (frame.PurgePackage(data, static_cast<int>(size))) {
    CheckLoaded(frame, data, size);
  }
}

void FindBuiltPackageBehindNoise(const std::uint8_t* data, std::size_t size) {
  if (size < 3) {
    return;
  }
  const auto id = static_cast<std::int16_t>(data[0] << 8 | data[1]);
  iTalkFrame out;
  Check(
      out.SetITalkData(iTalkData{id, data[2], data + 3, static_cast<std::int32_t>(size - 3), {}}));
  std::vector<std::uint8_t> noisy(data, data + size / 2);
  std::vector<std::uint8_t> package;
  Check(out.GetPackage(package));
  noisy.insert(noisy.end(), package.begin(), package.end());

  iTalkFrame in;
  Check(in.PurgePackage(noisy.data(), static_cast<int>(noisy.size())));
  CheckLoaded(in, noisy.data(), noisy.size());
  if (std::memchr(noisy.data(), iTalkFrame::kStartMark, size / 2) == nullptr) {
    Check(in.PackageID() == id && in.Command() == data[2] && in.Checksum() == out.Checksum());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0x10000) {
    return 0;
  }
  ParseArbitrary(data, size);
  FindBuiltPackageBehindNoise(data, size);
  return 0;
}
