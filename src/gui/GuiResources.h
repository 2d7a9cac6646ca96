// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace Halvo::Outdoor {

// Makes the artwork compiled into this library available under ":/trailmill/". Call before
// building a form that shows it; calling again does nothing.
void InitGuiResources();

}  // namespace Halvo::Outdoor
