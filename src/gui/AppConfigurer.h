// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace Halvo::Outdoor {

// Creates the program's managers through the one start-up (StartManagers), with GUIManager
// first and GoogleManager given the desktop's ways of opening files and writing dates. They
// live until the process exits and go in the reverse order.
class AppConfigurer {
 public:
  AppConfigurer();
};

}  // namespace Halvo::Outdoor
