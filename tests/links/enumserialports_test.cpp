/*
 * Checks which ports EnumSerialPorts lists when the settings point at pseudo-terminals, plain
 * files or folders, and tests the UART check on a folder tree built for it.
 */
#include "links/enumserialports.h"
#include "platform/files.h"
#include "platform/serialdevice.h"
#include "platform/serialpresence.h"
#include "tests/links/portsfixture.h"

#include <cerrno>

using EnumSerialPortsTest = PortsFixture;

TEST_F(EnumSerialPortsTest, ListsThePresentPortsInIncreasingOrder)
{
    Plug(10);
    Plug(2);
    Plug(1);
    Plug(200); // beyond the default table, reached through its setting
    // The 99 has to be gone afterwards: the list is replaced, not added to.
    std::vector<unsigned> ports{99};
    // Four ports are listed and the result is 1, so it is no count.
    EXPECT_EQ(EnumSerialPorts(ports), 1);
    EXPECT_EQ(ports, (std::vector<unsigned>{1, 2, 10, 200}));
}

TEST_F(EnumSerialPortsTest, APortHeldByAnotherProgramIsListed)
{
    const PtyPair &device = Plug(3);
    SerialDevice holder;
    int error = 0;
    // The holder keeps the device open until the test ends, so it is in use during the listing.
    ASSERT_EQ(holder.Open(device.SlavePath(), 9600, &error), SerialDevice::Opened);
    std::vector<unsigned> ports;
    EnumSerialPorts(ports);
    EXPECT_EQ(ports, std::vector<unsigned>{3});
}

TEST_F(EnumSerialPortsTest, FilesAndFoldersAreNoPorts)
{
    WriteFileBytes(m_dir.File("plain"), "x");
    SetDevice(4, m_dir.File("plain"));
    SetDevice(5, m_dir.Path());
    std::vector<unsigned> ports;
    EnumSerialPorts(ports);
    EXPECT_TRUE(ports.empty());
}

TEST_F(EnumSerialPortsTest, LooksUpPortsWithoutAddingSettings)
{
    const std::size_t before = m_store.Records().size();
    std::vector<unsigned> ports;
    EnumSerialPorts(ports);
    EXPECT_EQ(m_store.Records().size(), before);
}

TEST(SerialPresence, AStandardPortWithoutAUartIsNotThere)
{
    TempDir sys;
    MakeFolder(sys.File("ttyS0"));
    MakeFolder(sys.File("ttyS1"));
    MakeFolder(sys.File("ttyUSB0"));
    WriteFileBytes(sys.File("ttyS0/type"), "0\n");
    WriteFileBytes(sys.File("ttyS1/type"), "4\n");
    // Just a type of 0 reports missing hardware. ttyS1 has type 4, ttyUSB0 has a folder without a
    // type file and ttyACM7 has no folder, and all three give false.
    EXPECT_TRUE(IsUartWithoutHardware("ttyS0", sys.Path()));
    EXPECT_FALSE(IsUartWithoutHardware("ttyS1", sys.Path()));
    EXPECT_FALSE(IsUartWithoutHardware("ttyUSB0", sys.Path()));
    EXPECT_FALSE(IsUartWithoutHardware("ttyACM7", sys.Path()));
}
