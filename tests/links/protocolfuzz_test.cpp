// Random and mutated bytes for every decoder reader, a fixed number of rounds each: nothing
// crashes, what a reader keeps in hand stays bounded, and the good record that follows every
// round of garbage is still taken.

#include "tests/links/protocolfixture.h"

#include "links/hxaprotocol.h"
#include "links/t1t2protocol.h"
#include "links/t3protocol.h"
#include "links/zarnprotocol.h"
#include "tests/peers/hxabuspeer.h"
#include "tests/peers/tdecoderpeer.h"
#include "tests/peers/zarndecoderpeer.h"

#include <algorithm>
#include <functional>
#include <random>
#include <set>

namespace {

constexpr int kRounds = 5000;

class Fuzz : public ProtocolFixture
{
protected:
    std::string RandomBytes(std::size_t most)
    {
        std::string bytes(Below(most + 1), '\0');
        for (char &byte : bytes)
            byte = static_cast<char>(Below(256));
        return bytes;
    }
    // Bytes drawn from the characters a line protocol gives meaning to, and some others.
    std::string RandomText(std::size_t most, const std::string &alphabet)
    {
        std::string text(Below(most + 1), '\0');
        for (char &c : text)
            c = Below(8) == 0 ? static_cast<char>(Below(256)) : alphabet[Below(alphabet.size())];
        return text;
    }
    // The record changed in one to four places: a byte flipped, inserted or removed, or four
    // bytes or more cut off the end. (A frame that lost less than its CRC can be completed, with
    // a CRC that checks, by the first bytes of the next frame.)
    std::string Mutated(std::string record)
    {
        for (std::size_t edits = 1 + Below(4); edits > 0 && !record.empty(); --edits) {
            const std::size_t at = Below(record.size());
            switch (Below(4)) {
            case 0:
                record[at] = static_cast<char>(record[at] ^ (1 + Below(255)));
                break;
            case 1:
                record.insert(at, 1, static_cast<char>(Below(256)));
                break;
            case 2:
                record.erase(at, 1);
                break;
            default:
                record.resize(std::min(at, record.size() - std::min<std::size_t>(4, record.size())));
                break;
            }
        }
        return record;
    }
    std::size_t Below(std::size_t bound) { return bound == 0 ? 0 : m_random() % bound; }

    std::set<std::int32_t> LoggedTx()
    {
        std::set<std::int32_t> tx;
        for (const CrossingRecord &crossing : Logged())
            tx.insert(crossing.m_txId);
        return tx;
    }

    // Each round: garbage of the kind `garbage` makes, then the good record of `good` (whose
    // transponder is the round's marker); what the reader keeps in hand never exceeds `bound`.
    template <class Protocol>
    void Run(Protocol &protocol, const std::function<std::string()> &garbage,
             const std::function<std::string(std::uint32_t round)> &good,
             const std::function<std::int32_t(std::uint32_t round)> &marker,
             const std::function<std::size_t()> &buffered, std::size_t bound)
    {
        for (std::uint32_t round = 1; round <= kRounds; ++round) {
            bytes.Add(garbage());
            bytes.Add(good(round));
            PlayAll(protocol);
            ASSERT_LE(buffered(), bound) << "round " << round;
        }
        // A corrupt length may hold the last good frames back until enough bytes have come
        // to show it wrong, as the decoder's next messages would.
        bytes.Add(std::string(2 * 2100, '\0'));
        PlayAll(protocol);
        const std::set<std::int32_t> logged = LoggedTx();
        int missing = 0;
        for (std::uint32_t round = 1; round <= kRounds; ++round)
            missing += logged.count(marker(round)) == 0 ? 1 : 0;
        EXPECT_EQ(missing, 0);
    }

    std::mt19937 m_random{20240505};
};

} // namespace

TEST_F(Fuzz, ZarnReader)
{
    link.m_decoderType = DecoderZarn;
    ZarnProtocol zarn(link, bytes.Source());
    const std::uint16_t ids[] = {1, 2, 257, 258, 513, 0x8001, 7};
    auto crossing = [](std::uint32_t sequence, std::uint32_t tx, bool extension) {
        ZarnCrossing c;
        c.sequence = sequence;
        c.txId = tx;
        c.hits = 10;
        c.seconds = 700000000 + sequence;
        return ZarnDecoderPeer::Frame(2, ZarnDecoderPeer::CrossingPayload(c), extension);
    };
    for (const bool extension : {false, true}) {
        SCOPED_TRACE(extension ? "with header extension" : "without header extension");
        link.m_headerExtLen = extension ? 6 : 0;
        const std::int32_t base = extension ? 0x7E000000 : 0x7D000000;
        Run(
            zarn,
            [&] {
                switch (Below(3)) {
                case 0:
                    return RandomBytes(80);
                case 1: // any message with any payload, well framed
                    return ZarnDecoderPeer::Frame(ids[Below(std::size(ids))], RandomBytes(120),
                                                  extension);
                default:
                    return Mutated(crossing(static_cast<std::uint32_t>(Below(1000)), 1, extension));
                }
            },
            [&](std::uint32_t round) { return crossing(round, base + round, extension); },
            [&](std::uint32_t round) { return base + static_cast<std::int32_t>(round); },
            [&] { return zarn.BufferedBytes(); }, 2 * (4 + 2 + ZarnFrameReader::kMaxLength + 4));
    }
}

