// Random and mutated bytes for every decoder reader, a fixed number of rounds each: nothing
// crashes, what a reader keeps in hand stays bounded, and the good record that follows every
// round of garbage is still taken. Then good crossings among the damage a line meets (frames
// cut short, corrupted as their protocol can tell, shorter than their message): every good
// crossing is scored exactly once, and nothing else is.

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
#include <map>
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

    // The record without its end: from one byte to all but the last `lost` bytes.
    std::string Cut(const std::string &record, std::size_t lost = 1)
    {
        return record.substr(0, 1 + Below(record.size() - lost));
    }
    // One byte at a position from `first` on, before the last `keep`, changed.
    std::string Flipped(std::string record, std::size_t first, std::size_t keep)
    {
        const std::size_t at = first + Below(record.size() - keep - first);
        record[at] = static_cast<char>(record[at] ^ (1 + Below(255)));
        return record;
    }
    // A character of the record's fields put in place of one it had, from `among`.
    std::string Replaced(std::string record, const std::vector<std::size_t> &positions,
                         const std::string &among)
    {
        record[positions[Below(positions.size())]] = among[Below(among.size())];
        return record;
    }

    std::set<std::int32_t> LoggedTxSet()
    {
        const std::vector<std::int32_t> tx = LoggedTx();
        return {tx.begin(), tx.end()};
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
        const std::set<std::int32_t> logged = LoggedTxSet();
        int missing = 0;
        for (std::uint32_t round = 1; round <= kRounds; ++round)
            missing += logged.count(marker(round)) == 0 ? 1 : 0;
        EXPECT_EQ(missing, 0);
    }

    // Each round: damage, then the good crossing of the round, whose transponder `good`
    // gives; the damage never carries one of those. At the end `flush` lets a reader holding
    // bytes back see them through. Every good crossing is logged once, nothing else at all.
    template <class Protocol>
    void RunExact(Protocol &protocol, const std::function<std::string()> &damage,
                  const std::function<std::string(std::uint32_t round)> &crossing,
                  const std::function<std::int32_t(std::uint32_t round)> &good,
                  const std::string &flush = {})
    {
        for (std::uint32_t round = 1; round <= kRounds; ++round) {
            bytes.Add(damage());
            bytes.Add(crossing(round));
            PlayAll(protocol);
        }
        Play(protocol, flush);
        std::map<std::int32_t, int> times;
        for (const std::int32_t tx : LoggedTx())
            ++times[tx];
        int missing = 0;
        int repeated = 0;
        for (std::uint32_t round = 1; round <= kRounds; ++round) {
            const auto found = times.find(good(round));
            missing += found == times.end() ? 1 : 0;
            if (found != times.end()) {
                repeated += found->second > 1 ? 1 : 0;
                times.erase(found);
            }
        }
        EXPECT_EQ(missing, 0);
        EXPECT_EQ(repeated, 0);
        EXPECT_TRUE(times.empty()) << times.size() << " other transponders, the first "
                                   << (times.empty() ? 0 : times.begin()->first);
    }

    std::mt19937 m_random{20240505};
};

// A ZARN crossing of the sequence and transponder, framed with or without the header extension.
std::string ZarnCrossingFrame(std::uint32_t sequence, std::uint32_t tx, bool extension)
{
    ZarnCrossing crossing;
    crossing.sequence = sequence;
    crossing.txId = tx;
    crossing.hits = 10;
    crossing.seconds = 700000000 + sequence;
    return ZarnDecoderPeer::Frame(2, ZarnDecoderPeer::CrossingPayload(crossing), extension);
}

// The positions of the characters of a line's fields: from `from` to the line's end, those
// among `chars`.
std::vector<std::size_t> PositionsOf(const std::string &line, std::size_t from, std::size_t to,
                                     const std::string &chars)
{
    std::vector<std::size_t> positions;
    for (std::size_t i = from; i < to && i < line.size(); ++i)
        if (chars.find(line[i]) != std::string::npos)
            positions.push_back(i);
    return positions;
}

} // namespace

TEST_F(Fuzz, ZarnReader)
{
    link.m_decoderType = DecoderZarn;
    ZarnProtocol zarn(link, bytes.Source());
    const std::uint16_t ids[] = {1, 2, 257, 258, 513, 0x8001, 7};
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
                    return Mutated(
                        ZarnCrossingFrame(static_cast<std::uint32_t>(Below(1000)), 1, extension));
                }
            },
            [&](std::uint32_t round) { return ZarnCrossingFrame(round, base + round, extension); },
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
        [&](std::uint32_t round) { return T1CrossingRecord(0xF00000 + round, 1000 * round, 5, 5); },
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
            return T2CrossingRecord(round, 900000000 + round, std::to_string(round), 5, 5);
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
    const std::set<std::int32_t> logged = LoggedTxSet();
    EXPECT_EQ(logged.count(0x100000 + kRounds), 1u);
}

