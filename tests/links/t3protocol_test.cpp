// The T3 record reader, played to pass by pass with records built by the fake decoder.

#include "tests/links/protocolfixture.h"

#include "links/t3protocol.h"
#include "tests/peers/tdecoderpeer.h"

#include <regex>

namespace {

// Plays binary T3 records into the reader and checks the logged crossings, status texts, error
// count and window messages. A record runs from 0x8E to 0x8F, with 0x8D as the escape byte, and
// its fields carry a tag and a length. Its times are microseconds since 1970, while the engine
// counts ticks from the start of 2000, so the tests build times on this constant, the Unix time of
// that moment. Partial records stay in the reader between Play calls.
constexpr std::uint64_t kMicros2000 = 946684800ull * 1000000;

class T3 : public ProtocolFixture
{
protected:
    T3() { link.m_decoderType = DecoderT3; }

    // A crossing 5 s into 2000 with 10 hits; only the transponder differs between calls, so tests
    // can tell records apart by it.
    static std::string Crossing(std::uint32_t tx)
    {
        return T3CrossingRecord(1, tx, kMicros2000 + 5000000, 100, 10, 0);
    }

    T3Protocol t3{link, bytes.Source()};
};

} // namespace

TEST(T3Records, CrcAndTimeRequestAreAsTheDecoderExpects)
{
    const std::string request = BuildT3Request(0x24, std::string("\x01\x04", 2));
    ASSERT_EQ(request.size(), 13u);
    std::string zeroed = request;
    // The CRC is taken over the whole record, start and end bytes included, with its own two bytes
    // set to zero, and is stored low byte first.
    zeroed[4] = zeroed[5] = 0;
    EXPECT_EQ(zeroed, std::string("\x8E\x02\x00\x00\x00\x00\x00\x00\x24\x00\x01\x04\x8F", 13));
    const std::uint16_t crc = T3PeerCrc(zeroed);
    EXPECT_EQ(static_cast<unsigned char>(request[4]), crc & 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(request[5]), crc >> 8);
}

// Half a second is 32768 ticks and a quarter is 16384. Only the low byte of the strength is kept,
// 0x1C8 becoming 0xC8, and 0 hits stay 0, unlike T1 and T2, which log 255.
TEST_F(T3, CrossingFieldsReachTheEngine)
{
    Play(t3, T3CrossingRecord(17, 4001, kMicros2000 + 500000, 0x1C8, 33, 1));
    Play(t3, T3CrossingRecord(18, 4002, 1700000000250000ull, 90, 0, 0));
    const auto logged = Logged();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].m_seq, 17u);
    EXPECT_EQ(logged[0].m_txId, 4001);
    EXPECT_EQ(logged[0].m_time, Ticks(0, 32768));
    EXPECT_EQ(logged[0].m_hits, 33);
    EXPECT_EQ(logged[0].m_power, 0xC8);
    EXPECT_EQ(logged[0].m_loop, 0);
    EXPECT_EQ(logged[0].m_bBattery, 1);
    EXPECT_EQ(logged[1].m_time, Ticks(1700000000 - 946684800, 16384));
    EXPECT_EQ(logged[1].m_hits, 0);
    EXPECT_EQ(logged[1].m_bBattery, 0);
    EXPECT_EQ(window.Count(WM_DECODER_PASSINGS), 2);
    EXPECT_EQ(link.m_crcErrors.load(), 0);
}

// Each special byte travels as 0x8D followed by the byte plus 0x20, so 0x8E becomes 8D AE.
// Unescaped, it would be taken for the start of a new record.
TEST_F(T3, EscapedBytesAreReadBack)
{
    // A transponder whose bytes are the start, end and escape bytes.
    const std::string record = T3CrossingRecord(1, 0x8F8E8D01, kMicros2000, 1, 1, 0);
    ASSERT_NE(record.find("\x8D\xAD"), std::string::npos);
    ASSERT_NE(record.find("\x8D\xAE"), std::string::npos);
    ASSERT_NE(record.find("\x8D\xAF"), std::string::npos);
    Play(t3, record.substr(0, 20));
    Play(t3, record.substr(20));
    ASSERT_EQ(Logged().size(), 1u);
    // The id is stored signed and is negative here, hence the cast before comparing.
    EXPECT_EQ(static_cast<std::uint32_t>(Logged()[0].m_txId), 0x8F8E8D01u);
    EXPECT_EQ(link.m_crcErrors.load(), 0);
}

TEST_F(T3, StatusAndTimeRecordsSetTheTexts)
{
    Play(t3, T3StatusRecord(312, std::string("\x01\x02\x03\x04", 4)));
    // The id bytes are shown in reverse order, last byte first.
    EXPECT_EQ(StatusText(1), "04:03:02:01");
    EXPECT_EQ(StatusText(2), "312"); // the version after the id is not read
    EXPECT_TRUE(std::regex_match(StatusText(0),
                                 std::regex(R"(\d\d:\d\d:\d\d [A-Z][a-z]{2} \d\d, \d{4})")));
    EXPECT_EQ(engine.m_daisySerial.load(), 2);
    EXPECT_EQ(window.Count(WM_DECODER_STATUS), 1);

    {
        std::lock_guard lock(g_DecoderStatusLock);
        // Emptied so that the check below can pass only if the time record writes the clock text
        // again.
        link.m_strClock.clear();
    }
    Play(t3, T3Record(0x24, T3Field(1, kMicros2000, 8)));
    EXPECT_FALSE(StatusText(0).empty());
    EXPECT_EQ(StatusText(1), "04:03:02:01");
    EXPECT_EQ(window.Count(WM_DECODER_STATUS), 2);
}

