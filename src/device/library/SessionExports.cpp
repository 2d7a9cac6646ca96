// SPDX-License-Identifier: LGPL-3.0-or-later
// Exports of the session: search, identification, settings, progress callback, versions.
#include <cstdlib>
#include <cstring>

#include "device/commands/UnitSettings.h"
#include "device/library/ExportCall.h"
#include "device/library/LibVersion.h"
#include "device/r7.h"
#include "device/transport/SerialPort.h"
#include "platform/version/VersionInfo.h"

namespace {

// SearchOnPort sets the line up as for an R7 (model code 93), the unit this library serves.
constexpr int kSearchOnPortModel = 93;
// How long the probe in SearchOnPort waits for the unit's answer.
constexpr int kSearchOnPortTimeoutMs = 1000;

// Files that are no shared object: the version of the package that owns them.
std::optional<TFileVersion> PackageVersion(const std::filesystem::path& file) {
  // A file without version information gives nothing, which GetLibVersion then reports as 0.0.0.
  const Halvo::Platform::VersionInfo info(file);
  if (!info.HasVersion()) {
    return std::nullopt;
  }
  return TFileVersion{info.Major(), info.Minor(), info.Release()};
}

}  // namespace

extern "C" {

int SearchOnPorts(void) {
  // Gives the port number where the unit answered, or -1 with the port closed.
  return RunExport("SearchOnPorts", [] { return TExportCall().Search(); });
}

int SearchOnPort(int port) {
  return RunExport("SearchOnPort", [port] {
    TExportCall call;
    TSerialPort& serial = call.Library().Port();
    // The port, the line settings and the time-out are set before the port opens; the result of
    // OpenPort is not checked, and the probe read below decides success.
    serial.SetPort(port);
    serial.SetSettingsByDevice(TR7Device::kDeviceType, kSearchOnPortModel);
    serial.CSP_SetResponseTimeout(kSearchOnPortTimeoutMs);
    serial.OpenPort();
    std::uint8_t probe = 0;
    // Fail closes the port, so the next call that needs the unit searches for it again.
    if (call.Device().ReadBytes(R7Memory::kPresenceProbe, 1, &probe) != 0) {
      return call.Fail("Error SearchOnPort: Failed to connect to device");
    }
    call.Trace("SearchOnPort Call OK: Return value = 0");
    return 0;
  });
}

int ClosePort(void) {
  // RunExport's result is ignored: ClosePort gives 0 even when the body threw, which is then
  // reported only through the message box.
  RunExport("ClosePort", [] {
    TR7Library& library = TR7Library::Instance();
    library.Port().ClosePort();
    // A host's last call: the trace shows that it let the port go.
    library.Trace("ClosePort Call OK: Return value = 0");
    return 0;
  });
  return 0;
}

int GetIdentification(int* model, char* serial) {
  return RunExport("GetIdentification", [model, serial] {
    TExportCall call;
    call.Trace("Call: GetIdentification )");
    // Checked before connecting, so missing buffers cost no traffic on the line and leave the port
    // as it is.
    if (model == nullptr || serial == nullptr) {
      return call.Reject("Error GetIdentification: no room for the model or the serial number");
    }
    if (!call.InitConnection()) {
      return -1;
    }
    std::string text;
    if (call.Device().GetSerialNumber(text) != 0) {
      return call.Fail("Error GetIdentification: Failed read serialnumber from device");
    }
    int code = 0;
    if (call.Device().GetModel(code) != 0) {
      return call.Fail("Error GetIdentification: Failed read device model");
    }
    *model = code;
    // The serial number is copied with its NUL, so the caller's buffer must hold text.size() + 1
    // bytes.
    std::memcpy(serial, text.c_str(), text.size() + 1);
    // The number is traced as a long long from strtoll; text that does not start with digits
    // traces as 0.
    call.Trace("GetIdentification Call OK: DevType =%d, SerialNumber=%lld", code,
               std::strtoll(text.c_str(), nullptr, 10));
    return 0;
  });
}

int GetSettings(r7_settings* settings) {
  return RunExport("GetSettings", [settings] {
    TExportCall call;
    call.Trace("Call GetSettings: (no input parameters)");
    if (settings == nullptr) {
      return call.Reject("Error GetR7Settings: no settings record given");
    }
    if (!call.InitConnection()) {
      return -1;
    }
    R7Settings::Blocks blocks;
    if (call.Device().GetR7Settings(blocks) != 0) {
      return call.Fail("Error GetR7Settings: Failed to load settings from device");
    }
    // The settings record is filled only after all blocks have been read, so a failed read leaves
    // it untouched.
    R7Settings::FillSettings(blocks, *settings);
    call.Trace("GetR7Settings Call OK: Return value = 0, settings returned ok");
    return 0;
  });
}

int SetCallBack(r7_progress_callback* callback) {
  // The pointer is stored as given, with no trace and no RunExport; a null pointer clears it.
  TR7Library::Instance().SetCallback(callback);
  return 0;
}

int GetLibVersion(const char* path, int* major, int* minor, int* release) {
  RunExport("GetLibVersion", [=] {
    // A null path is treated as an empty name; neither lookup can find a version for it, so it
    // reads as 0.0.0.
    const std::string file = path != nullptr ? path : "";
    TR7Library& library = TR7Library::Instance();
    library.Trace("Call: GetLibVersion (dllpath=%s)", file.c_str());
    // A file without a version reads 0.0.0 rather than leaving the caller's ints unset.
    const TFileVersion found = FileVersion(file, PackageVersion).value_or(TFileVersion{});
    for (auto [out, value] : {std::pair{major, found.Major}, std::pair{minor, found.Minor},
                              std::pair{release, found.Release}}) {
      // Each output is written only if its pointer is not null, so a caller may ask for some of
      // the numbers only.
      if (out != nullptr) {
        *out = value;
      }
    }
    library.Trace("GetLibVersion Call OK: Retval=%d, maj=%d, min=%d, release=%d", 0, found.Major,
                  found.Minor, found.Release);
    return 0;
  });
  // The result is 0 whatever happens, even when the body threw.
  return 0;
}

}  // extern "C"
