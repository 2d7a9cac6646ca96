#pragma once

namespace Halvo::Outdoor {

// Creates the program's managers, in the order in which they hear shared events:
// GUIManager, AppManager, LogManager, GoogleManager, DeviceManager. They live until the
// process exits and go in the reverse order. Gives GoogleManager the desktop's ways of
// opening files and writing dates.
class AppConfigurer {
 public:
  AppConfigurer();
};

}  // namespace Halvo::Outdoor
