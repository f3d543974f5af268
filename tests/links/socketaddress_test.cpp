/*
 * Checks socket addresses from their bytes in memory up to name lookup and the choice of a local
 * address. Addresses are compared as 32-bit numbers in host order, built by Ip, while the
 * structure itself holds network order. A lookup that fails gives no value or leaves the address
 * empty.
 */
#include "links/socketaddress.h"

#include "platform/sockets.h"

#include <gtest/gtest.h>

namespace {

// The casts come before the shifts because 192 << 24 would reach the sign bit of an int.
std::uint32_t Ip(int a, int b, int c, int d)
{
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(b) << 16 |
           static_cast<std::uint32_t>(c) << 8 | static_cast<std::uint32_t>(d);
}

} // namespace

TEST(SocketAddress, LayoutAndEquality)
{
    const SocketAddress a = SocketAddress::FromHost(Ip(192, 168, 5, 20), 10001, kFamilyIPv4);
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(&a);
    // Port and address in network byte order, as on the wire.
    EXPECT_EQ(bytes[2], 10001 >> 8);
    // Bytes 0 and 1 hold the family, so the port starts at byte 2: 10001 is 39 * 256 + 17.
    EXPECT_EQ(bytes[3], 10001 & 0xFF);
    EXPECT_EQ(bytes[4], 192);
    EXPECT_EQ(bytes[7], 20);
    EXPECT_EQ(a.HostAddress(), Ip(192, 168, 5, 20));
    EXPECT_EQ(a.HostPort(), 10001);

    SocketAddress b = a;
    // The padding takes no part in the comparison, but the port does.
    b.zero[3] = 9;
    EXPECT_TRUE(a == b);
    b.port = 0;
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(SocketAddress().IsEmpty());
    EXPECT_FALSE(a.IsEmpty());
}

TEST(SocketAddress, ServicesAndHosts)
{
    EXPECT_EQ(ServiceToPort("50000"), 50000);
    EXPECT_EQ(ServiceToPort("http"), 80);
    EXPECT_EQ(ServiceToPort("no-such-service"), 0);
    EXPECT_EQ(HostToAddress("10.0.0.7"), Ip(10, 0, 0, 7));
    // This valid address has all bits set, so no number is left over to stand for an error; hence
    // the optional result.
    EXPECT_EQ(HostToAddress("255.255.255.255"), 0xFFFFFFFFu);
    EXPECT_EQ(HostToAddress("localhost"), Ip(127, 0, 0, 1));
    // A name that cannot be found is an error, never the broadcast address.
    EXPECT_FALSE(HostToAddress("no-such-decoder.invalid").has_value());
    EXPECT_TRUE(HostToAddress(nullptr).has_value());
}

TEST(SocketAddress, ResolveFillsPortAndAddress)
{
    SocketAddress address;
    ASSERT_TRUE(address.Resolve("192.168.1.9", "10001", kFamilyIPv4));
    EXPECT_EQ(address.HostAddress(), Ip(192, 168, 1, 9));
    EXPECT_EQ(address.HostPort(), 10001);
    EXPECT_EQ(address.family, kFamilyIPv4);

    // No host and a port: any local address.
    ASSERT_TRUE(address.Resolve(nullptr, "50000", kFamilyIPv4));
    EXPECT_EQ(address.HostAddress(), 0u);
    EXPECT_EQ(address.HostPort(), 50000);

    EXPECT_FALSE(address.Resolve("no-such-decoder.invalid", "10001", kFamilyIPv4));
    // The failed lookup must also wipe the address left by the call before.
    EXPECT_TRUE(address.IsEmpty());
}

TEST(SocketAddress, LocalAddressOnTheDestinationsNetwork)
{
    // A match on the network wins over the order in the list, and of two equal matches the first
    // is taken. In the second case neither is near, yet one is chosen: 172 starts with the same
    // bit as 192, and 10 does not.
    const struct
    {
        std::vector<std::uint32_t> local;
        std::uint32_t chosen;
    } cases[] = {
        {{Ip(10, 0, 0, 7), Ip(192, 168, 5, 3)}, Ip(192, 168, 5, 3)},
        {{Ip(10, 0, 0, 7), Ip(172, 16, 1, 1)}, Ip(172, 16, 1, 1)},
        {{Ip(192, 168, 5, 3), Ip(192, 168, 5, 4)}, Ip(192, 168, 5, 3)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChooseLocalAddress(Ip(192, 168, 5, 20), c.local), c.chosen);
    EXPECT_FALSE(ChooseLocalAddress(Ip(192, 168, 5, 20), {}).has_value());
}

TEST(SocketAddress, LocalNamesFitTheBuffer)
{
    char name[256];
    EXPECT_TRUE(GetLocalHostName(name, sizeof name));
    // One byte holds just the terminator, so no name fits.
    char tiny[1];
    EXPECT_FALSE(GetLocalHostName(tiny, sizeof tiny));
    // The longest dotted address has 15 characters, plus the terminator.
    char text[16];
    ASSERT_TRUE(GetLocalAddressText(text, sizeof text));
    EXPECT_TRUE(HostToAddress(text).has_value());
}
