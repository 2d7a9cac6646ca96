// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "toolkit/Guarded.h"

namespace Halvo::SwToolkit {

// What stands in for a message box where no window may be shown (the device library): the
// text goes to a hook, by default as one line on standard error. The program installs a hook
// that shows a real box; tests install one that records the texts. Each module that includes
// this header (the program, libr7.so) has its own hook.
class MessageBox {
 public:
  using Hook = std::function<void(const std::string&)>;

  static void Show(std::string_view text) {
    Hook hook;
    {
      std::lock_guard lock(Mutex());
      hook = Installed();
    }
    const std::string line(text);
    if (hook) {
      hook(line);
      return;
    }
    std::string oneLine = line;
    for (char& c : oneLine) {
      if (c == '\n' || c == '\r') {
        c = ' ';
      }
    }
    std::fprintf(stderr, "%s\n", oneLine.c_str());
  }

  // The report of an operation that failed with an exception: its label followed by the
  // exception's message.
  static auto Labelled(const char* label) {
    return [label](const char* message) { Show(std::string(label) + message); };
  }

  // Runs an operation that must not pass an exception on (Guarded): one that escapes is
  // shown with the operation's label, and the operation gives its failure value.
  template <class Result, class Body>
  static Result Guard(const char* label, Result failure, Body&& body) {
    return Guarded(std::move(failure), Labelled(label), std::forward<Body>(body));
  }
  template <class Body>
  static void Guard(const char* label, Body&& body) {
    Guarded(Labelled(label), std::forward<Body>(body));
  }

  // Installs a hook (an empty one restores standard error); returns the previous hook.
  static Hook SetHook(Hook hook) {
    std::lock_guard lock(Mutex());
    return std::exchange(Installed(), std::move(hook));
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static Hook& Installed() {
    static Hook hook;
    return hook;
  }
};

}  // namespace Halvo::SwToolkit
