// The ZARN protocol's frames, messages and recovery bookkeeping, played to its reader pass by
// pass with frames built by the fake decoder.

#include "tests/links/protocolfixture.h"

#include "links/zarnprotocol.h"
#include "tests/peers/zarndecoderpeer.h"

#include <ctime>
#include <regex>

namespace {

class Zarn : public ProtocolFixture
{
protected:
    Zarn()
    {
        link.m_decoderType = DecoderZarn;
        link.m_headerExtLen = 0;
        auto protocol = std::make_unique<ZarnProtocol>(link, bytes.Source());
        zarn = protocol.get();
        link.SetProtocol(DecoderZarn, std::move(protocol));
        // The first pass reads "CurSeqNum.DAT" and does nothing else worth a test here.
        zarn->ReadPass();
    }

    std::string Frame(std::uint16_t id, const std::string &payload)
    {
        return ZarnDecoderPeer::Frame(id, payload, link.m_headerExtLen.load() != 0);
    }
    static std::string CrossingPayload(std::uint32_t sequence, std::uint32_t tx)
    {
        ZarnCrossing crossing;
        crossing.sequence = sequence;
        crossing.txId = tx;
        crossing.hits = 20;
        crossing.seconds = 1000 + sequence;
        return ZarnDecoderPeer::CrossingPayload(crossing);
    }
    std::string Crossing(std::uint32_t sequence, std::uint32_t tx, std::uint16_t id = 2)
    {
        return Frame(id, CrossingPayload(sequence, tx));
    }
    std::string Info(const std::string &freeText, const std::string &version = "2.4A",
                     const std::string &clock = "10:20:30 Jan 05, 2024")
    {
        return Frame(1, ZarnDecoderPeer::InfoPayload("ZARN-DECODER-0042", version, clock, freeText,
                                                     link.m_headerExtLen.load() != 0));
    }

    ZarnProtocol *zarn = nullptr;
};

const std::regex kClockForm(R"(\d\d:\d\d:\d\d [A-Z][a-z]{2} \d\d, \d{4})");

std::string UtcClock(std::time_t at)
{
    struct tm parts {};
    gmtime_r(&at, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%H:%M:%S %b %d, %Y", &parts);
    return text;
}

} // namespace

TEST(ZarnFrames, CrcIsTheBzip2FormOnBothSides)
{
    const std::string check = "123456789";
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char c : check)
        crc = Crc32Update(static_cast<std::uint8_t>(c), crc);
    EXPECT_EQ(~crc, 0xFC891918u);
    EXPECT_EQ(ZarnPeerCrc(check), 0xFC891918u);
    EXPECT_EQ(BuildZarnFrame(0x8102, std::string("\x01\x02\x03\x04", 4), 0),
              ZarnDecoderPeer::Frame(0x8102, std::string("\x01\x02\x03\x04", 4), false));
}

TEST_F(Zarn, CrossingFieldsReachTheEngine)
{
    ZarnCrossing crossing;
    crossing.sequence = 77;
    crossing.txId = 123456;
    crossing.hits = 42;
    crossing.seconds = 800000000;
    crossing.fraction = 0x4000;
    crossing.lowBattery = true;
    crossing.loop = 3;
    crossing.power = 150;
    Play(*zarn, Frame(2, ZarnDecoderPeer::CrossingPayload(crossing)));
    crossing.sequence = 78;
    crossing.seconds += 10;
    crossing.lowBattery = false;
    crossing.offsetSeconds = -1;
    crossing.offsetFraction = 0;
    Play(*zarn, Frame(2, ZarnDecoderPeer::CrossingPayload(crossing)));

    const auto logged = Logged();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].m_seq, 77u);
    EXPECT_EQ(logged[0].m_txId, 123456);
    EXPECT_EQ(logged[0].m_time, Ticks(800000000, 0x4000));
    EXPECT_EQ(logged[0].m_hits, 42);
    EXPECT_EQ(logged[0].m_power, 150);
    EXPECT_EQ(logged[0].m_loop, 3);
    EXPECT_EQ(logged[0].m_bBattery, 1);
    EXPECT_EQ(logged[1].m_time, Ticks(800000010 - 1, 0x4000));
    EXPECT_EQ(logged[1].m_bBattery, 0);
    EXPECT_EQ(window.Count(WM_DECODER_PASSINGS), 2);
    EXPECT_EQ(SequenceFile(), "77");
}

