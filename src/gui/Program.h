// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace Halvo::Outdoor {

class TfrmPathwickMain;

// The desktop program from start to end: one copy at a time, the main window until it is
// closed (by the user or by SIGINT, SIGTERM or SIGHUP), then the end in a fixed order. The
// exit status is 0 whenever the window was closed, whatever the program was doing.
// `onShown` runs on the window thread once the window is shown (for tests that drive it).
int RunTrailmill(int& argc, char** argv,
                 const std::function<void(TfrmPathwickMain&)>& onShown = {});

}  // namespace Halvo::Outdoor
