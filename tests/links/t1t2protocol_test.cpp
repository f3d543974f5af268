// The T1 and T2 line readers, played to pass by pass with records built by the fake decoder.

#include "tests/links/protocolfixture.h"

#include "links/t1t2protocol.h"
#include "tests/peers/tdecoderpeer.h"
#include "tests/support/germanlocale.h"

#include <regex>

namespace {

const std::regex kClockForm(R"(\d\d:\d\d:\d\d [A-Z][a-z]{2} \d\d, \d{4})");

class T1 : public ProtocolFixture
{
protected:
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

TEST_F(T1, CrossingFieldsReachTheEngine)
{
    Play(t1, T1CrossingRecord(0xABCDEF, 1000, 0x14, 0x32));
    // Lower-case digits, and no hits.
    Play(t1, "$1234abcdef000007d0000a\r");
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
    EXPECT_EQ(Logged()[0].m_time, std::int64_t(0xFFFFFFFF) * 65536 / 1000);
}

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
    Play(t1, whole.substr(0, 9));
    EXPECT_TRUE(Logged().empty());
    Play(t1, whole.substr(9) + "garbage\r" + "$1234AB\r" + T1CrossingRecord(0x102, 1000, 5, 5) +
                 "$12340001" + T1CrossingRecord(0x103, 1000, 5, 5) + "#0" +
                 T1CrossingRecord(0x104, 1000, 5, 5));
    std::vector<std::int32_t> tx;
    for (const CrossingRecord &crossing : Logged())
        tx.push_back(crossing.m_txId);
    EXPECT_EQ(tx, (std::vector<std::int32_t>{0x101, 0x102, 0x103, 0x104}));
    EXPECT_EQ(StatusText(1), "");
}

TEST_F(T1, NothingButTheStatusChangesWhileNotTiming)
{
    link.StopTiming();
    Play(t1, T1CrossingRecord(5, 1000, 5, 5) + T1StatusRecord(1, 2));
    EXPECT_TRUE(Logged().empty());
    EXPECT_EQ(window.Count(WM_DECODER_PASSINGS), 0);
    EXPECT_EQ(StatusText(2), "2");
    EXPECT_EQ(race.m_startTimeDec.load(), 0.0);
}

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
    EXPECT_EQ(engine.m_interfaceSerial.load(), 1);
    EXPECT_EQ(window.Count(WM_DECODER_STATUS), 1);
}

TEST_F(T2, MalformedLinesAreDroppedAndTheNextOneRead)
{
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
    EXPECT_EQ(tx, (std::vector<std::int32_t>{201, 202, 205}));
    EXPECT_EQ(StatusText(1), "");
}

TEST_F(T2, TimeTextIsCapped)
{
    Play(t2, "@\t1\t1\t301\t12.5" + std::string(100000, '0'));
    EXPECT_LE(t2.BufferedBytes(), T2Protocol::kMaxTimeText);
    Play(t2, "\t1\t1\t1\t\r");
    ASSERT_EQ(Logged().size(), 1u);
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
