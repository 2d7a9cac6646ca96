// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/earth/EarthHost.h"

namespace Halvo::Platform {

// Starts a program with the given arguments and does not wait for it: no shell, so nothing
// is quoted or expanded. The program runs detached (its own session, reaped by init), starts
// with no inherited descriptors beyond standard input, output and error and no blocked
// signals. Returns 0 when the program was started, otherwise the errno of what failed
// (for example ENOENT or EACCES from exec).
int SpawnDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// The executable of that name in $PATH (or the name itself when it has a slash); empty when
// there is none.
std::filesystem::path FindInPath(const std::string& name);

// The desktop's default handler through xdg-open (found in $PATH when asked).
class XdgOpenHandler : public IDefaultHandler {
 public:
  bool Open(const std::string& pathOrAddress) override;
};

}  // namespace Halvo::Platform