TEST_F(Zarn, FramesAreFoundWhateverSurroundsThem)
{
    // Garbage, a sync word split over two passes, a bad CRC, a length beyond 2047, a length
    // shorter than its id, and a good frame behind a corrupt length: only the good frames count.
    std::string badCrc = Crossing(3, 903);
    badCrc[badCrc.size() - 1] ^= 0x01;
    const std::string overlong = std::string("\xB6\xAB\x31\xE0\x00\x08", 6);
    const std::string tooShort = std::string("\xB6\xAB\x31\xE0\x01\x00\x02", 7);
    const std::string corruptLength = std::string("\xB6\xAB\x31\xE0\x40\x00", 6) + "\x02\x00xyz";

    const std::string first = Crossing(1, 901);
    Play(*zarn, "noise\xB6\xAB" + first.substr(0, 2));
    EXPECT_TRUE(Logged().empty());
    Play(*zarn, first.substr(2) + Crossing(2, 902) + badCrc + Crossing(4, 904) + overlong +
                    Crossing(5, 905) + tooShort + Crossing(6, 906) + corruptLength +
                    Crossing(7, 907) + Crossing(8, 908));

    EXPECT_EQ(LoggedTx(), (std::vector<std::int32_t>{901, 902, 904, 905, 906, 907, 908}));
    EXPECT_EQ(link.m_crcErrors.load(), 2); // the bad CRC, and the frame with the corrupt length
    // Every good frame, every CRC error and the gap where crossing 3 was lost.
    EXPECT_EQ(window.Count(WM_DECODER_ERRORS), 7 + 2 + 1);
    EXPECT_EQ(link.m_seqGaps.load(), 1);
    EXPECT_EQ(zarn->BufferedBytes(), 0u);
}

TEST_F(Zarn, HeaderExtensionIsSkipped)
{
    link.m_headerExtLen = 6;
    Play(*zarn, Crossing(1, 901));
    // Length 8: the extension and the id, no payload.
    Play(*zarn, Frame(7, ""));
    Play(*zarn, Frame(513, ZarnDecoderPeer::StatusPayload(0x10, 1, false, "", "", "")));
    EXPECT_EQ(LoggedTx(), std::vector<std::int32_t>{901});
    EXPECT_EQ(StatusText(2), "00010");
    EXPECT_EQ(link.m_crcErrors.load(), 0);

    // Without the extension in the settings, a frame that carries one reads its extension as
    // its id, and is no crossing.
    link.m_headerExtLen = 0;
    Play(*zarn, ZarnDecoderPeer::Frame(2, ZarnDecoderPeer::CrossingPayload({}), true));
    EXPECT_EQ(Logged().size(), 1u);
}

TEST_F(Zarn, SequenceGapsAreCountedOnLiveCrossingsOnly)
{
    Play(*zarn, Crossing(10, 1) + Crossing(11, 1));
    EXPECT_EQ(link.m_seqGaps.load(), 0);
    Play(*zarn, Crossing(13, 1));
    EXPECT_EQ(link.m_seqGaps.load(), 1);
    // A crossing sent again neither counts a gap nor moves the last sequence.
    Play(*zarn, Crossing(40, 1, 258) + Crossing(14, 1));
    EXPECT_EQ(link.m_seqGaps.load(), 1);
    EXPECT_EQ(engine.m_resentCount.load(), 1);

    // Not timing: the crossing is dropped but its sequence still counts.
    link.StopTiming();
    Play(*zarn, Crossing(16, 2));
    EXPECT_EQ(link.m_seqGaps.load(), 2);
    Play(*zarn, Crossing(17, 2));
    EXPECT_EQ(link.m_seqGaps.load(), 2);
    EXPECT_EQ(Logged().size(), 5u);

    // After a reader start the first crossing never counts a gap.
    zarn->ResetForReader();
    Play(*zarn, Crossing(90, 3));
    EXPECT_EQ(link.m_seqGaps.load(), 2);
}

