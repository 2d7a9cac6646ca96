// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "toolkit/ReceiverQueue.h"

namespace Halvo::Testing {

// The main window's stand-in in tests: posted calls wait until the test's "window thread"
// drains them.
using ReceiverQueue = SwToolkit::ReceiverQueue;

}  // namespace Halvo::Testing
