/*
 * Checks that COM numbers map in blocks of sixteen to the ttyS, ttyUSB and ttyACM devices, each
 * counted from 0, that numbers outside 1 to 48 give an empty path, and that an override wins.
 */
#include "platform/serialportpath.h"

#include <gtest/gtest.h>

TEST(SerialPortPath, ComNumbersMapToDeviceFamilies)
{
    const struct
    {
        int port;
        const char *path;
    } cases[] = {
        {1, "/dev/ttyS0"},    {10, "/dev/ttyS9"},     {16, "/dev/ttyS15"},
        {17, "/dev/ttyUSB0"}, {32, "/dev/ttyUSB15"},  {33, "/dev/ttyACM0"},
        {48, "/dev/ttyACM15"}, {0, ""},               {49, ""},
        {-3, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SerialPortPath(c.port), c.path) << c.port;
}

TEST(SerialPortPath, OverrideWinsForAnyNumber)
{
    EXPECT_EQ(SerialPortPath(1, "/dev/pts/7"), "/dev/pts/7");
    EXPECT_EQ(SerialPortPath(99, "/dev/serial/by-id/usb-decoder"), "/dev/serial/by-id/usb-decoder");
}