TEST_F(Zarn, CrossingsBelowMinHitsNeverReachTheEngine)
{
    race.m_minHits = 21;
    Play(*zarn, Crossing(1, 901)); // 20 hits
    ZarnCrossing strong;
    strong.sequence = 2;
    strong.txId = 902;
    strong.hits = 21;
    Play(*zarn, Frame(2, ZarnDecoderPeer::CrossingPayload(strong)));
    EXPECT_EQ(LoggedTx(), std::vector<std::int32_t>{902});
}

TEST_F(Zarn, FramesShorterThanTheirMessageAreCountedAndDropped)
{
    // Each frame has a good CRC but less than its message's fields; each is followed by a good
    // crossing. None changes the session or the texts, each counts as an error.
    const std::string full = CrossingPayload(200, 12345);
    const std::string info = ZarnDecoderPeer::InfoPayload("ZARN-DECODER-0042", "2.4A",
                                                          "10:20:30 Jan 05, 2024", "", false);
    const std::string status = ZarnDecoderPeer::StatusPayload(0x2A1, 2, true, "07", "a", "b");
    const struct
    {
        const char *what;
        std::string frame;
    } cases[] = {
        {"a crossing of sequence and transponder only", Frame(2, full.substr(0, 8))},
        {"a crossing one byte short of its offset", Frame(2, full.substr(0, 25))},
        {"a crossing sent again, cut after its time", Frame(258, full.substr(0, 16))},
        {"a stored range without its first sequence", Frame(257, std::string("\x14\x00\x00\x00", 4))},
        {"an info without its clock", Frame(1, info.substr(0, 40))},
        {"a status without its texts", Frame(513, status.substr(0, status.size() - 1))},
        {"a status without its entries", Frame(513, status.substr(0, 12))},
        {"a crossing of its id alone", Frame(2, "")},
    };
    std::vector<std::int32_t> expected;
    int errors = 0;
    std::uint32_t sequence = 100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ++sequence;
        Play(*zarn, c.frame + Crossing(sequence, sequence));
        expected.push_back(static_cast<std::int32_t>(sequence));
        EXPECT_EQ(LoggedTx(), expected);
        EXPECT_EQ(link.m_crcErrors.load(), ++errors);
        expected = LoggedTx();
        errors = link.m_crcErrors.load();
    }
    EXPECT_EQ(StatusText(1), "");
    EXPECT_EQ(StatusText(2), "");
    EXPECT_EQ(link.m_zarnStoredCount.load(), 0u);
    EXPECT_EQ(link.m_seqGaps.load(), 0);
    // The fields a crossing needs, and no more: its last two bytes are not used.
    Play(*zarn, Frame(2, full.substr(0, 26)));
    EXPECT_EQ(Logged().back().m_txId, 12345);
}

TEST_F(Zarn, InfoSetsTextsGpsAndTimeCorrection)
{
    const std::time_t now = std::time(nullptr);
    // A decoder clock one hour ahead of the computer's.
    Play(*zarn, Info("xDgps:0000:0000:0010", "2.4F", UtcClock(now + 3600)));
    EXPECT_EQ(StatusText(1), "ZARN-DECODER-0042");
    EXPECT_EQ(StatusText(2), "2.4F (GPS Sync)");
    EXPECT_TRUE(std::regex_match(StatusText(0), kClockForm)) << StatusText(0);
    EXPECT_EQ(link.m_bGpsSync.load(), 1);
    EXPECT_EQ(link.m_gpsOffset.load(), 16);
    EXPECT_EQ(link.m_bStatusVariant.load(), 1);
    EXPECT_NEAR(race.m_timeCorrection.load() * 86400.0, 3600.0, 3.0);
    EXPECT_EQ(engine.m_interfaceSerial.load(), 1);
    EXPECT_EQ(engine.m_daisyVerMinor.load(), 2);
    EXPECT_EQ(window.Count(WM_DECODER_STATUS), 1);
    // While timing the first decoder clock is the session's start.
    EXPECT_EQ(race.m_startTimeDec.load(), static_cast<double>(now + 3600 - 946684800));
    Play(*zarn, Info("", "2.4A", UtcClock(now + 3610)));
    EXPECT_EQ(race.m_elapsed.load(), 10.0);
    EXPECT_EQ(link.m_bStatusVariant.load(), 0);
}

