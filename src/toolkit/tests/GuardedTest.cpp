// SPDX-License-Identifier: LGPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "toolkit/Guarded.h"
#include "toolkit/MessageBox.h"

namespace {

using Halvo::SwToolkit::Guarded;
using Halvo::SwToolkit::MessageBox;

// What an operation's body does, what the guard gives and what it reports.
TEST(GuardedTest, AnEscapingExceptionBecomesTheFailureAndItsReport) {
  // Each row gives a body, the value Guarded must return, and the messages it must report.
  struct Case {
    const char* name;
    std::function<int()> body;
    int result;
    std::vector<std::string> reports;
  };
  // Any throw gives back the -1 failure value. A std::exception reports its what(), any other type
  // reports "unknown exception", and a normal return reports nothing.
  const Case cases[] = {
      {"result", [] { return 7; }, 7, {}},
      {"library exception", []() -> int { throw std::runtime_error("boom"); }, -1, {"boom"}},
      {"no memory", []() -> int { throw std::bad_alloc(); }, -1, {std::bad_alloc().what()}},
      {"anything else", []() -> int { throw 42; }, -1, {"unknown exception"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> reports;
    const auto report = [&](const char* message) { reports.emplace_back(message); };
    EXPECT_EQ(c.result, Guarded(-1, report, c.body)) << c.name;
    EXPECT_EQ(c.reports, reports) << c.name;
  }
}

// A report callback that throws is swallowed too: Guarded still returns the failure value, and the
// overload without a failure value does not throw either.
TEST(GuardedTest, AReportThatFailsLeavesTheFailureValue) {
  const auto failingReport = [](const char*) { throw std::bad_alloc(); };
  int result = 0;
  EXPECT_NO_THROW(result = Guarded(-1, failingReport, []() -> int { throw std::logic_error(""); }));
  EXPECT_EQ(-1, result);
  EXPECT_NO_THROW(Guarded(failingReport, [] { throw std::logic_error(""); }));
}

// The label is joined directly to the message, so a trailing colon or space in the label is the
// only separator. A body that returns normally shows nothing.
TEST(GuardedTest, TheMessageBoxGuardShowsTheLabelBeforeTheMessage) {
  std::vector<std::string> shown;
  // The hook captures what would have gone to a message box; the previous hook is restored
  // afterwards.
  const MessageBox::Hook previous =
      MessageBox::SetHook([&](const std::string& text) { shown.push_back(text); });
  // The bool overload returns the failure value it was given (false) when the body throws.
  EXPECT_FALSE(MessageBox::Guard("TSerialPort::SendData:", false,
                                 []() -> bool { throw std::runtime_error("no memory"); }));
  bool ran = false;
  MessageBox::Guard("TLog::AddToLog ", [&] { ran = true; });
  MessageBox::Guard("TLog::WriteToWin: ", [] { throw 1; });
  MessageBox::SetHook(previous);
  EXPECT_TRUE(ran);
  EXPECT_EQ(std::vector<std::string>(
                {"TSerialPort::SendData:no memory", "TLog::WriteToWin: unknown exception"}),
            shown);
}

}  // namespace
