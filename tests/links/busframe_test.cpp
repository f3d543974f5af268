// The bus frames: the CRC, the frames the requests write, and the frame reader's handling of
// noise, split frames, over-long and corrupt frames and a line that goes quiet mid-frame.

#include "links/busframe.h"
#include "links/busframereader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Text(const std::vector<std::uint8_t> &bytes)
{
    return {bytes.begin(), bytes.end()};
}

// Bytes the reader takes, in passes: each pass offers what is left of its chunk.
class Line
{
public:
    void Add(const std::string &bytes) { m_waiting += bytes; }
    BusFrameReader::ByteSource Source()
    {
        return [this](char *byte) {
            if (m_waiting.empty())
                return 0;
            *byte = m_waiting.front();
            m_waiting.erase(0, 1);
            return 1;
        };
    }
    BusFrameReader::CrWriter CrWriter()
    {
        return [this] { ++crs; };
    }
    std::size_t Waiting() const { return m_waiting.size(); }
    int crs = 0;

private:
    std::string m_waiting;
};

} // namespace

TEST(BusFrame, CrcIsXmodem)
{
    const std::string check = "123456789";
    EXPECT_EQ(BusCrc16(reinterpret_cast<const std::uint8_t *>(check.data()), check.size()),
              0x31C3);
}

TEST(BusFrame, RequestFramesCarryAddressLengthCommandAndCrc)
{
    const auto frame = BuildBusFrame(BusDecoder, 0x0104D2, 128, {0x00, 0x05, 0x00, 0x0A});
    ASSERT_EQ(frame.size(), 14u);
    EXPECT_EQ(Text(frame).substr(0, 12),
              std::string("\xAA\x02\x01\x04\xD2\x00\x04\x80\x00\x05\x00\x0A", 12));
    const std::uint16_t crc = BusCrc16(frame.data(), 12);
    EXPECT_EQ(frame[12], crc >> 8);
    EXPECT_EQ(frame[13], crc & 0xFF);
    EXPECT_EQ(BusUnitAddress(BusDaisyDecoder, 2345), 130u * 16777216u + 2345u);
}

TEST(BusFrame, FieldsOutsideTheReceivedPayloadReadAsZero)
{
    BusFrame frame(BuildBusFrame(BusDecoder, 77, 0, {0x01, 0x05}));
    EXPECT_EQ(frame.Serial(), 77u);
    EXPECT_EQ(frame.PayloadLength(), 2u);
    EXPECT_TRUE(frame.HasPayload(2));
    EXPECT_FALSE(frame.HasPayload(4));
    EXPECT_EQ(frame.Byte(1), 0x05);
    EXPECT_EQ(frame.Number(1, 3), 0x050000u);
    EXPECT_EQ(BusFrame().Command(), 0);
    EXPECT_EQ(BusFrame().PayloadLength(), 0u);
}

TEST(BusFrameReader, NoiseSplitFramesAndCorruptFrames)
{
    const std::string first = Text(BuildBusFrame(BusInterface, 4321, 0, {0, 0, 0, 0}));
    const std::string second = Text(BuildBusFrame(BusDecoder, 1234, 129, {5, 2}));
    std::string corrupt = second;
    corrupt[9] ^= 0x01;

    Line line;
    BusFrameReader reader([] { return std::int64_t{100}; });
    // Noise, then half a frame: nothing yet.
    line.Add(std::string("\x01\x0D\x55", 3) + first.substr(0, 6));
    EXPECT_EQ(reader.ReadBusFrame(line.Source(), line.CrWriter()), 0);
    EXPECT_TRUE(reader.InFrame());
    // The rest arrives with the next frame behind it: one frame per pass.
    line.Add(first.substr(6) + second);
    EXPECT_EQ(reader.ReadBusFrame(line.Source(), line.CrWriter()), 1);
    EXPECT_EQ(reader.Frame().Serial(), 4321u);
    EXPECT_EQ(line.crs, 1);
    EXPECT_EQ(reader.ReadBusFrame(line.Source(), line.CrWriter()), 1);
    EXPECT_EQ(reader.Frame().Command(), 129);
    // A bad CRC drops the frame with a CR, and the reader goes on in the same pass.
    line.Add(corrupt + first);
    EXPECT_EQ(reader.ReadBusFrame(line.Source(), line.CrWriter()), 1);
    EXPECT_EQ(reader.Frame().UnitType(), BusInterface);
    EXPECT_EQ(line.crs, 4);
}

TEST(BusFrameReader, OverLongFrameIsDroppedAtOnce)
{
    Line line;
    BusFrameReader reader([] { return std::int64_t{100}; });
    // A payload of 4087 bytes would not fit: the header alone ends it.
    line.Add(std::string("\xAA\x02\x00\x04\xD2\x0F\xF7\x80", 8) + std::string(20, '\x11'));
    EXPECT_EQ(reader.ReadBusFrame(line.Source(), line.CrWriter()), 0);
    EXPECT_EQ(line.crs, 1);
    EXPECT_FALSE(reader.InFrame());
    EXPECT_EQ(line.Waiting(), 0u);

    // 4086 bytes still fit.
    const std::vector<std::uint8_t> payload(4086, 0x22);
    line.Add(Text(BuildBusFrame(BusDecoder, 1234, 128, payload)));
    EXPECT_EQ(reader.ReadBusFrame(line.Source(), line.CrWriter()), 1);
    EXPECT_EQ(reader.Frame().PayloadLength(), 4086u);
}

TEST(BusFrameReader, FrameThatStopsForMoreThanTwoSecondsIsDropped)
{
    std::int64_t now = 100;
    Line line;
    BusFrameReader reader([&now] { return now; });
    const std::string frame = Text(BuildBusFrame(BusDecoder, 1234, 0, {0, 5, 0, 1}));
    line.Add(frame.substr(0, 5));
    EXPECT_EQ(reader.ReadBusFrame(line.Source(), line.CrWriter()), 0);
    now = 102;
    EXPECT_EQ(reader.ReadBusFrame(line.Source(), line.CrWriter()), 0);
    EXPECT_TRUE(reader.InFrame());
    now = 103;
    EXPECT_EQ(reader.ReadBusFrame(line.Source(), line.CrWriter()), 0);
    EXPECT_FALSE(reader.InFrame());
    EXPECT_EQ(line.crs, 1);
    // The rest of the old frame is noise now; a whole frame after it is read.
    line.Add(frame.substr(5) + frame);
    EXPECT_EQ(reader.ReadBusFrame(line.Source(), line.CrWriter()), 1);
}

TEST(BusFrameReader, AFloodEndsThePass)
{
    Line line;
    BusFrameReader reader;
    line.Add(std::string(3 * BusFrameReader::kMaxBytesPerPass, '\x01'));
    EXPECT_EQ(reader.ReadBusFrame(line.Source(), line.CrWriter()), 0);
    EXPECT_EQ(line.Waiting(), 2 * BusFrameReader::kMaxBytesPerPass);
}
