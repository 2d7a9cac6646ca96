// Feeds arbitrary bytes to the iTalk parser; an accepted package must be a suffix of the
// input, and its answer record must carry exactly its data part.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "device/frames/iTalkFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0x40000) {
    return 0;
  }
  iTalkFrame frame;
  if (!frame.PurgePackage(data, static_cast<int>(size))) {
    return 0;
  }
  std::vector<std::uint8_t> package;
  iTalkData answer;
  if (!frame.GetPackage(package) || !frame.GetiTalkData(answer) || package.size() > size ||
      std::memcmp(package.data(), data + (size - package.size()), package.size()) != 0 ||
      answer.Datalen != frame.DataLength() ||
      (answer.Datalen > 0 && std::memcmp(answer.Data, package.data() + 22,
                                         static_cast<std::size_t>(answer.Datalen)) != 0)) {
    std::abort();
  }
  return 0;
}
