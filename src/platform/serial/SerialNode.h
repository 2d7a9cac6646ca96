// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <string>

namespace Halvo::Communication {

// Whether a device node (links followed) is a serial port a unit could answer on: a character
// device of the kernel's tty class that belongs to real hardware (a USB adapter, an ACM modem,
// a built-in UART), or the slave end of a pseudo-terminal (a simulated unit, a tunnel to a
// remote port). Virtual consoles, /dev/tty, /dev/ptmx and Bluetooth links are not; neither is
// anything that is not a character device. Nothing is opened: opening a port raises its modem
// lines, which resets some boards.
bool IsSerialNode(const std::string& path);

// Whether this process may open the node for reading and writing now. A node the kernel has
// just made belongs to root until udev gives it its group a moment later.
bool IsUsableNode(const std::string& path);

}  // namespace Halvo::Communication
