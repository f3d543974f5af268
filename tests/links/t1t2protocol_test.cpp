// The T1 and T2 line readers, played to pass by pass with records built by the fake decoder.

#include "tests/links/protocolfixture.h"

#include "links/t1t2protocol.h"
#include "tests/peers/tdecoderpeer.h"
#include "tests/support/germanlocale.h"

#include <regex>

namespace {

// Plays byte strings into the T1 and T2 line readers and checks what comes out: crossings logged
// by the engine, status texts and window messages. Each Play call is one pass, and a reader keeps
// an unfinished line until the next pass. Both fixtures take the link, race, engine and window
// from ProtocolFixture and differ only in decoder type and reader. The damage tests put good
// records behind bad ones, so a reader that loses its place shows up as a missing transponder.
const std::regex kClockForm(R"(\d\d:\d\d:\d\d [A-Z][a-z]{2} \d\d, \d{4})");

class T1 : public ProtocolFixture
{
protected:
    // The member t1 is constructed before this body runs, so the reader's constructor cannot count
    // on the decoder type set here.
    T1() { link.m_decoderType = DecoderT1; }
    T1Protocol t1{link, bytes.Source()};
};

class T2 : public ProtocolFixture
{
protected:
    T2() { link.m_decoderType = DecoderT2; }
    T2Protocol t2{link, bytes.Source()};
};

} // namespace

// Times arrive in hex milliseconds and are logged in ticks of 1/65536 s, so 1000 ms gives 65536.
// The power byte is doubled, 0x32 (50) to 100, and a hit count of 0 is logged as 255. The first
// crossing gets sequence 0, and g_DecoderSeq stands at 2 after both.
TEST_F(T1, CrossingFieldsReachTheEngine)
{
    Play(t1, T1CrossingRecord(0xABCDEF, 1000, 0x14, 0x32));
    // Lower-case digits, and no hits.
    Play(t1, "$1234abcdef000007d0000a\r");
    // The second line went straight from its 22 digits to CR, so the 7F tail is not required.
    const auto logged = Logged();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].m_txId, 0xABCDEF);
    EXPECT_EQ(logged[0].m_time, 65536);
    EXPECT_EQ(logged[0].m_hits, 20);
    EXPECT_EQ(logged[0].m_power, 100);
    EXPECT_EQ(logged[0].m_loop, 1);
    EXPECT_EQ(logged[0].m_seq, 0u);
    EXPECT_EQ(logged[1].m_time, 131072);
    EXPECT_EQ(logged[1].m_hits, 255);
    EXPECT_EQ(logged[1].m_power, 20);
    EXPECT_EQ(g_DecoderSeq.load(), 2u);
    EXPECT_EQ(window.Count(WM_DECODER_PASSINGS), 2);
}

TEST_F(T1, LongTimesKeepTheirHighBits)
{
    // 0xFFFFFFFF ms is 281474976645 ticks, beyond 32 bits.
    Play(t1, T1CrossingRecord(1, 0xFFFFFFFF, 1, 1));
    ASSERT_EQ(Logged().size(), 1u);
    // The cast comes before the multiplication: in 32-bit unsigned arithmetic the product would
    // wrap and give 4294901 ticks.
    EXPECT_EQ(Logged()[0].m_time, std::int64_t(0xFFFFFFFF) * 65536 / 1000);
}

// Id and version are hex in the record but decimal in the texts, so 0x0A shows as "10". For the
// clock only the shape of the text is checked. A status read while timing also moves
// m_startTimeDec off 0.
TEST_F(T1, StatusSetsIdVersionAndClock)
{
    Play(t1, T1StatusRecord(0x0A, 0x03));
    EXPECT_EQ(StatusText(1), "10");
    EXPECT_EQ(StatusText(2), "3");
    EXPECT_TRUE(std::regex_match(StatusText(0), kClockForm));
    EXPECT_EQ(engine.m_decoderSerial.load(), 1);
    EXPECT_EQ(window.Count(WM_DECODER_STATUS), 1);
    EXPECT_GT(race.m_startTimeDec.load(), 0.0);
}

TEST_F(T1, RecordsCutShortNeverTakeTheNextOne)
{
    // Split over passes; cut by its line end; cut by the next record's start; a status cut by
    // a crossing; text between records.
    const std::string whole = T1CrossingRecord(0x101, 1000, 5, 5);
    // Nine bytes are the start byte and eight of the 22 digits, so nothing can be logged before
    // the next pass brings the rest.
    Play(t1, whole.substr(0, 9));
    EXPECT_TRUE(Logged().empty());
    Play(t1, whole.substr(9) + "garbage\r" + "$1234AB\r" + T1CrossingRecord(0x102, 1000, 5, 5) +
                 "$12340001" + T1CrossingRecord(0x103, 1000, 5, 5) + "#0" +
                 T1CrossingRecord(0x104, 1000, 5, 5));
    std::vector<std::int32_t> tx;
    for (const CrossingRecord &crossing : Logged())
        tx.push_back(crossing.m_txId);
    // 0x101 shows that the split line was joined. 0x103 and 0x104 show that the "$" which ends an
    // unfinished line also opens the next one.
    EXPECT_EQ(tx, (std::vector<std::int32_t>{0x101, 0x102, 0x103, 0x104}));
    EXPECT_EQ(StatusText(1), "");
}

