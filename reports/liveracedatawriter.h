#pragma once

#include "engine/racedata.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// The live race-data file rewritten on a thread of its own. The window asks for a rewrite
// (every second while a session is timed, after a flag change, on "Refresh Network") and never
// waits for it; the writer copies what the file needs while holding the race-data mutex and
// builds and writes the file after releasing it (WriteLiveRaceData), reading no window. Asks
// that come while a rewrite runs make one more rewrite after it, of the race data as they
// stand then, so a slow disk costs rewrites, never a queue of them.
class LiveRaceDataWriter
{
public:
    explicit LiveRaceDataWriter(CRaceData &race = TheRaceData());
    // Lets a rewrite in progress end, then stops.
    ~LiveRaceDataWriter();
    LiveRaceDataWriter(const LiveRaceDataWriter &) = delete;
    LiveRaceDataWriter &operator=(const LiveRaceDataWriter &) = delete;

    void RequestWrite();
    // Until the rewrites asked for so far are done, at most the time given; true when they are.
    bool WaitUntilWritten(std::chrono::milliseconds timeout);

private:
    void Run();

    CRaceData &m_race;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint64_t m_asked = 0;   // rewrites asked for
    std::uint64_t m_written = 0; // of those, the ones a finished rewrite answered
    bool m_stopping = false;
    std::thread m_thread;
};