TEST_F(Zarn, GpsOffsetIsA48BitNumber)
{
    const struct
    {
        const char *freeText;
        std::uint8_t sync;
        std::int64_t offset;
    } cases[] = {
        {"Dgps:FFFFFFFFFFFF", 0, 0},          // at index 0: not taken
        {" Dgps:FFFFFFFFFFFF", 1, -1},        // twelve F digits
        {" Dgps:FF:FF:FF:FF:FF:FF", 1, -1},   // with separators
        {" Dgps=7FFFFFFFFFFF", 1, 0x7FFFFFFFFFFF},
        {" Dgps", 1, 0},                      // nothing after it
    };
    for (const auto &c : cases) {
        link.m_bGpsSync = 0;
        link.m_gpsOffset = 0;
        Play(*zarn, Info(c.freeText));
        EXPECT_EQ(link.m_bGpsSync.load(), c.sync) << c.freeText;
        EXPECT_EQ(link.m_gpsOffset.load(), c.offset) << c.freeText;
    }
}

TEST_F(Zarn, InfoWithExtensionTakesTheFreeTextFurtherOn)
{
    link.m_headerExtLen = 6;
    Play(*zarn, Info("xDgps:000000000020"));
    EXPECT_EQ(link.m_gpsOffset.load(), 32);
    EXPECT_EQ(StatusText(2), "2.4A (GPS Sync)");
}

TEST_F(Zarn, ClockThatIsNoDateLeavesTheTimesAlone)
{
    race.m_timeCorrection = 0.5;
    Play(*zarn, Info("", "2.4A", "no clock here"));
    EXPECT_EQ(race.m_timeCorrection.load(), 0.5);
    EXPECT_EQ(race.m_startTimeDec.load(), 0.0);
    EXPECT_EQ(window.Count(WM_DECODER_STATUS), 1);
}

TEST_F(Zarn, StatusSetsVersionSatellitesAndClock)
{
    Play(*zarn, Frame(513, ZarnDecoderPeer::StatusPayload(0x2A1, 1, true, "07", "info-one-12c",
                                                           "info-two-13ch")));
    EXPECT_EQ(StatusText(2), "0002A1(Sat: 07)");
    EXPECT_TRUE(std::regex_match(StatusText(0), kClockForm));
    EXPECT_EQ(link.m_bGpsSync.load(), 1);
    {
        std::lock_guard lock(g_DecoderStatusLock);
        EXPECT_EQ(link.m_strSatellites, "07");
        EXPECT_EQ(link.m_strStatusInfo1, "info-one-12c");
        EXPECT_EQ(link.m_strStatusInfo2, "info-two-13ch");
    }
    EXPECT_GT(race.m_startTimeDec.load(), 0.0);

    // Three entries move the GPS part on by twelve bytes; without GPS no satellites are shown.
    Play(*zarn, Frame(513, ZarnDecoderPeer::StatusPayload(0x10, 3, false, "09", "a", "b")));
    EXPECT_EQ(StatusText(2), "00010");
    EXPECT_EQ(link.m_bGpsSync.load(), 0);
    std::lock_guard lock(g_DecoderStatusLock);
    EXPECT_EQ(link.m_strSatellites, "09");
}