// A crossing counts only when its CR arrives: a line with all 22 digits is still dropped if the
// next "$" comes first. Damaged copies carry 0xD0D0D0, far from the good transponders, which count
// up from 0x101.
TEST_F(T1, DamagedLinesAreDroppedAndTheNextLineReadWhole)
{
    // Each damaged line is followed at once by a good one, with no line end between: only the
    // good ones are scored, each once.
    const std::string line = T1CrossingRecord(0xD0D0D0, 1000, 5, 5); // "$" 22 digits "7F" CR
    // Replaces one byte in a copy, so the length stays 26; positions 1 to 22 are the digits.
    auto with = [&line](std::size_t at, char c) {
        std::string damaged = line;
        damaged[at] = c;
        return damaged;
    };
    // Of the 26 bytes, size - 2 leaves the "7" of the tail, 23 stops after the last digit and 12
    // keeps 11 digits. The noise has an explicit length because it holds a zero byte, where a
    // plain literal would end.
    const struct
    {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"cut in its tail", line.substr(0, line.size() - 2)},
        {"cut right after its digits", line.substr(0, 23)},
        {"cut inside its digits", line.substr(0, 12)},
        {"a letter among the digits", with(9, 'x')},
        {"a blank among the digits", with(14, ' ')},
        {"a control byte among the digits", with(3, '\x07')},
        {"a line feed among the digits", with(20, '\n')},
        {"a line end among the digits", with(20, '\r')},
        {"too few digits", "$1234ABCD\r"},
        {"a status report cut short", "#0"},
        {"a status report with a letter", "#0x03"},
        {"noise", std::string("\xFF\x00\x80garbage\x7F", 12)},
    };
    std::vector<std::int32_t> expected;
    std::int32_t tx = 0x100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Play(t1, c.bytes + T1CrossingRecord(++tx, 2000, 5, 5));
        expected.push_back(tx);
        EXPECT_EQ(LoggedTx(), expected);
        // Continues from what was really logged, so one wrong case does not make the later ones
        // fail too.
        expected = LoggedTx();
    }
    EXPECT_EQ(StatusText(1), "");
}

// With timing stopped, the crossing is neither logged nor announced to the window. The status in
// the same pass still sets its texts but leaves m_startTimeDec at 0.
TEST_F(T1, NothingButTheStatusChangesWhileNotTiming)
{
    link.StopTiming();
    Play(t1, T1CrossingRecord(5, 1000, 5, 5) + T1StatusRecord(1, 2));
    EXPECT_TRUE(Logged().empty());
    EXPECT_EQ(window.Count(WM_DECODER_PASSINGS), 0);
    EXPECT_EQ(StatusText(2), "2");
    EXPECT_EQ(race.m_startTimeDec.load(), 0.0);
}

// T2 sends its time as decimal seconds: 12.5 * 65536 is 819200 and 20.25 * 65536 is 1327104. The
// sequence number is the record's own, while power is doubled and 0 hits become 255 as for T1.
TEST_F(T2, CrossingFieldsReachTheEngine)
{
    Play(t2, T2CrossingRecord(12, 4711, "12.5", 7, 50));
    Play(t2, T2CrossingRecord(13, 4712, "20.25", 0, 1));
    const auto logged = Logged();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].m_seq, 12u);
    EXPECT_EQ(logged[0].m_txId, 4711);
    EXPECT_EQ(logged[0].m_time, 819200);
    EXPECT_EQ(logged[0].m_hits, 7);
    EXPECT_EQ(logged[0].m_power, 100);
    EXPECT_EQ(logged[0].m_loop, 1);
    EXPECT_EQ(logged[1].m_time, 1327104);
    EXPECT_EQ(logged[1].m_hits, 255);
}

// German writes the decimal point as a comma, so a conversion that follows the locale would stop
// at "12" and give 786432 ticks.
TEST_F(T2, TimeTextIsReadTheSameInEveryLocale)
{
    GermanLocale german;
    if (!german.Active())
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (scripts/install-deps makes it)";
    Play(t2, T2CrossingRecord(1, 1, "12.5", 1, 1));
    ASSERT_EQ(Logged().size(), 1u);
    EXPECT_EQ(Logged()[0].m_time, 819200);
}

TEST_F(T2, StatusSetsIdVersionAndClock)
{
    Play(t2, T2StatusRecord(12, 7));
    EXPECT_EQ(StatusText(1), "12");
    EXPECT_EQ(StatusText(2), "7");
    EXPECT_TRUE(std::regex_match(StatusText(0), kClockForm));
    // T2 reports its status through m_interfaceSerial, where T1 uses m_decoderSerial.
    EXPECT_EQ(engine.m_interfaceSerial.load(), 1);
    EXPECT_EQ(window.Count(WM_DECODER_STATUS), 1);
}

