/*
 * Turns a port number into a device path: port 18 has index 17, family 1, unit 1: "/dev/ttyUSB1".
 */
#include "platform/serialportpath.h"

std::string SerialPortPath(int port, const std::string &overridePath)
{
    if (!overridePath.empty())
        return overridePath;
    if (port < 1 || port > 48)
        return {};
    static const char *const families[] = {"/dev/ttyS", "/dev/ttyUSB", "/dev/ttyACM"};
    const int index = port - 1;
    return families[index / 16] + std::to_string(index % 16);
}
