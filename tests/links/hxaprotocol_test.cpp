// The bus protocol against a bus interface with two decoders on a pseudo-terminal: the start
// sequence, the units found, the session start, stored crossings read by index, the daisy
// decoder's acknowledgements, and the serial line shared with the one-second poll.

#include "tests/links/hxafixture.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The tests open the link through HxaFixture, let the peer store records or send hand-made frames,
// and compare the requests it received, the bus states and the logged crossings. Connect has to
// come before StartSession, which the stored records then follow. The reader works in the
// background, so results are awaited with a time limit, while a check that nothing happens needs a
// short sleep first. The helpers here build the payloads of the hand-made frames.
std::string Word(std::uint32_t value)
{
    return HxaBusPeer::Number(value, 2);
}

// Lays out one record in 11 bytes: three for the transponder, six for the ticks, one for the power
// and one for the hits. The ticks are written as the part above 32 bits and then the lower 32, so
// 16000 has a high part of 0.
std::string RecordBytes(std::uint32_t tx, std::uint64_t ticks, int power, int hits)
{
    return HxaBusPeer::Number(tx, 3) + HxaBusPeer::Number(ticks >> 32, 2) +
           HxaBusPeer::Number(ticks & 0xFFFFFFFF, 4) + HxaBusPeer::Number(power, 1) +
           HxaBusPeer::Number(hits, 1);
}

} // namespace

using HxaBus = HxaFixture;

TEST_F(HxaBus, StartSequenceThenUnitsVersionsAndTheMainDecoder)
{
    Connect();
    const std::string expected =
        HxaBusPeer::EncodeFrame(1, 0, 16) + "\r\r" + HxaBusPeer::EncodeFrame(1, 0, 0) +
        HxaBusPeer::EncodeFrame(1, 0, 5, kWord);
    // Just the beginning is compared, because Connect has already let later requests follow, such
    // as those for the versions.
    EXPECT_EQ(bus.Received().substr(0, expected.size()), expected);

    // Connect waits for any version other than 0; this waits for the values the peer reports.
    ASSERT_TRUE(WaitUntil([&] {
        return engine.m_daisyVerMajor.load() == 6 && engine.m_interfaceVerMajor.load() == 3;
    }));
    EXPECT_EQ(engine.m_interfaceSerial.load(), static_cast<int>(kInterfaceSerial));
    EXPECT_EQ(engine.m_decoderSerial.load(), static_cast<int>(kMain));
    EXPECT_EQ(engine.m_daisySerial.load(), static_cast<int>(kDaisy));
    EXPECT_EQ(engine.m_interfaceVerMinor.load(), 7);
    EXPECT_EQ(engine.m_decoderVerMajor.load(), 5);
    EXPECT_EQ(engine.m_decoderVerMinor.load(), 2);
    EXPECT_EQ(Bus().MainDecoderSerial(), kMain);
    EXPECT_EQ(Bus().DaisyDecoderSerial(), kDaisy);
    // Ends the test on a short list, since the entries are read by index below.
    ASSERT_GE(g_BusUnits.count, 3);
    EXPECT_EQ(g_BusUnits.units[0].type, BusInterface);
    EXPECT_EQ(g_BusUnits.units[1].address, BusUnitAddress(BusDecoder, kMain));
    // The decoder's clock has run for 100 s.
    EXPECT_GT(race.m_elapsed.load(), 99.0);
    EXPECT_GE(window.Count(WM_DECODER_PASSINGS), 3);
    EXPECT_GE(window.Count(WM_DECODER_STATUS), 2);
    // A stopped decoder holds no session: the question is not asked.
    EXPECT_EQ(window.Count(WM_DECODER_HAS_DATA), 0);
    EXPECT_EQ(States(), (std::vector<std::uint32_t>{kBusStateFind, kBusStateStopped}));
    EXPECT_EQ(bus.StrayBytes(), 0u);
}

TEST_F(HxaBus, RunningDecoderAsksWhetherToRecover)
{
    bus.SetRunning(kMain, true);
    engine.m_bRecoveryPromptPending = 1;
    Connect();
    ASSERT_TRUE(window.WaitFor(WM_DECODER_HAS_DATA, 1, kPatience));
    EXPECT_TRUE(WaitUntil([] { return g_BusState.load() == kBusStateIdle; }));
}

