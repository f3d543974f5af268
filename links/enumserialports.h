#pragma once

#include <string>
#include <vector>

// The COM port numbers from 1 to 255 whose device is present, in increasing order; `ports` is
// emptied first. Ports are looked at without being opened (see SerialDevicePresent), so a port
// another program holds is listed too. Returns 1.
int EnumSerialPorts(std::vector<unsigned> &ports);

// The device of COM `port` as the serial line would open it, looked up without adding the
// "SerialPorts" setting when it is missing.
std::string SerialPortDevice(int port);
