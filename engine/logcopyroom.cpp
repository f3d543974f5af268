#include "engine/logcopyroom.h"

#include "platform/largecopy.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// Below this the copy fills room of its own about as fast as a thread starts.
constexpr std::size_t kWorthMakingAhead = std::size_t(4) << 20;

// The room being made: `wanted` while a copy may still take it, `made` once its thread is done
// with it. A room no longer wanted is given back by whichever of the thread and the asker comes
// last, so that neither waits for the other.
struct RoomAhead
{
    std::mutex mutex;
    std::condition_variable madeNow;
    bool wanted = false;
    bool made = false;
    CRaceData::LogCopy room;
    std::thread thread;

    ~RoomAhead()
    {
        if (thread.joinable())
            thread.join();
    }
};

RoomAhead &Ahead()
{
    static RoomAhead ahead;
    return ahead;
}

CRaceData::LogCopy MakeRoom(std::size_t entries)
{
    CRaceData::LogCopy room;
    try {
        room.crossings.reserve(entries);
        AdviseLargePages(room.crossings.data(), entries * sizeof(CrossingRecord));
        // Every page used once, here.
        room.crossings.resize(entries);
        room.leadsLap.resize(entries);
    } catch (const std::bad_alloc &) {
        return {}; // the copy asks for its room itself, and is told as it always was
    }
    return room;
}

void Make(RoomAhead &ahead, std::size_t entries)
{
    CRaceData::LogCopy room = MakeRoom(entries);
    std::lock_guard lock(ahead.mutex);
    ahead.made = true;
    if (ahead.wanted)
        std::swap(ahead.room, room);
    ahead.madeNow.notify_all();
}

// Takes the room out of the slot once made, waiting for it; empty when none is wanted.
CRaceData::LogCopy TakeRoom(bool wait)
{
    RoomAhead &ahead = Ahead();
    std::unique_lock lock(ahead.mutex);
    if (!ahead.wanted)
        return {};
    if (wait)
        ahead.madeNow.wait(lock, [&ahead] { return ahead.made; });
    ahead.wanted = false;
    return std::exchange(ahead.room, {});
}

} // namespace

LogCopyRoomAhead::LogCopyRoomAhead(const CRaceData &race)
{
    std::size_t entries = 0;
    {
        std::lock_guard lock(race.Mutex());
        entries = race.m_crossings.size();
    }
    if (entries * sizeof(CrossingRecord) < kWorthMakingAhead)
        return;
    RoomAhead &ahead = Ahead();
    // A room asked for before is given back; its thread, if still making it, is waited for.
    TakeRoom(false);
    if (ahead.thread.joinable())
        ahead.thread.join();
    {
        std::lock_guard lock(ahead.mutex);
        ahead.wanted = true;
        ahead.made = false;
    }
    try {
        // At 700 crossings a second the spare lasts half a minute at a million.
        ahead.thread = std::thread(Make, std::ref(ahead), entries + entries / 64 + 1024);
    } catch (const std::system_error &) {
        // No thread to be had: the copy makes its room itself.
        std::lock_guard lock(ahead.mutex);
        ahead.wanted = false;
    }
}

LogCopyRoomAhead::~LogCopyRoomAhead()
{
    // Not waited for: a room still being made is given back by its thread.
    TakeRoom(false);
}

CRaceData::LogCopy TakeLogCopyRoom()
{
    return TakeRoom(true);
}