TEST_F(HxaBus, WrongAccessWordIsNeverAnswered)
{
    // Differs from the peer's word in its last character alone. It is well formed, so no message
    // box appears and the missing answer is the only sign.
    WriteSettingString(kSettingsRoot, "HXA", "AccessWord", "Q7x!bus-");
    ASSERT_TRUE(link.OpenChannel(0, 5, "", ""));
    ASSERT_EQ(link.StartReader(), 0);
    // Silence cannot be waited for, so this gives a wrongly sent answer the time to arrive.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(engine.m_interfaceSerial.load(), 0);
    EXPECT_EQ(g_BusState.load(), kBusStateFind);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(HxaBus, MalformedAccessWordFallsBackWithoutShowingIt)
{
    WriteSettingString(kSettingsRoot, "HXA", "AccessWord", "short");
    ASSERT_TRUE(link.OpenChannel(0, 5, "", ""));
    ASSERT_EQ(link.StartReader(), 0);
    ASSERT_TRUE(bus.WaitForRequest([](const HxaBusPeer::Frame &frame) {
        return frame.command == 5;
    }, kPatience));
    // The start sends commands 16, 0 and 5 in this order. The carriage returns between them are no
    // frames, so the access word is in the third request.
    EXPECT_EQ(bus.Requests()[2].payload, HxaBusProtocol::kDefaultAccessWord);
    // Stops here if there is no message, since the next line reads the first one.
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0].find("short"), std::string::npos);
}

TEST_F(HxaBus, SessionStartRunsItsStatesInOrder)
{
    Connect();
    // Marks where the requests of the start end, so that those of the session can be cut out by
    // index.
    const std::size_t before = bus.Requests().size();
    StartSession();
    EXPECT_EQ(race.m_bTiming.load(), 1);
    EXPECT_EQ(g_TicksPerSecond.load(), 16000u);
    const auto states = States();
    // The first two states, find and stopped, were recorded during Connect and are skipped.
    EXPECT_EQ(std::vector<std::uint32_t>(states.begin() + 2, states.end()),
              (std::vector<std::uint32_t>{kBusStateSessionStart, kBusStateClear, kBusStateCleared,
                                          kBusStateDecoderClockZero, kBusStateInterfaceClockZero,
                                          kBusStateStart, kBusStateStarting, kBusStateRun}));

    std::vector<HxaBusPeer::Frame> session;
    const auto requests = bus.Requests();
    for (std::size_t i = before; i < requests.size(); ++i)
        session.push_back(requests[i]);
    // Each entry is a type, a serial and a command. The whole list is compared, so an extra or
    // repeated request fails just as a missing one does.
    const std::vector<std::tuple<int, std::uint32_t, int>> expected = {
        {2, 0, 2},     {1, 0, 4},     {2, kMain, 0}, {2, 0, 3}, {2, kMain, 0}, {1, 0, 2},
        {2, kMain, 129}, {1, 0, 129}, {1, 0, 129},   {2, 0, 1}, {1, 0, 3},     {2, kMain, 0}};
    // The loop below reads the session by the indexes of the expected list, so the sizes have to
    // agree first.
    ASSERT_EQ(session.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto [type, serial, command] = expected[i];
        EXPECT_TRUE(IsRequest(session[i], type, serial, command)) << "request " << i;
    }
    EXPECT_EQ(g_DecoderSeq.load(), 0u);
}

