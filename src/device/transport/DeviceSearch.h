// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include <string>

class TSerialPort;

// Finds the wrist unit on the serial ports: the port forced in the settings file alone, or
// the port where the unit answered last and then every present port in ascending order
// (Bluetooth ports are never tried; busy ones are, and fail to open). A port counts as found
// when any unit answers the model read of the R7 family there. Returns the COM number, which
// is also written to "LastGoodPort", with the port left open; -1 when no port answered.
// Running out of memory is not caught here: the device object reports it as its own failure.
int SearchConnectR7(TSerialPort& port);

// The COM number of a port-list entry ("COM12", "COM12 (busy)", "12"), or -1.
int PortNumberOfEntry(const std::string& entry);
