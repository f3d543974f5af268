// A long race's lap-times sets, CSV and HTML, made a file at a time: the heap holds a few of
// the files' texts at once, never the set's (at a million crossings 28 and 67 MB, each page of
// it new memory the first time it is used). This program counts the heap (heapcount.cpp).

#include "reports/csvexports.h"
#include "reports/htmlexports.h"
#include "tests/reports/exportfixture.h"
#include "tests/support/heapcount.h"

#include <filesystem>
#include <functional>

namespace {

class SetMemoryTest : public ExportFixture
{
protected:
    static constexpr int kRacers = 200;
    static constexpr int kLaps = 500;

    // Each racer's laps of a minute and a bit, counted, in the order they were made.
    void FillLongRace()
    {
        for (int r = 0; r < kRacers; ++r) {
            const std::int32_t tx = 1000 + r;
            const RacerRecord racer = Racer(tx, std::to_string(r + 1), "First", "Last", "", kLaps, kLaps + 1,
                                            kLaps * 60.0, 60.0, 1, 61.0, kLaps * 60.0);
            race.m_racers.AddTail(racer);
            race.m_officialList.AddTail(racer);
        }
        for (int lap = 1; lap <= kLaps + 1; ++lap)
            for (int r = 0; r < kRacers; ++r)
                Log(1000 + r, lap * (60.0 + r * 0.01), (lap - 1) * (60.0 + r * 0.01), static_cast<std::uint32_t>(lap),
                    "c");
    }

    // The heap the set took beyond what was in use before it, over the bytes of its files.
    double HeapOverBytes(const std::function<bool(const std::string &folder)> &writeSet)
    {
        const std::string folder = m_dir.File("set");
        std::filesystem::remove_all(folder);
        MakeFolder(folder);
        const HeapPeak peak;
        EXPECT_TRUE(writeSet(folder));
        double bytes = 0;
        for (const auto &entry : std::filesystem::directory_iterator(folder))
            bytes += static_cast<double>(entry.file_size());
        return static_cast<double>(peak.Added()) / bytes;
    }
};

TEST_F(SetMemoryTest, ALongRacesSetHoldsAFewFilesTextsAtATime)
{
    FillLongRace();
    EXPECT_LT(HeapOverBytes([this](const std::string &folder) {
                  return WriteCsvSessionLapTimes(folder + "/set.csv", race, nullptr);
              }),
              0.25);
    EXPECT_LT(HeapOverBytes([this](const std::string &folder) {
                  return WriteHtmlFullSession(folder + "/set.htm", race, nullptr);
              }),
              0.25);
}

} // namespace