TEST_F(HxaBus, StoredRecordsArriveInDecoderTicks)
{
    race.m_minLapSeconds = 5;
    Connect();
    // Taken before the session is asked for, so the time measured from here cannot be shorter than
    // the time since the decoder's clock was zeroed.
    const auto sessionAsked = std::chrono::steady_clock::now();
    StartSession();
    // Eight seconds apart in ticks of 1/16000 s: a lap above the five-second minimum.
    bus.StoreRecord(kMain, {0x800000 + 291, 40000, 80, 30});
    bus.StoreRecord(kMain, {0x800000 + 291, 40000 + 8 * 16000, 81, 0});
    ASSERT_TRUE(WaitUntil([&] { return Logged().size() == 2; }));
    const auto logged = Logged();
    EXPECT_EQ(logged[0].m_seq, 0u);
    // The record was stored with 0x800000 + 291. The top bit of the three-byte number comes back
    // as the battery flag, and the number itself is left as 291.
    EXPECT_EQ(logged[0].m_txId, 291);
    EXPECT_EQ(logged[0].m_bBattery, 1);
    // The time stays in ticks: 40000 is 2.5 s at 16000 ticks a second.
    EXPECT_EQ(logged[0].m_time, 40000);
    EXPECT_EQ(logged[0].m_power, 80);
    EXPECT_EQ(logged[0].m_hits, 30);
    EXPECT_EQ(logged[0].m_loop, 1);
    EXPECT_EQ(logged[1].m_seq, 1u);
    // This record was stored with 0 hits, which is logged as 255.
    EXPECT_EQ(logged[1].m_hits, 255);
    EXPECT_EQ(logged[1].m_bCounted, 1);
    EXPECT_EQ(g_DecoderSeq.load(), 2u);

    // The one-second poll reads the decoder's clock into the elapsed time: the clock was set
    // to zero at the start (it had run for 100 s), so it shows no more than has passed since.
    Bus().PollBusDecoder();
    EXPECT_TRUE(WaitUntil([&] { return race.m_elapsed.load() > 0.0; }));
    const double sinceAsked =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - sessionAsked).count();
    // The extra second is tolerance; a clock that had not been zeroed would show more than 100 s.
    EXPECT_LT(race.m_elapsed.load(), sinceAsked + 1.0);
}

TEST_F(HxaBus, OverlappingMemoryReplyHandsOverOnlyTheNewRecords)
{
    Connect();
    StartSession();
    bus.StoreRecord(kMain, {101, 16000, 50, 20});
    bus.StoreRecord(kMain, {102, 32000, 50, 20});
    // The first two have to be handed over before the overlap is set, so that what the next reply
    // repeats is already known to the link.
    ASSERT_TRUE(WaitUntil([&] { return g_DecoderSeq.load() == 2; }));
    bus.SetMemoryOverlap(2);
    bus.StoreRecord(kMain, {103, 48000, 50, 20});
    bus.StoreRecord(kMain, {104, 64000, 50, 20});
    ASSERT_TRUE(WaitUntil([&] { return g_DecoderSeq.load() == 4; }));
    // Leaves time for a repeated record to turn up; without it the size could be checked before
    // the extra entry is logged.
    std::this_thread::sleep_for(100ms);
    const auto logged = Logged();
    ASSERT_EQ(logged.size(), 4u);
    for (std::uint32_t i = 0; i < 4; ++i) {
        // The sequence equals the position and the transponder is 101 plus it, so a repeated or
        // skipped record breaks both checks.
        EXPECT_EQ(logged[i].m_seq, i);
        EXPECT_EQ(logged[i].m_txId, static_cast<std::int32_t>(101 + i));
    }
}

TEST_F(HxaBus, MemoryReplyHandsOverItsWholeRecordsOnly)
{
    Connect();
    StartSession();
    // 25 bytes of payload: the index and two records, with two bytes to spare.
    bus.SendFrame(2, kMain, 128,
                  Word(0) + RecordBytes(7, 16000, 40, 10) + RecordBytes(8, 20000, 40, 10) + "zz");
    ASSERT_TRUE(WaitUntil([&] { return Logged().size() == 2; }));
    // Frames from units other than the main decoder, or too short for their fields, change
    // nothing.
    bus.SendFrame(2, 999, 128, Word(2) + RecordBytes(9, 30000, 40, 10));
    // One byte is less than the two-byte index a memory reply begins with.
    bus.SendFrame(2, kMain, 128, std::string(1, '\0'));
    bus.SendFrame(2, kMain, 0, std::string("\x00\x05", 2));
    std::this_thread::sleep_for(150ms);
    // The stranger's frame carried index 2, exactly the one due next, so its serial is what keeps
    // the record out.
    EXPECT_EQ(Logged().size(), 2u);
    EXPECT_EQ(g_DecoderSeq.load(), 2u);
}