TEST_F(Fuzz, ZarnScoresEveryGoodCrossingOnceAndNoOther)
{
    link.m_decoderType = DecoderZarn;
    ZarnProtocol zarn(link, bytes.Source());
    const std::uint16_t others[] = {1, 257, 513, 0x8001, 7};
    for (const bool extension : {false, true}) {
        SCOPED_TRACE(extension ? "with header extension" : "without header extension");
        link.m_headerExtLen = extension ? 6 : 0;
        const std::int32_t base = extension ? 0x6E000000 : 0x6D000000;
        RunExact(
            zarn,
            [&]() -> std::string {
                const std::string damaged =
                    ZarnCrossingFrame(static_cast<std::uint32_t>(Below(1000)),
                             static_cast<std::uint32_t>(1 + Below(999)), extension);
                switch (Below(5)) {
                case 0: // a frame that lost less than its CRC can be completed, with a CRC
                        // that checks, by the first bytes of the next: a good frame then
                    return Cut(damaged, 5);
                case 1: // after the sync word: the length, the id, the payload or the CRC
                    return Flipped(damaged, 4, 0);
                case 2: // a good CRC on less than a crossing's fields
                    return ZarnDecoderPeer::Frame(Below(2) ? 2 : 258, RandomBytes(25), extension);
                case 3:
                    return RandomBytes(80);
                default:
                    return ZarnDecoderPeer::Frame(others[Below(std::size(others))],
                                                  RandomBytes(120), extension);
                }
            },
            [&](std::uint32_t round) { return ZarnCrossingFrame(round, base + round, extension); },
            [&](std::uint32_t round) { return base + static_cast<std::int32_t>(round); },
            // A corrupt length holds frames back until enough bytes show it wrong.
            std::string(2 * 2100, '\0'));
        std::lock_guard lock(race.Mutex());
        race.m_crossings.clear();
    }
}

TEST_F(Fuzz, T1ScoresEveryGoodCrossingOnceAndNoOther)
{
    link.m_decoderType = DecoderT1;
    T1Protocol t1(link, bytes.Source());
    const std::string hex = "0123456789ABCDEF";
    // Neither a hexadecimal digit nor the start of a record.
    const std::string foreign = std::string("xyzGHW -+.\t\n\r\x07\x7F\xFF", 16) + '\0';
    RunExact(
        t1,
        [&]() -> std::string {
            const std::string damaged =
                T1CrossingRecord(static_cast<std::uint32_t>(1 + Below(999)),
                                 static_cast<std::uint32_t>(m_random()), 1, 1);
            switch (Below(5)) {
            case 0:
                return Cut(damaged);
            case 1:
                return Replaced(damaged, PositionsOf(damaged, 1, 23, hex), foreign);
            case 2: // too few digits before the line end
                return damaged.substr(0, 1 + Below(22)) + "\r";
            case 3:
                return RandomBytes(60);
            default:
                return T1StatusRecord(static_cast<std::uint8_t>(Below(256)),
                                      static_cast<std::uint8_t>(Below(256)));
            }
        },
        [&](std::uint32_t round) { return T1CrossingRecord(0xE00000 + round, 1000 * round, 5, 5); },
        [&](std::uint32_t round) { return static_cast<std::int32_t>(0xE00000 + round); });
}

TEST_F(Fuzz, T2ScoresEveryGoodCrossingOnceAndNoOther)
{
    link.m_decoderType = DecoderT2;
    T2Protocol t2(link, bytes.Source());
    // Neither a digit, a decimal point, a field or line end nor the start of a record.
    const std::string foreign = std::string("xyz -+e,\n\x07\x7F\xFF", 12) + '\0';
    RunExact(
        t2,
        [&]() -> std::string {
            const std::string damaged = T2CrossingRecord(
                static_cast<std::uint32_t>(Below(100)), static_cast<std::uint32_t>(1 + Below(999)),
                std::to_string(Below(100000)) + ".5", 1, 1);
            // From the sequence to the half power: after the second TAB, before the seventh.
            std::vector<std::size_t> tabs;
            for (std::size_t i = 0; i < damaged.size(); ++i)
                if (damaged[i] == '\t')
                    tabs.push_back(i);
            switch (Below(5)) {
            case 0:
                return Cut(damaged);
            case 1:
                return Replaced(damaged, PositionsOf(damaged, tabs[1] + 1, tabs[6], "0123456789."),
                                foreign);
            case 2: // a line end before the last field has ended
                return damaged.substr(0, tabs[Below(tabs.size() - 1)] + 1) + "\r";
            case 3:
                return RandomBytes(60);
            default:
                return T2StatusRecord(static_cast<std::uint32_t>(Below(1000)),
                                      static_cast<std::uint32_t>(Below(1000)));
            }
        },
        [&](std::uint32_t round) {
            return T2CrossingRecord(round, 800000000 + round, std::to_string(round) + ".25", 5, 5);
        },
        [&](std::uint32_t round) { return static_cast<std::int32_t>(800000000 + round); });
}

TEST_F(Fuzz, T3ScoresEveryGoodCrossingOnceAndNoOther)
{
    link.m_decoderType = DecoderT3;
    T3Protocol t3(link, bytes.Source());
    const std::uint16_t others[] = {2, 3, 0x16, 0x24, 0xFFFF, 9};
    constexpr std::uint64_t kMicros2000 = 946684800ull * 1000000;
    RunExact(
        t3,
        [&]() -> std::string {
            const auto tx = static_cast<std::uint32_t>(1 + Below(999));
            const std::string damaged = T3CrossingRecord(1, tx, kMicros2000 + m_random(), 1, 1, 0);
            switch (Below(6)) {
            case 0:
                return Cut(damaged);
            case 1: // one byte between the start and the end byte
                return Flipped(damaged, 1, 1);
            case 2:
                return T3Record(1, T3Field(3, tx, 4) + T3Field(6, 5, 2), false);
            case 3: // shorter than a header
                return "\x8E" + RandomBytes(8) + "\x8F";
            case 4:
                return RandomBytes(80);
            default:
                return T3Record(others[Below(std::size(others))], RandomBytes(60));
            }
        },
        [&](std::uint32_t round) {
            return T3CrossingRecord(round, 0x6C000000 + round, kMicros2000 + round * 1000000ull,
                                    100, 5, 0);
        },
        [&](std::uint32_t round) { return static_cast<std::int32_t>(0x6C000000 + round); });
}