TEST_F(Zarn, StoredRangeEndsARecoveryWithNothingToFetch)
{
    race.m_nextSeq = 1021;
    link.StartRecovery();
    Play(*zarn, Frame(257, std::string("\x14\x00\x00\x00\xE9\x03\x00\x00", 8))); // 20 from 1001
    EXPECT_EQ(link.m_zarnStoredCount.load(), 20u);
    EXPECT_EQ(link.m_zarnFirstStored.load(), 1001u);
    EXPECT_EQ(race.m_recoverToSeq.load(), 0u) << "the recovery file's counter, not the range";
    EXPECT_EQ(engine.m_bRecovering.load(), 0);
}

// A read-back asks only for crossings the decoder holds: none held ends it, and a next
// sequence before the first one held starts from that one. Without this the request would
// never be answered and the read-back would never end.
TEST_F(Zarn, AReadBackAsksOnlyForCrossingsTheDecoderHolds)
{
    race.m_nextSeq = 0;
    link.StartRecovery();
    Play(*zarn, Frame(257, std::string(8, '\0')));
    EXPECT_EQ(engine.m_bRecovering.load(), 0);

    race.m_nextSeq = 3;
    link.StartRecovery();
    Play(*zarn, Frame(257, std::string("\x14\x00\x00\x00\xE9\x03\x00\x00", 8))); // 20 from 1001
    Play(*zarn, Crossing(1001, 7, 258));
    const ZarnReadBack::Counts counts = link.ReadBackCounts();
    EXPECT_EQ(counts.asked, 20u);
    EXPECT_EQ(counts.cameIn, 1u);
    EXPECT_EQ(counts.gone, 998u) << "3 to 1000 are no longer held";
    EXPECT_EQ(counts.missing, 0u);
    EXPECT_EQ(engine.m_bRecovering.load(), 1);
}

// A session's start takes the decoder's crossings before it for none of its own: the link's
// logged sequence starts at the last one reported, and follows the crossings scored.
TEST_F(Zarn, TimingStartsAfterTheLastCrossingTheDecoderReported)
{
    link.StopTiming();
    Play(*zarn, Crossing(40, 7) + Crossing(41, 8)); // not timing: dropped
    EXPECT_TRUE(Logged().empty());
    link.StartTiming(false);
    EXPECT_EQ(link.LoggedSequence(), 41u);
    Play(*zarn, Crossing(42, 7));
    EXPECT_EQ(link.LoggedSequence(), 42u);
    EXPECT_EQ(Logged().size(), 1u);
}

namespace {

class ZarnFirstPass : public LinkFixture
{
protected:
    ZarnFirstPass() { link.m_decoderType = DecoderZarn; }
    int HasDataAfterFirstPass()
    {
        ZarnProtocol zarn(link, bytes.Source());
        zarn.ResetForReader();
        zarn.ReadPass();
        zarn.ReadPass();
        return window.Count(WM_DECODER_HAS_DATA);
    }
    ScriptedBytes bytes;
};

} // namespace

TEST_F(ZarnFirstPass, StoredSessionIsAnnouncedOnce)
{
    EXPECT_EQ(HasDataAfterFirstPass(), 0); // no file
    WriteFileBytes(m_dir.File("cursEQnum.dat"), "0");
    EXPECT_EQ(HasDataAfterFirstPass(), 0);
    WriteFileBytes(m_dir.File("cursEQnum.dat"), "-5");
    EXPECT_EQ(HasDataAfterFirstPass(), 1);
    WriteFileBytes(m_dir.File("cursEQnum.dat"), "1001\r\n7");
    EXPECT_EQ(HasDataAfterFirstPass(), 2);
}

TEST_F(ZarnFirstPass, FrameOfTheFirstPassIsStillHandled)
{
    link.StartTiming(false);
    ZarnCrossing crossing;
    crossing.sequence = 5;
    crossing.txId = 55;
    bytes.Add(ZarnDecoderPeer::Frame(2, ZarnDecoderPeer::CrossingPayload(crossing), true));
    ZarnProtocol zarn(link, bytes.Source());
    zarn.ReadPass();
    ASSERT_EQ(Logged().size(), 1u);
    EXPECT_EQ(Logged()[0].m_txId, 55);
}
