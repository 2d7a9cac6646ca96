// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

namespace Halvo::Outdoor {

// A colour written the Windows way, 0x00BBGGRR, as the window layouts give them.
inline QColor FromWindowsColour(unsigned value) {
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

}  // namespace Halvo::Outdoor
