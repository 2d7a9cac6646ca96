#include "cli/PortAccess.h"

#include <grp.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/serial/PosixCommPort.h"

namespace Halvo::Cli {
using Communication::PortNames;

namespace {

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

// The group that owns a device node, by name where it has one.
std::string OwningGroup(const std::string& path) {
  struct stat node {};
  if (::stat(path.c_str(), &node) != 0) {
    return "dialout";
  }
  std::vector<char> buffer(16384);
  group entry{};
  group* found = nullptr;
  if (::getgrgid_r(node.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr) {
    return found->gr_name;
  }
  return std::to_string(node.st_gid);
}

// The number of "COMn" in any case; 0 when the text is not of that form.
int ComNumber(const std::string& text) {
  if (text.size() < 4 || ::strncasecmp(text.c_str(), "COM", 3) != 0) {
    return 0;
  }
  int number = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data() + 3, end, number);
  return result.ec == std::errc() && result.ptr == end && number > 0 ? number : 0;
}

std::string Named(int number, const std::string& path) {
  return "COM" + std::to_string(number) + " (" + path + ")";
}

}  // namespace

PortCheck CheckPort(int number, const PortNames& names) {
  Communication::PosixCommPort port(names);
  const std::string name = "COM" + std::to_string(number);
  if (port.probe(name.c_str())) {
    return {};
  }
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

std::string PortProblem(const PortCheck& check, int number, const std::string& path) {
  const std::string port = Named(number, path);
  switch (check.state) {
    case PortState::kFree:
      return "";
    case PortState::kBusy:
      return port + " is busy: another program holds it";
    case PortState::kDenied: {
      const std::string group = OwningGroup(path);
      return "you may not open " + port + ": join the group \"" + group + "\" (sudo usermod -aG " +
             group + " $USER) and log in again";
    }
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
  const bool isPath = text.find('/') != std::string::npos;
  chosen.number = isPath ? names.NumberOf(text) : ComNumber(text);
  if (!isPath && chosen.number == 0) {
    return Outcome::Fail(ExitStatus::kUsage,
                         "--port wants COMn or a device path, not \"" + text + "\"");
  }
  std::error_code ec;
  if (isPath && chosen.number == 0) {
    return Outcome::Fail(ExitStatus::kNoUnit,
                         std::filesystem::exists(text, ec)
                             ? text + " has no COM number: name it in section [Port Names] of " +
                                   names.SettingsPath().string() + " (for example COM200=" + text +
                                   ")"
                             : "no such port: " + text);
  }
  chosen.path = names.PathOf(chosen.number);
  if (chosen.path.empty()) {
    return Outcome::Fail(ExitStatus::kNoUnit, "COM" + std::to_string(chosen.number) +
                                                  " names no device node on this computer");
  }
  const std::string problem =
      PortProblem(CheckPort(chosen.number, names), chosen.number, chosen.path);
  return problem.empty() ? Outcome::Ok() : Outcome::Fail(ExitStatus::kNoUnit, problem);
}

}  // namespace Halvo::Cli