TEST_F(Fuzz, T1Reader)
{
    link.m_decoderType = DecoderT1;
    T1Protocol t1(link, bytes.Source());
    const std::string alphabet = "$#\r\n0123456789abcdefABCDEFxyz";
    Run(
        t1,
        [&] {
            return Below(2) ? RandomText(60, alphabet)
                            : Mutated(T1CrossingRecord(static_cast<std::uint32_t>(Below(1 << 24)),
                                                       static_cast<std::uint32_t>(m_random()), 1, 1));
        },
        // A garbled line still ends at its line end.
        [&](std::uint32_t round) {
            return "\r" + T1CrossingRecord(0xF00000 + round, 1000 * round, 5, 5);
        },
        [&](std::uint32_t round) { return static_cast<std::int32_t>(0xF00000 + round); },
        [] { return std::size_t(0); }, 0); // the reader keeps no text
}

TEST_F(Fuzz, T2Reader)
{
    link.m_decoderType = DecoderT2;
    T2Protocol t2(link, bytes.Source());
    const std::string alphabet = "@#\t\r\x01" "0123456789.-e+x ";
    Run(
        t2,
        [&] {
            return Below(2) ? RandomText(80, alphabet)
                            : Mutated(T2CrossingRecord(static_cast<std::uint32_t>(Below(100)),
                                                       static_cast<std::uint32_t>(Below(100000)),
                                                       std::to_string(Below(100000)) + ".5", 1, 1));
        },
        [&](std::uint32_t round) {
            return "\r" + T2CrossingRecord(round, 900000000 + round, std::to_string(round), 5, 5);
        },
        [&](std::uint32_t round) { return static_cast<std::int32_t>(900000000 + round); },
        [&] { return t2.BufferedBytes(); }, T2Protocol::kMaxTimeText);
}

TEST_F(Fuzz, T3Reader)
{
    link.m_decoderType = DecoderT3;
    T3Protocol t3(link, bytes.Source());
    const std::uint16_t types[] = {1, 2, 3, 0x16, 0x24, 0xFFFF, 9};
    constexpr std::uint64_t kMicros2000 = 946684800ull * 1000000;
    Run(
        t3,
        [&] {
            switch (Below(4)) {
            case 0:
                return RandomBytes(80);
            case 1: // any record type with any fields, well framed
                return T3Record(types[Below(std::size(types))], RandomBytes(60));
            case 2: // a record far longer than the buffer
                return std::string("\x8E") + std::string(2100 + Below(100), '\x42');
            default:
                return Mutated(T3CrossingRecord(1, static_cast<std::uint32_t>(m_random()),
                                                kMicros2000 + m_random(), 1, 1, 0));
            }
        },
        [&](std::uint32_t round) {
            return T3CrossingRecord(round, 0x7C000000 + round, kMicros2000 + round * 1000000ull,
                                    100, 5, 0);
        },
        [&](std::uint32_t round) { return static_cast<std::int32_t>(0x7C000000 + round); },
        [&] { return t3.BufferedBytes(); }, T3Protocol::kMaxRecord);
}

TEST_F(Fuzz, HxaReader)
{
    link.m_decoderType = DecoderHxa;
    HxaBusProtocol hxa(link, bytes.Source());
    constexpr std::uint32_t kMain = 1234;
    auto memoryReply = [](std::uint32_t first, std::uint32_t tx) {
        return HxaBusPeer::EncodeFrame(2, kMain, 128,
                                       HxaBusPeer::Number(first, 2) + HxaBusPeer::Number(tx, 3) +
                                           HxaBusPeer::Number(0, 2) +
                                           HxaBusPeer::Number(16000ull * first, 4) + "\x50\x0A");
    };
    // The start sequence goes out, the interface lists its decoder, and the session runs.
    Play(hxa, "");
    Play(hxa, HxaBusPeer::EncodeFrame(1, 99, 128,
                                      HxaBusPeer::Number(BusUnitAddress(BusDecoder, kMain), 4)));
    g_BusState = kBusStateFind;
    Play(hxa, "");
    ASSERT_EQ(hxa.MainDecoderSerial(), kMain);
    g_BusState = kBusStateRun;

    const int types[] = {1, 2, 130, 7};
    const std::uint32_t serials[] = {0, 1, kMain, 2345};
    const int commands[] = {0, 1, 128, 129, 209, 5};
    int missing = 0;
    for (std::uint32_t round = 1; round <= kRounds; ++round) {
        switch (Below(3)) {
        case 0:
            bytes.Add(RandomBytes(80));
            break;
        case 1: // any unit, command and payload, with a good CRC
            bytes.Add(HxaBusPeer::EncodeFrame(types[Below(std::size(types))],
                                              serials[Below(std::size(serials))],
                                              commands[Below(std::size(commands))],
                                              RandomBytes(60)));
            break;
        default:
            bytes.Add(Mutated(memoryReply(g_DecoderSeq.load(), 1)));
            break;
        }
        PlayAll(hxa);
        ASSERT_LE(hxa.BufferedBytes(), kBusFrameCapacity) << "round " << round;
        // A frame dropped takes the bytes it swallowed with it: the decoder's next status
        // request reads them again. Here the line goes quiet until the reader waits for a
        // start byte.
        while (hxa.BufferedBytes() > 0) {
            bytes.Add(std::string(64, '\0'));
            PlayAll(hxa);
        }
        const std::uint32_t next = g_DecoderSeq.load();
        bytes.Add(memoryReply(next, 0x100000 + round));
        PlayAll(hxa);
        missing += g_DecoderSeq.load() == next + 1 ? 0 : 1;
    }
    EXPECT_EQ(missing, 0);
    const std::set<std::int32_t> logged = LoggedTx();
    EXPECT_EQ(logged.count(0x100000 + kRounds), 1u);
}
