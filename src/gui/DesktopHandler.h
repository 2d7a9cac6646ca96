// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "platform/earth/EarthHost.h"

namespace Halvo::Outdoor {

// Opens files and web addresses with the desktop's default application (QDesktopServices).
class DesktopHandler : public Platform::IDefaultHandler {
 public:
  bool Open(const std::string& pathOrAddress) override;
};

}  // namespace Halvo::Outdoor
