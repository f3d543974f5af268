// The decoder reader's own share of a crossing, from the bytes on the line to the engine: the
// records a decoder sends for a field of 200 racers lapping once a minute are played to the
// protocol of each decoder type pass by pass, as the reader thread plays the channel's bytes,
// and every crossing is parsed, handed to the link and scored into a log that grows with the
// race. Each iteration is one lap of the field (200 records); reported: the time a crossing.
// The bus decoder is left out: it only answers requests of its own, which a recording cannot.

#include "bench/benchsupport.h"
#include "bench/fieldpassings.h"
#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/settingsstore.h"
#include "links/decoderlink.h"
#include "links/t1t2protocol.h"
#include "links/t3protocol.h"
#include "links/zarnprotocol.h"
#include "platform/tonesink.h"
#include "tests/peers/scriptedbytes.h"
#include "tests/peers/tdecoderpeer.h"
#include "tests/peers/zarndecoderpeer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRacers = 200;
constexpr int kLaps = 60;
constexpr int kFirstTx = 1000;
constexpr std::uint64_t kMicros2000 = 946684800ull * 1000000;

// The record of one crossing: its number from 1, the racer's transponder, and its time in
// milliseconds from the first.
using RecordOf = std::function<std::string(std::uint32_t sequence, std::uint32_t tx, std::uint64_t ms)>;

std::string T1Record(std::uint32_t, std::uint32_t tx, std::uint64_t ms)
{
    return T1CrossingRecord(tx, static_cast<std::uint32_t>(1000 + ms), 40, 60);
}

std::string T2Record(std::uint32_t sequence, std::uint32_t tx, std::uint64_t ms)
{
    const std::uint64_t at = 1000 + ms;
    std::string fraction = std::to_string(at % 1000);
    fraction.insert(0, 3 - fraction.size(), '0');
    return T2CrossingRecord(sequence, tx, std::to_string(at / 1000) + "." + fraction, 40, 60);
}

std::string T3Record(std::uint32_t sequence, std::uint32_t tx, std::uint64_t ms)
{
    return T3CrossingRecord(sequence, tx, kMicros2000 + (1000 + ms) * 1000, 120, 40, 0);
}

std::string ZarnRecord(std::uint32_t sequence, std::uint32_t tx, std::uint64_t ms)
{
    ZarnCrossing crossing;
    crossing.sequence = sequence;
    crossing.txId = tx;
    crossing.hits = 40;
    crossing.seconds = static_cast<std::uint32_t>(1000 + ms / 1000);
    crossing.fraction = static_cast<std::uint16_t>(ms % 1000 * 65536 / 1000);
    crossing.power = 120;
    crossing.loop = 1;
    return ZarnDecoderPeer::Frame(2, ZarnDecoderPeer::CrossingPayload(crossing), false);
}

// One lap of the field after another, each racer a fixed share of a second behind the one
// before him.
std::vector<std::string> RecordedLaps(const RecordOf &record)
{
    std::vector<std::string> laps;
    std::uint32_t sequence = 0;
    for (int lap = 0; lap < kLaps; ++lap) {
        std::string bytes;
        for (int racer = 0; racer < kRacers; ++racer) {
            const std::uint64_t ms = static_cast<std::uint64_t>(lap) * 60000 + racer * 290 + racer * 7919 % 50;
            bytes += record(++sequence, static_cast<std::uint32_t>(kFirstTx + racer), ms);
        }
        laps.push_back(std::move(bytes));
    }
    return laps;
}

// A session being timed on a link whose reader is played by the benchmark, its main window
// answering every crossing at once.
class PlayedSession
{
public:
    explicit PlayedSession(int decoderType) : m_store(m_folder.Path() + "/tavrick.QSX")
    {
        SetSettingsStore(&m_store);
        g_WorkingDir = m_folder.Path();
        g_DemoMode = 0;
        g_Sound = 0;
        g_DecoderSeq = 0;
        m_window.Takes(m_engine);
        AssignField(m_race, kRacers, kFirstTx);
        m_race.m_minLapSeconds = 20;
        m_link.m_decoderType = decoderType;
        m_link.m_headerExtLen = 0;
        m_link.StartTiming(false);
        m_race.SetFlagState(FlagState::Green);
    }
    ~PlayedSession()
    {
        m_link.Close();
        SetSettingsStore(nullptr);
    }

    CDecoderLink &Link() { return m_link; }
    ScriptedBytes &Bytes() { return m_bytes; }
    std::size_t Logged()
    {
        std::lock_guard lock(m_race.Mutex());
        return m_race.m_crossings.size();
    }

private:
    BenchFolder m_folder;
    CSettingsStore m_store;
    ImmediateWindow m_window;
    CRaceData m_race;
    CRaceEngine m_engine{m_race};
    CDecoderLink m_link{m_engine, MakeNullToneSink()};
    // The channel's bytes as the protocol reads them.
    ScriptedBytes m_bytes;
};

template <class Protocol>
void BM_ParseAndHandOff(benchmark::State &state, int decoderType, RecordOf record)
{
    const std::vector<std::string> laps = RecordedLaps(record);
    PlayedSession session(decoderType);
    Protocol protocol(session.Link(), session.Bytes().Source());
    // A first pass with nothing on the line: the start-up reads of a protocol.
    protocol.ReadPass();
    std::size_t lap = 0;
    for (auto _ : state) {
        session.Bytes().Add(laps[lap++]);
        while (!session.Bytes().Drained())
            protocol.ReadPass();
        // What a pass left in hand (the last record's end) goes with one more.
        protocol.ReadPass();
    }
    const std::size_t played = lap * kRacers;
    if (session.Logged() != played)
        state.SkipWithError("not every crossing played reached the log");
    // Seconds a crossing, shown with its SI prefix (u for microseconds).
    state.counters["per_crossing"] = benchmark::Counter(
        kRacers, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_T1(benchmark::State &state) { BM_ParseAndHandOff<T1Protocol>(state, DecoderT1, T1Record); }
void BM_T2(benchmark::State &state) { BM_ParseAndHandOff<T2Protocol>(state, DecoderT2, T2Record); }
void BM_T3(benchmark::State &state) { BM_ParseAndHandOff<T3Protocol>(state, DecoderT3, T3Record); }
void BM_Zarn(benchmark::State &state) { BM_ParseAndHandOff<ZarnProtocol>(state, DecoderZarn, ZarnRecord); }

BENCHMARK(BM_T1)->Iterations(kLaps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_T2)->Iterations(kLaps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_T3)->Iterations(kLaps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Zarn)->Iterations(kLaps)->Unit(benchmark::kMicrosecond);

} // namespace