TEST_F(T2, MalformedLinesAreDroppedAndTheNextOneRead)
{
    // Built beforehand because its first eight bytes are also sent as a fragment, right before the
    // whole line.
    const std::string good = T2CrossingRecord(2, 202, "1", 1, 1);
    Play(t2,
         "@x\t1\t1\t101\t1\t1\t1\t1\t\r" +           // no TAB right after the at sign
             std::string("@\t1\t1\t103\t1\t1\x01") + // SOH in the middle of a line
             T2CrossingRecord(1, 201, "1", 1, 1) +
             "@\t1\t1\t104\t1\r" +                   // cut short by its line end
             good.substr(0, 8) + good +               // cut short by the next line
             T2CrossingRecord(3, 203, "1e300", 1, 1) + // a time no decoder clock can give
             T2CrossingRecord(4, 204, "-1", 1, 1) + "#\t3" + T2CrossingRecord(5, 205, "1", 1, 1));
    std::vector<std::int32_t> tx;
    for (const CrossingRecord &crossing : Logged())
        tx.push_back(crossing.m_txId);
    // 203 and 204 are complete lines refused for their time alone. 205 gets through although the
    // status before it was cut short by its "@".
    EXPECT_EQ(tx, (std::vector<std::int32_t>{201, 202, 205}));
    EXPECT_EQ(StatusText(1), "");
}

TEST_F(T2, DamagedLinesAreDroppedAndTheNextLineReadWhole)
{
    // Fields as the decoder writes them: "@", unused, sequence, transponder, time, hits, half
    // power, unused, then the tail "x" and CR. Each damaged line is followed at once by a good
    // one: only the good ones are scored, each once.
    auto line = [](const std::string &sequence, const std::string &tx, const std::string &time,
                   const std::string &hits = "1", const std::string &power = "1") {
        return "@\t7\t" + sequence + "\t" + tx + "\t" + time + "\t" + hits + "\t" + power + "\t3\tx\r";
    };
    // The first 12 bytes end after the "1" of "12.5", which would still read as a number; the line
    // must be dropped because it is incomplete. Cutting two bytes leaves the TAB before the tail,
    // and cutting three ends on the last field.
    const std::string whole = line("1", "9001", "12.5");
    const struct
    {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"cut in its tail", whole.substr(0, whole.size() - 2)},
        {"cut right after its last field", whole.substr(0, whole.size() - 3)},
        {"cut inside its time", whole.substr(0, 12)},
        {"a letter in the transponder", line("1", "90x1", "12.5")},
        {"a blank in the sequence", line("1 2", "9002", "12.5")},
        {"a control byte in the hits", line("1", "9003", "12.5", "\x07")},
        {"no transponder", line("1", "", "12.5")},
        {"a transponder beyond 32 bits", line("1", "99999999999", "12.5")},
        {"a time that is no number", line("1", "9004", "abc")},
        {"a time with two points", line("1", "9005", "1.2.3")},
        {"no time", line("1", "9006", "")},
        {"a time longer than any clock gives", line("1", "9007", "12.5" + std::string(40, '0'))},
        {"too few fields", "@\t7\t1\t9008\t1\r"},
        {"a status report cut in its tail", "#\t1\t55\t2\tok"},
        {"a status report with a letter", "#\t1x\t55\t2\tok\r"},
        {"noise", std::string("\xFF\x00\x80\tgarbage\x7F", 13)},
    };
    std::vector<std::int32_t> expected;
    std::uint32_t tx = 500;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Play(t2, c.bytes + T2CrossingRecord(1, ++tx, "20.25", 1, 1));
        expected.push_back(static_cast<std::int32_t>(tx));
        EXPECT_EQ(LoggedTx(), expected);
        expected = LoggedTx();
    }
    EXPECT_EQ(StatusText(1), "");
}

TEST_F(T2, TimeTextIsCappedAndALongerOneDropsTheLine)
{
    // The time field stays open through this whole pass, so only the cap keeps its 100004
    // characters from piling up in the buffer.
    Play(t2, "@\t1\t1\t301\t12.5" + std::string(100000, '0'));
    EXPECT_LE(t2.BufferedBytes(), T2Protocol::kMaxTimeText);
    Play(t2, "\t1\t1\t1\t\r" + T2CrossingRecord(1, 302, "12.5", 1, 1));
    ASSERT_EQ(Logged().size(), 1u);
    EXPECT_EQ(Logged()[0].m_txId, 302);
    EXPECT_EQ(Logged()[0].m_time, 819200);
}

TEST_F(T2, NothingButTheStatusChangesWhileNotTiming)
{
    link.StopTiming();
    Play(t2, T2CrossingRecord(5, 5, "1", 1, 1) + T2StatusRecord(1, 2));
    EXPECT_TRUE(Logged().empty());
    EXPECT_EQ(StatusText(2), "2");
    EXPECT_EQ(race.m_startTimeDec.load(), 0.0);
}
