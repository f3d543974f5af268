/*
 * Lists the COM ports present by turning each number into a device path, which a setting can
 * override, and testing that path.
 */
#include "links/enumserialports.h"

#include "engine/settingsstore.h"
#include "platform/serialportpath.h"
#include "platform/serialpresence.h"

namespace {

constexpr unsigned kHighestPort = 255;

} // namespace

std::string SerialPortDevice(int port)
{
    std::string overridePath;
    // The value's name carries the number: port 3 is looked up as COM3.
    QuerySettingString(kSettingsRoot, "SerialPorts", "COM" + std::to_string(port), overridePath);
    return SerialPortPath(port, overridePath);
}

int EnumSerialPorts(std::vector<unsigned> &ports)
{
    ports.clear();
    for (unsigned port = 1; port <= kHighestPort; ++port) {
        if (SerialDevicePresent(SerialPortDevice(static_cast<int>(port))))
            ports.push_back(port);
    }
    return 1;
}
