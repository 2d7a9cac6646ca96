// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <exception>
#include <string>

#include "toolkit/MessageBox.h"

// Runs the body of a public transport operation. Nothing below throws on purpose, but an
// allocation can fail: the operation then reports its label and the reason through the
// message-box hook and gives its failure result instead of passing the exception on.
template <class Result, class Body>
Result Guarded(const char* label, Result failure, Body&& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    Halvo::SwToolkit::MessageBox::Show(std::string(label) + e.what());
  } catch (...) {
    Halvo::SwToolkit::MessageBox::Show(std::string(label) + "unknown exception");
  }
  return failure;
}
