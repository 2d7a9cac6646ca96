// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/PortAccess.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/ComName.h"
#include "platform/serial/PosixCommPort.h"
#include "platform/serial/SerialAccess.h"
#include "platform/serial/SerialNode.h"

namespace Halvo::Cli {
using Communication::PortNames;

namespace {

// Sorts the errno from a failed open into a PortState. For example, EBUSY and EWOULDBLOCK give
// kBusy. Any errno not listed gives kFailed, and the caller keeps the number for strerror.
PortState StateOf(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return PortState::kMissing;
    case EBUSY:
    case EWOULDBLOCK:
      return PortState::kBusy;
    case EACCES:
    case EPERM:
      return PortState::kDenied;
    case ENOTTY:
      return PortState::kNotSerial;
    default:
      return PortState::kFailed;
  }
}

// The port as the user sees it: its COM name, then the device path in parentheses.
std::string Named(int number, const std::string& path) {
  return Platform::ComNameOf(number) + " (" + path + ")";
}

}  // namespace

// Probes the port under its COM name, as the device library opens it. Success gives the default
// PortCheck: kFree with errno 0.
PortCheck CheckPort(int number, const PortNames& names) {
  Communication::PosixCommPort port(names);
  const std::string name = Platform::ComNameOf(number);
  if (port.probe(name.c_str())) {
    return {};
  }
  // A failed probe that left no system error is treated as ENOENT. It therefore reports as a
  // missing port, and never as kFailed with errno 0.
  const int errnoValue = port.lastSystemError() != 0 ? port.lastSystemError() : ENOENT;
  return {StateOf(errnoValue), errnoValue};
}

const char* StateWord(PortState state) {
  switch (state) {
    case PortState::kFree:
      return "free";
    case PortState::kBusy:
      return "busy";
    case PortState::kDenied:
      return "denied";
    case PortState::kMissing:
      return "missing";
    case PortState::kNotSerial:
      return "no-serial";
    case PortState::kFailed:
      break;
  }
  return "error";
}

// kDenied takes its text from PermissionHint, using the group that owns the node. kFailed, and any
// state not handled above, appends strerror of the stored errno.
std::string PortProblem(const PortCheck& check, int number, const std::string& path) {
  const std::string port = Named(number, path);
  switch (check.state) {
    case PortState::kFree:
      return "";
    case PortState::kBusy:
      return port + " is busy: another program holds it";
    case PortState::kDenied:
      return Communication::PermissionHint(port, Communication::OwningGroup(path));
    case PortState::kMissing:
      return "no such port: " + port;
    case PortState::kNotSerial:
      return port + " is not a serial port";
    case PortState::kFailed:
      break;
  }
  return port + " cannot be opened: " + std::strerror(check.errnoValue);
}

Outcome ChoosePort(const std::string& text, const PortNames& names, ChosenPort& chosen) {
  // Text containing a slash is a device path, mapped through the port names. Anything else must
  // parse as a COM name, and a result of 0 means it did not.
  const bool isPath = text.find('/') != std::string::npos;
  chosen.number = isPath ? names.NumberOf(text) : Platform::ComNumberOf(text);
  if (!isPath && chosen.number == 0) {
    return Outcome::Fail(ExitStatus::kUsage,
                         "--port wants COMn or a device path, not \"" + text + "\"");
  }
  std::error_code ec;
  // For a path without a COM number, the reason is picked in order: no such node, then a node that
  // is not serial, then a serial node with no name. The last case tells the user which settings
  // line to add. Each of these fails with the no-unit status.
  if (isPath && chosen.number == 0) {
    if (!std::filesystem::exists(text, ec)) {
      return Outcome::Fail(ExitStatus::kNoUnit, "no such port: " + text);
    }
    if (!Communication::IsSerialNode(text)) {
      return Outcome::Fail(ExitStatus::kNoUnit, text + " is not a serial port");
    }
    return Outcome::Fail(ExitStatus::kNoUnit,
                         text + " has no COM number: name it in section [Port Names] of " +
                             names.SettingsPath().string() + " (for example COM200=" + text + ")");
  }
  // A COM number whose path comes back empty has no node here, so the port cannot be opened.
  chosen.path = names.PathOf(chosen.number);
  if (chosen.path.empty()) {
    return Outcome::Fail(ExitStatus::kNoUnit, Platform::ComNameOf(chosen.number) +
                                                  " names no device node on this computer");
  }
  // Last, the port is opened once to check that it is usable now. Any problem text fails the
  // choice with the no-unit status.
  const std::string problem =
      PortProblem(CheckPort(chosen.number, names), chosen.number, chosen.path);
  return problem.empty() ? Outcome::Ok() : Outcome::Fail(ExitStatus::kNoUnit, problem);
}

}  // namespace Halvo::Cli
