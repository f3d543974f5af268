// The room made ahead for a printout's copy of the log, while the reader goes on scoring: the
// copy lands in it and is the log as it stood at the copy, none of the entries that came before
// missing, whether the room still holds them all or more came than it was made for.

#include "engine/logcopyroom.h"
#include "tests/engine/racefixture.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace {

class LogCopyRoom : public RaceFixture
{
protected:
    // Enough crossings for a room to be worth making ahead: 100 racers, `laps` each.
    void Cross(int firstLap, int laps)
    {
        for (int lap = firstLap; lap < firstLap + laps; ++lap)
            for (int racer = 1; racer <= 100; ++racer)
                RaceFixture::Cross(racer, 10.0 + lap * 60.0 + racer * 0.1);
    }

    // The copy is the log's first entries, each with whether it leads its lap.
    void ExpectLogStart(const CRaceData::LogCopy &copy)
    {
        std::lock_guard lock(race.Mutex());
        ASSERT_LE(copy.crossings.size(), race.m_crossings.size());
        ASSERT_EQ(copy.leadsLap.size(), copy.crossings.size());
        for (std::size_t i = 0; i < copy.crossings.size(); ++i) {
            ASSERT_EQ(copy.crossings[i], race.m_crossings[i]) << "entry " << i;
            ASSERT_EQ(copy.leadsLap[i], race.IsLapLeaderCrossing(race.m_crossings[i])) << "entry " << i;
        }
    }
};

TEST_F(LogCopyRoom, TheCopyTakenWhileTheReaderScoresLandsInTheRoomMadeAhead)
{
    race.SetFlagState(FlagState::Green);
    Cross(0, 1000);
    for (const bool moreThanTheRoomHolds : {false, true}) {
        SCOPED_TRACE(moreThanTheRoomHolds ? "more than the room holds" : "within the room");
        const LogCopyRoomAhead ahead(race);
        std::size_t before = 0;
        {
            std::lock_guard lock(race.Mutex());
            before = race.m_crossings.size();
        }
        std::atomic<bool> copied{false};
        // The reader goes on while the operator chooses and while the copy is taken, within the
        // room's spare (a sixty-fourth of the log) or past it.
        std::thread reader([&] {
            int lap = static_cast<int>(before / 100);
            if (moreThanTheRoomHolds)
                Cross(lap++, static_cast<int>(before / 100 / 32));
            for (int more = 0; more < 10 && !copied; ++more)
                Cross(lap++, 1);
        });
        CRaceData::LogCopy room = TakeLogCopyRoom();
        const CrossingRecord *const made = room.crossings.data();
        ASSERT_NE(made, nullptr);
        if (moreThanTheRoomHolds) {
            // The room stays as made; the copy then makes its own.
            while (true) {
                std::lock_guard lock(race.Mutex());
                if (race.m_crossings.size() > room.crossings.size())
                    break;
            }
        }
        const CRaceData::LogCopy copy = race.CopyLog(true, std::move(room));
        copied = true;
        reader.join();
        EXPECT_GE(copy.crossings.size(), before);
        EXPECT_EQ(copy.crossings.data() == made, !moreThanTheRoomHolds);
        ExpectLogStart(copy);
    }
}

TEST_F(LogCopyRoom, ARoomNotTakenIsGivenBackAndAShortLogHasNone)
{
    race.SetFlagState(FlagState::Green);
    Cross(0, 10);
    {
        const LogCopyRoomAhead ahead(race);
        EXPECT_EQ(TakeLogCopyRoom().crossings.capacity(), 0u) << "a short log";
    }
    Cross(10, 990);
    {
        const LogCopyRoomAhead ahead(race);
    }
    EXPECT_EQ(TakeLogCopyRoom().crossings.capacity(), 0u) << "the room of a printout not chosen";
    // The copy without a room made ahead is the same log.
    const CRaceData::LogCopy copy = race.CopyLog(true, TakeLogCopyRoom());
    ExpectLogStart(copy);
    std::lock_guard lock(race.Mutex());
    EXPECT_EQ(copy.crossings.size(), race.m_crossings.size());
}

} // namespace
