// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ExportDesktop.h"

#include <memory>
#include <utility>

#include "export/SystemDateTime.h"
#include "platform/earth/Launch.h"
#include "platform/earth/LinuxEarthHost.h"

namespace Halvo::Cli {
using namespace Outdoor;
using Platform::GEConventions;
using Platform::IDefaultHandler;
using Platform::IEarthHost;
using Platform::IRegistry;

namespace {

// Google Earth as installed, found as the export finds it, but not started: the KML file
// stays as written and nothing had to be started for it.
class EarthLeftClosed : public IEarthHost {
 public:
  const IRegistry& Registry() const override { return host_.Registry(); }
  const GEConventions& Conventions() const override { return host_.Conventions(); }
  bool FileExists(const std::string& path) const override { return host_.FileExists(path); }
  std::optional<std::string> VersionText(const std::string& path) const override {
    return host_.VersionText(path);
  }
  bool RunProgram(const std::string&, const std::string&) override { return true; }

 private:
  Platform::LinuxEarthHost host_;
};

// The desktop's viewer, not asked either.
class ViewerLeftClosed : public IDefaultHandler {
 public:
  bool Open(const std::string&) override { return true; }
};

}  // namespace

GoogleManager::Setup ExportSetup(bool open, const std::filesystem::path& settingsFile) {
  GoogleManager::Setup setup;
  if (open) {
    setup.host = std::make_unique<Platform::LinuxEarthHost>();
    setup.defaultHandler = std::make_unique<Platform::XdgOpenHandler>();
  } else {
    setup.host = std::make_unique<EarthLeftClosed>();
    setup.defaultHandler = std::make_unique<ViewerLeftClosed>();
  }
  setup.settingsFile = settingsFile;
  setup.dateTime = Outdoor::SystemDateTimeFormat();
  return setup;
}

}  // namespace Halvo::Cli
