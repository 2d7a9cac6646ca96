// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/events/Events.h"

#include <algorithm>
#include <cstring>

#include "core/events/StringTable.h"

namespace Halvo::Outdoor {

void RaiseUserMessage(int milliseconds, const std::string& text) {
  ev_UserMessage message;
  message.time = milliseconds;
  // sizeof message.text is kTextSize (1024), so at most 1023 bytes are copied and the terminator
  // fits at the index after them. A 3000-character text keeps its first 1023 characters.
  const std::size_t length = std::min(text.size(), sizeof message.text - 1);
  std::memcpy(message.text, text.data(), length);
  message.text[length] = '\0';
  Raise<ev_UserMessageEvent>(message);
}

// This runs while the payload is built, before the event is published, so observers see progress 0
// before the finished event.
ev_DownloadingFinished::ev_DownloadingFinished() {
  Raise<ev_DownloadingProgress>(0);
}

DevLookData::DevLookData(bool search) : newSearch(search) {
  // Only a new search resets the progress bar. A retry keeps the percentage that the failed
  // attempts have reached.
  if (newSearch) {
    Raise<ev_DownloadingProgress>(0);
  }
  RaiseUserMessage(1000, LoadStr(kStrSearchingForDevice));
}

DevFoundData::DevFoundData(int modelCode, std::string serialText, std::string deviceName)
    : model(modelCode), serial(std::move(serialText)), name(std::move(deviceName)) {
  // This uses the member `name`, which already holds the moved-in device name. A name of "DEVICE"
  // gives "DEVICE device found." with a display time of 1000 ms.
  RaiseUserMessage(1000, FormatStr(kStrDeviceFound, name));
}

DevContData::DevContData() {
  // This text is shown for 1 ms, where the search and found messages are shown for 1000 ms.
  RaiseUserMessage(1, LoadStr(kStrDownloadingLogList));
}

}  // namespace Halvo::Outdoor
