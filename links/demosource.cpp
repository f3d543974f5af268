#include "links/demosource.h"

#include "engine/options.h"
#include "engine/racedata.h"
#include "links/decodervalues.h"
#include "platform/clock.h"
#include "platform/process.h"

#include <algorithm>
#include <ctime>
#include <mutex>

namespace {

// 2000-01-01 00:00:00 UTC on the Unix clock.
constexpr std::int64_t kEpoch2000 = 946684800;
// The laps of a qualifying walk, in seconds; each gets up to one second more.
constexpr int kWalkLaps[] = {5, 15, 12};
constexpr int kQualifyingFirstTx = 1001;
constexpr std::uint32_t kQualifyingLastTx = 1005;
constexpr int kWalkPauseMs = 5000;

int RandomRotation()
{
    return Random15() * 9 / 32767;
}

} // namespace

DemoCrossingSource::DemoCrossingSource(CRaceData &race, Environment environment)
    : m_race(race), m_env(std::move(environment))
{
}

std::int64_t DemoCrossingSource::SecondsSince2000()
{
    return static_cast<std::int64_t>(std::time(nullptr)) - kEpoch2000;
}

double DemoCrossingSource::ClockSeconds() const
{
    return m_resumedAt + m_env.elapsedMs() / 1000;
}

std::int64_t DemoCrossingSource::ClockTicks() const
{
    return static_cast<std::int64_t>((ClockSeconds() + m_race.m_startTimeDec.load()) *
                                     g_TicksPerSecond.load());
}

void DemoCrossingSource::ResumeSession()
{
    m_sessionStart = m_race.m_startTimeDec.load();
    double seconds = m_race.m_elapsed.load();
    const double ticksPerSecond = g_TicksPerSecond.load();
    {
        std::lock_guard lock(m_race.Mutex());
        for (const CrossingRecord &crossing : m_race.m_crossings)
            seconds = std::max(seconds, crossing.m_time / ticksPerSecond - m_sessionStart);
    }
    m_resumedAt = seconds + kBurstPauseMs / 1000.0;
    m_env.restartClock();
    m_decoderTime = ClockTicks();
    m_walkStep = 0;
    m_burstCount = 0;
    m_lastBurstEnd = 0;
    m_pause = 0;
}

void DemoCrossingSource::HandOff(std::uint32_t tx)
{
    const auto time = static_cast<std::uint64_t>(m_decoderTime);
    m_env.handOff({m_sequence, tx, static_cast<std::uint32_t>(time >> 32),
                   static_cast<std::uint32_t>(time & 0xFFFFFFFFu), kHits, kPower, kLoop});
}

void DemoCrossingSource::GenerateDemoCrossings()
{
    const std::int64_t now = m_env.nowSince2000();
    const bool timing = m_race.m_bTiming.load() != 0;
    // The walk is chosen when the session's clock starts and kept until timing stops: Qualify
    // View switched during a session changes what the pages show, not how the cars run. Each
    // walk keeps its own time, and switching between them sent crossings older than those
    // already sent, or laps of a few tenths of a second.
    if (!timing || m_race.m_startTimeDec.load() == 0)
        m_qualifyWalk = m_race.m_bQualify.load() != 0;
    if (!m_qualifyWalk && g_DecoderSeq.load() == 0) {
        // Nothing handed over since timing started: a new race.
        m_sequence = 0;
        m_burstCount = 0;
        m_rotation = RandomRotation();
    }
    if (m_qualifyWalk && !timing)
        m_currentTx = kQualifyingFirstTx;
    if (!timing) {
        m_sequence = 0;
        return;
    }
    const double start = m_race.m_startTimeDec.load();
    if (start != 0 && start != m_sessionStart)
        ResumeSession();
    if (m_qualifyWalk)
        QualifyingStep(now);
    else
        RaceStep(now);
}

void DemoCrossingSource::BeginSession(std::int64_t now)
{
    m_race.m_startTimeDec = static_cast<double>(now);
    m_sessionStart = static_cast<double>(now);
    m_resumedAt = 0;
    m_race.m_elapsed = 0.0;
    m_walkStep = 0;
    m_lastBurstEnd = 0;
    m_pause = 0;
    m_env.restartClock();
}

void DemoCrossingSource::RaceStep(std::int64_t now)
{
    double waited = 0;
    if (m_race.m_startTimeDec.load() == 0) {
        BeginSession(now);
        // A new session opens with a whole burst, wherever the last one stopped.
        m_burstCount = 0;
    } else {
        m_race.m_elapsed = m_resumedAt != 0 ? ClockSeconds()
                                             : static_cast<double>(now) - m_race.m_startTimeDec.load();
        waited = m_env.elapsedMs() - m_lastBurstEnd;
    }
    m_decoderTime = ClockTicks();
    if (waited < m_pause || m_sequence >= kMaxCrossings)
        return;
    if (m_burstCount < kBurstLength) {
        const auto tx = static_cast<std::uint32_t>(1001 + m_rotation % 10);
        ++m_rotation;
        HandOff(tx);
        if (g_Sound.load() == 1)
            m_env.beep();
        ++m_sequence;
        ++m_burstCount;
    } else {
        m_rotation = RandomRotation();
        m_currentTx = kQualifyingFirstTx;
        m_burstCount = 0;
        m_lastBurstEnd = m_env.elapsedMs();
        m_pause = kBurstPauseMs;
    }
    m_env.sleep(kCrossingGapMs);
}

void DemoCrossingSource::QualifyingStep(std::int64_t now)
{
    const std::int64_t ticks = g_TicksPerSecond.load();
    if (m_race.m_startTimeDec.load() == 0) {
        BeginSession(now);
        m_decoderTime = ClockTicks();
        m_decoderTime += std::int64_t(TimeZoneBiasMinutes(std::time(nullptr))) * 60 * ticks;
    } else {
        // The session's clocks run as in a race: through the pauses and after the last car.
        m_race.m_elapsed = m_resumedAt != 0 ? ClockSeconds()
                                             : static_cast<double>(now) - m_race.m_startTimeDec.load();
    }
    if (m_currentTx > kQualifyingLastTx || m_env.elapsedMs() - m_lastBurstEnd < m_pause)
        return;
    HandOff(m_currentTx);
    ++m_sequence;
    if (m_walkStep < 3) {
        m_decoderTime += kWalkLaps[m_walkStep] * ticks + Random15() * ticks / 32767;
        ++m_walkStep;
        m_env.sleep(kCrossingGapMs);
    } else {
        // The pause before the next car is waited out over the following steps, as the race
        // waits between its bursts, so that the clocks move meanwhile.
        m_lastBurstEnd = m_env.elapsedMs();
        m_pause = kWalkPauseMs;
        m_walkStep = 0;
        ++m_currentTx;
        m_decoderTime += 5 * ticks;
    }
}
