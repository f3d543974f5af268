#pragma once

#include <atomic>
#include <cstdint>

// The one race data store of the process.
class CRaceData
{
public:
    // Timing of a session is running.
    std::atomic<std::uint8_t> m_bTiming{0};
    // Correction of the decoder's clock, in days, taken off the times of day shown.
    double m_timeCorrection = 0.0;
};

CRaceData &TheRaceData();