TEST_F(HxaBus, DaisyRecordsAreAcknowledgedOnceEach)
{
    Connect();
    StartSession();
    // The status carries 3 and is sent twice. The acknowledgements expected are for 0, 1 and 2,
    // and the repeated status must add none.
    bus.SendFrame(130, kDaisy, 0, std::string("\x00\x05", 2) + Word(3));
    bus.SendFrame(130, kDaisy, 0, std::string("\x00\x05", 2) + Word(3));
    ASSERT_TRUE(bus.WaitForRequest([](const HxaBusPeer::Frame &frame) {
        return frame.command == 209 && frame.payload == Word(0x10) + Word(2) + Word(0);
    }, kPatience));
    // The last acknowledgement has been seen; the pause lets any surplus one arrive before the
    // count.
    std::this_thread::sleep_for(100ms);
    int acknowledgements = 0;
    for (const auto &frame : bus.Requests())
        if (frame.command == 209) {
            EXPECT_TRUE(IsRequest(frame, 130, kDaisy, 209));
            // The running count doubles as the index expected next, so the acknowledgements must
            // come in order without a gap.
            EXPECT_EQ(frame.payload, Word(0x10) + Word(acknowledgements) + Word(0));
            ++acknowledgements;
        }
    EXPECT_EQ(acknowledgements, 3);
}

TEST_F(HxaBus, UnitListLongerThanTheTableKeepsTheFirstUnits)
{
    Connect();
    std::string list;
    // Forty units of four bytes each, one for the type and three for the serial, numbered 5000 to
    // 5039.
    for (std::uint32_t unit = 0; unit < 40; ++unit)
        list += HxaBusPeer::Number(2, 1) + HxaBusPeer::Number(5000 + unit, 3);
    bus.SendFrame(1, kInterfaceSerial, 128, list);
    ASSERT_TRUE(WaitUntil([&] { return engine.m_decoderSerial.load() == 5030; }));
    EXPECT_EQ(g_BusUnits.count, kMaxBusUnits);
    // Entry 0 belongs to the interface, so unit 0 of the list sits at 1 and unit 30 at 31, which
    // gives 5030. That last decoder kept is also the one reported as the decoder's serial above.
    EXPECT_EQ(g_BusUnits.units[31].serial, 5030u);
}

TEST_F(HxaBus, PollAndStopShareTheLineWithTheReader)
{
    Connect();
    StartSession();
    std::atomic<bool> done{false};
    std::thread other([&] {
        for (int round = 0; !done; ++round) {
            Bus().SendBusCR();
            // Polls in round 0 and then in every fiftieth, while a carriage return goes out in
            // each round.
            if (round % 50 == 0)
                Bus().PollBusDecoder();
            std::this_thread::sleep_for(1ms);
        }
    });
    for (std::uint32_t i = 0; i < 12; ++i) {
        bus.StoreRecord(kMain, {200 + i, 16000u * (i + 1), 60, 20});
        std::this_thread::sleep_for(5ms);
    }
    // An assertion would return from the test with the thread still joinable, and the destructor
    // of std::thread would then end the program. The failure is therefore just recorded and the
    // join below still runs.
    EXPECT_TRUE(WaitUntil([&] { return Logged().size() == 12; }));
    done = true;
    other.join();
    // Taken after the join, so the requests from here on are not mixed with polls of the other
    // thread.
    const std::size_t before = bus.Requests().size();
    link.StopTiming();
    // The session start has already sent these same two requests, so the search begins at the
    // mark; otherwise the old ones would satisfy it.
    for (const auto &[type, command] : {std::pair{2, 2}, std::pair{1, 4}})
        EXPECT_TRUE(bus.WaitForRequest([type, command](const HxaBusPeer::Frame &frame) {
            return IsRequest(frame, type, 0, command);
        }, kPatience, before));
    // Every byte on the line belonged to a whole frame or was a CR.
    EXPECT_EQ(bus.StrayBytes(), 0u);
    // A status the decoder sent before it stopped may still settle the stored-data question.
    const std::uint32_t state = g_BusState.load();
    EXPECT_TRUE(state == kBusStateStopped || state == kBusStateIdle) << state;
}
