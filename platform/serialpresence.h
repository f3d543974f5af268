#pragma once

#include <string>

// Whether a serial device is there, found without opening it: opening a port raises its
// modem lines, which resets the boards on some adapters.
//
// The device must be a character device. A standard serial port of the kernel that has no
// UART behind it (its "type" in sysfs is 0) does not count: the kernel makes those device
// nodes whether or not the machine has the port.
bool SerialDevicePresent(const std::string &path);

// The sysfs test alone, on a tty name ("ttyS3") and the folder of the tty classes
// ("/sys/class/tty" on a running system).
bool IsUartWithoutHardware(const std::string &ttyName, const std::string &ttyClassFolder);
