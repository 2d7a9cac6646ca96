// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/SerialAccess.h"

#include <cctype>

namespace Halvo::Outdoor {

std::string PermissionHint(const DeniedPort& port) {
  // The platform's hint becomes a sentence: a full stop, then an upper-case first letter; the
  // string is never empty, and the unsigned char cast keeps toupper defined.
  std::string hint = Communication::PermissionHint(port.path, port.group) + ".";
  hint.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(hint.front())));
  return hint;
}

std::string CurrentPermissionHint() {
  // Only the first denied port present now is described.
  const auto denied =
      FirstDeniedPort(PresentSerialPorts(Communication::PortNames::ForRunningProgram()));
  return denied ? PermissionHint(*denied) : std::string();
}

}  // namespace Halvo::Outdoor