TEST_F(T3, OtherRecordTypesChangeNothing)
{
    Play(t3, T3Record(3, T3Field(1, 7, 2)) + T3Record(0x16, T3Field(8, 0, 0)) +
                 T3Record(0xFFFF, T3Field(1, 1, 4)) + T3Record(0x99, ""));
    EXPECT_TRUE(Logged().empty());
    EXPECT_EQ(StatusText(0), "");
    EXPECT_EQ(StatusText(1), "");
    // Unknown types are skipped in silence: no window message at all, not even one for an error.
    EXPECT_TRUE(window.Entries().empty());
}

// A record that ends properly but fails its CRC, or lacks its time or transponder, adds one to
// m_crcErrors and sends one message. Fragments without an end byte or a whole header add nothing.
TEST_F(T3, RecordsWhoseCrcFailsOrThatLackAFieldAreCountedAndNeverTaken)
{
    const std::string good = Crossing(4150);
    // The low byte of the transponder 4151 (0x1037), after its tag and length.
    std::string changed = Crossing(4151);
    const std::size_t txAt = changed.find(std::string("\x03\x04\x37\x10", 4));
    ASSERT_NE(txAt, std::string::npos);
    // The changed record now reads as transponder 4150, a believable value, so only the CRC can
    // reveal the damage.
    changed[txAt + 2] = '\x36';
    const struct
    {
        const char *what;
        std::string bytes;
        int crcErrors;
    } cases[] = {
        {"a wrong CRC", T3Record(1, T3Field(3, 4100, 4) + T3Field(6, 5, 2), false), 1},
        {"a byte of the transponder changed", changed, 1},
        {"a status record with a wrong CRC",
         T3Record(2, T3Field(1, 7, 2) + std::string("\x81\x04\x01\x02\x03\x04", 6), false), 1},
        {"a crossing without its time",
         T3Record(1, T3Field(1, 9, 4) + T3Field(3, 4100, 4) + T3Field(5, 90, 2) + T3Field(6, 5, 2)), 1},
        {"a crossing without its transponder",
         T3Record(1, T3Field(1, 9, 4) + T3Field(4, kMicros2000 + 7000000, 8) + T3Field(6, 5, 2)), 1},
        {"cut before its end byte", good.substr(0, good.size() - 1), 0},
        {"too short for a header", "\x8E\x01\x02\x8F", 0},
    };
    std::vector<std::int32_t> expected;
    int crcErrors = 0;
    std::uint32_t tx = 4160;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Play(t3, c.bytes + Crossing(++tx));
        expected.push_back(static_cast<std::int32_t>(tx));
        // The link's counter is never reset between cases, so the expected count adds up, reaching
        // 5 at the end.
        crcErrors += c.crcErrors;
        EXPECT_EQ(LoggedTx(), expected);
        EXPECT_EQ(link.m_crcErrors.load(), crcErrors);
        EXPECT_EQ(window.Count(WM_DECODER_ERRORS), crcErrors);
        expected = LoggedTx();
    }
    EXPECT_EQ(StatusText(1), "");
}

// The limit is inclusive: with a minimum of 11, 10 hits are dropped and 11 are taken.
TEST_F(T3, CrossingsBelowMinHitsNeverReachTheEngine)
{
    race.m_minHits = 11;
    Play(t3, Crossing(4201)); // 10 hits
    Play(t3, T3CrossingRecord(2, 4202, kMicros2000, 1, 11, 0));
    EXPECT_EQ(LoggedTx(), std::vector<std::int32_t>{4202});
}

TEST_F(T3, BrokenRecordsNeverTakeTheNextOne)
{
    const std::string good = Crossing(4302);
    // The last field claims 9 bytes but only one follows.
    std::string cutField = T3Record(1, T3Field(3, 4303, 4) + T3Field(4, kMicros2000 + 9000000, 8) +
                                           std::string("\x06\x09\x01", 3));
    Play(t3, "noise" + Crossing(4301).substr(0, 15) + good +      // lost its end byte
                 "\x8E\x01\x8F" +                               // too short for a header
                 "\x8E" + std::string(3000, '\x11') + Crossing(4304) + // longer than the buffer
                 cutField +                                     // a field runs past the end
                 "\x8E\x01\x8D" + Crossing(4305));              // cut after an escape byte
    EXPECT_LE(t3.BufferedBytes(), T3Protocol::kMaxRecord);
    // 4303 is sent before 4305 yet stands last: its time is 9 s into 2000, the others' 5 s. 4305
    // shows that a start byte right after an escape byte still opens a record.
    EXPECT_EQ(LoggedTx(), (std::vector<std::int32_t>{4302, 4304, 4305, 4303}));
    // The overrunning field is ignored rather than costing the crossing, so 4303 is logged with no
    // hits.
    EXPECT_EQ(Logged()[3].m_hits, 0);
}

TEST_F(T3, CrossingsWhileNotTimingAreDropped)
{
    link.StopTiming();
    Play(t3, Crossing(4401));
    EXPECT_TRUE(Logged().empty());
    EXPECT_EQ(window.Count(WM_DECODER_PASSINGS), 0);
}
