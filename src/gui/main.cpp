// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/Program.h"

// Hands the arguments on; RunTrailmill's result becomes the exit code.
int main(int argc, char** argv) {
  return Halvo::Outdoor::RunTrailmill(argc, argv);
}
