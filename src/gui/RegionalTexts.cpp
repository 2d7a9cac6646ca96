#include "gui/RegionalTexts.h"

namespace Halvo::Outdoor {

std::string StartText(const SwToolkit::time_type& start) {
  static const RegionalDateTime format = SystemDateTimeFormat();
  return TrackName(start, format);
}

}  // namespace Halvo::Outdoor
