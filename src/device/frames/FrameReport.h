// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <exception>
#include <string>

#include "toolkit/MessageBox.h"

// A frame operation that caught an exception (in practice: no memory left) reports it as the
// design's message box does: the operation's label followed by the exception's message.
inline void ReportFrameException(const char* label, const std::exception& e) {
  Halvo::SwToolkit::MessageBox::Show(std::string(label) + e.what());
}

// Reports a failed operation whose message box carries only its label.
inline void ReportFrameError(const char* label) {
  Halvo::SwToolkit::MessageBox::Show(label);
}
