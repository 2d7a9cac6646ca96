#include "gui/GuiSettings.h"

namespace Halvo::Outdoor {
namespace {
constexpr const char* kStayOnTopKey = "StayOnTop";
constexpr const char* kMessageAfterExportKey = "MessageAfterExport";
}  // namespace

bool GuiSettings::StayOnTop() const {
  return file_.ReadInteger(kSection, kStayOnTopKey, kStayOnTop) == kStayOnTop;
}

bool GuiSettings::SetStayOnTop(bool onTop) {
  return file_.WriteInteger(kSection, kStayOnTopKey, onTop ? kStayOnTop : kNormal);
}

bool GuiSettings::MessageAfterExport() const {
  return file_.ReadBool(kSection, kMessageAfterExportKey, true);
}

bool GuiSettings::SetMessageAfterExport(bool show) {
  return file_.WriteBool(kSection, kMessageAfterExportKey, show);
}

}  // namespace Halvo::Outdoor
