#pragma once

#include <string>

// COM port numbers stay integers in the settings; this maps one to a device. An override (any
// path: a by-id link, a pseudo-terminal) wins; otherwise COM1-16 are /dev/ttyS0-15, COM17-32
// /dev/ttyUSB0-15 and COM33-48 /dev/ttyACM0-15. Other numbers with no override give an empty
// path, which no device has.
std::string SerialPortPath(int port, const std::string &overridePath = {});
