#pragma once

#include "links/decodercrossings.h"

#include <cstdint>
#include <functional>

class CRaceData;

// Crossings invented without a decoder, so that every page and output can be shown with no
// equipment at the track: in a race ten transponders (1001-1010) cross in rotating order in
// bursts of ten, about 120 ms apart, with five seconds between bursts; in qualifying five
// transponders (1001-1005) each do three laps (5, 15 and 12 seconds, each plus up to one),
// one after the other with five seconds between them, and then the walk stops. The session's
// kind when its clock starts chooses the walk for the whole session. The source also keeps
// the session's start and elapsed time as a decoder would. A session it did not begin (read
// from a file, then continued) goes on from where it stands: its clock runs on from its
// elapsed time or its newest crossing, whichever is later, after one pause between bursts.
// It acts only while timing runs.
class DemoCrossingSource
{
public:
    // What the source needs of the link it runs in.
    struct Environment
    {
        // Hands one crossing over exactly as a decoder's.
        std::function<void(const DecoderCrossing &decoded)> handOff;
        // Waits, unless the reader is told to stop; true when it was.
        std::function<bool(int ms)> sleep;
        // The race's time base, and its restart from zero.
        std::function<double()> elapsedMs;
        std::function<void()> restartClock;
        // Whole seconds from 2000-01-01 00:00:00 UTC to now.
        std::function<std::int64_t()> nowSince2000;
        // The alert sound of a crossing taken with sound on.
        std::function<void()> beep;
    };

    static constexpr std::uint32_t kMaxCrossings = 10000;
    static constexpr int kBurstLength = 10;
    static constexpr int kCrossingGapMs = 100;
    static constexpr int kBurstPauseMs = 5000;
    static constexpr int kHits = 100;
    static constexpr std::uint8_t kPower = 100;
    static constexpr int kLoop = 1;

    DemoCrossingSource(CRaceData &race, Environment environment);

    // One step, about every 20 ms on the reader thread, plus the step's own waits.
    void GenerateDemoCrossings();

    // The seconds since 2000-01-01 00:00:00 UTC of the system clock.
    static std::int64_t SecondsSince2000();

private:
    void RaceStep(std::int64_t now);
    void QualifyingStep(std::int64_t now);
    void HandOff(std::uint32_t tx);
    // A session's clock started here, or again for a session begun elsewhere.
    void BeginSession(std::int64_t now);
    void ResumeSession();
    std::int64_t ClockTicks() const;
    double ClockSeconds() const;

    CRaceData &m_race;
    Environment m_env;
    std::uint32_t m_sequence = 0;
    int m_burstCount = 0;
    int m_rotation = 0;
    std::uint32_t m_currentTx = 1001;
    int m_walkStep = 0;
    std::int64_t m_decoderTime = 0;
    double m_lastBurstEnd = 0;
    double m_pause = 0;
    bool m_qualifyWalk = false;
    // The start of the session the clock runs for, and the session seconds at which the clock
    // was started again for a session begun elsewhere (0 for one begun here).
    double m_sessionStart = 0;
    double m_resumedAt = 0;
};
