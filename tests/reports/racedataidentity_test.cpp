// The race-data documents keep the texts of the crossings they list from one build to the
// next; each build must still be, byte for byte, the document built afresh (its texts all made
// anew): on random races through every flag, with manual, deleted and force-counted crossings
// and markers, under option changes and edits of the log between builds, and on the benchmark
// race of 100 000 crossings, written to disk too. What the documents hold is checked against
// files written by hand (racedatagolden_test, racedataxml_test).

#include "bench/benchrace.h"
#include "reports/racedataxml.h"
#include "tests/reports/exportfixture.h"

#include <mutex>
#include <random>
#include <string>

namespace {

class RaceDataIdentity : public ExportFixture
{
protected:
    // The live file and the feed text built from the texts kept from the builds before, then
    // built afresh, with the crossing times: the same documents.
    void ExpectKeptTextsAsAfresh(CRaceData &data, const std::string &when)
    {
        const std::string kept[] = {Build(RaceDataVersion::LiveFile, data), Build(RaceDataVersion::FeedText, data)};
        ForgetKeptTexts();
        const std::string afresh[] = {Build(RaceDataVersion::LiveFile, data), Build(RaceDataVersion::FeedText, data)};
        for (int version = 0; version < 2; ++version) {
            ASSERT_EQ(kept[version].size(), afresh[version].size()) << when << ", version " << version;
            ASSERT_TRUE(kept[version] == afresh[version])
                << when << ", version " << version << ", at byte " << FirstDifference(kept[version], afresh[version]);
        }
    }

    static std::string Build(RaceDataVersion version, CRaceData &data)
    {
        std::string text;
        AppendRaceDataXml(text, version, data);
        return text;
    }

    // The texts are kept for the options of the last documents built, two sets of them (the
    // live file's and the feed's): documents of more sets of other options take their places,
    // and the next document of the race's options makes all its texts anew.
    static void ForgetKeptTexts()
    {
        CRaceData nothing;
        for (unsigned precision = 10; precision < 14; ++precision) {
            RaceDataOptions options = RaceDataOptions::Current(RaceDataVersion::LiveFile);
            options.precision = precision;
            std::string text;
            AppendRaceDataXml(text, RaceDataVersion::LiveFile, nothing, options);
        }
    }

    static std::size_t FirstDifference(const std::string &a, const std::string &b)
    {
        std::size_t at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at])
            ++at;
        return at;
    }
};

// A race made from the seed: racers lapping at their own pace through every flag state, with a
// few crossings entered by hand, deleted, force-counted or re-tagged, counter markers and the
// finish flag, under random scoring and display options.
class RandomSession
{
public:
    // The display list: the standings (0), the qualifying order (1) or the official list (2);
    // -1 for one chosen from the seed.
    explicit RandomSession(unsigned seed, int displayMode = -1) : m_engine(m_race), m_random(seed)
    {
        m_displayMode = displayMode >= 0 ? displayMode : Pick(0, 2);
        m_race.m_minLapSeconds = Pick(0, 1) ? 20 : 0;
        m_race.m_minPower = static_cast<std::uint8_t>(Pick(0, 1) ? 50 : 0);
        m_race.m_bCountFirstCross = static_cast<std::uint8_t>(Pick(0, 1));
        m_race.m_trackLength = static_cast<float>(Pick(0, 3000)) / 1000.0f;
        m_race.m_timeCorrection = Pick(0, 2) == 0 ? Pick(-200, 200) / 86400.0 : 0.0;
        m_race.m_raceLaps = static_cast<std::uint32_t>(Pick(0, 30));
        m_race.m_strClass = "Class " + std::to_string(seed);
        m_racers = Pick(1, 30);
        for (int r = 0; r < m_racers; ++r) {
            TxAssignment assignment;
            assignment.m_txId = 1000 + r;
            assignment.m_carNo = Pick(0, 5) == 0 ? "" : std::to_string(r + 1);
            assignment.m_firstName = "First" + std::to_string(r);
            assignment.m_lastName = Pick(0, 5) == 0 ? "" : "Last";
            assignment.m_misc = Pick(0, 1) ? "Pro|X" : "";
            m_race.m_assignments.push_back(assignment);
        }
    }

    CRaceData &Race() { return m_race; }

    void Run(int crossings)
    {
        if (m_now == 0.0)
            m_race.SetFlagState(FlagState::PreStart);
        for (int i = 0; i < crossings; ++i) {
            m_now += Pick(1, 4000) / 1000.0;
            switch (Pick(0, 80)) {
            case 0: m_race.SetFlagState(FlagState::Green); break;
            case 1: m_race.SetFlagState(FlagState::Caution); break;
            case 2: m_race.SetFlagState(FlagState::CautionScore); break;
            case 3: m_race.SetFlagState(FlagState::RedFlag); break;
            case 4: EditThePast(); break;
            default: break;
            }
            CrossingRecord crossing;
            crossing.m_seq = ++m_seq;
            crossing.m_txId = 1000 + Pick(0, m_racers - 1);
            crossing.m_time = std::llround((770558400.0 + m_now) * g_TicksPerSecond);
            crossing.m_power = Pick(30, 120);
            crossing.m_hits = 40;
            m_engine.TakeCrossing(crossing);
        }
        m_race.BuildOfficialList(false);
        m_race.BuildDisplayList(m_displayMode);
    }

    void EditThePast()
    {
        std::lock_guard lock(m_race.Mutex());
        CrossingArray &log = m_race.m_crossings;
        if (log.empty())
            return;
        const auto at = static_cast<std::size_t>(Pick(0, static_cast<int>(log.size()) - 1));
        switch (Pick(0, 4)) {
        case 0: {
            CrossingRecord manual = log[at];
            manual.m_bManual = 1;
            manual.m_txId = 1000 + Pick(0, m_racers - 1);
            log.insert(log.begin() + static_cast<std::ptrdiff_t>(at), manual);
            break;
        }
        case 1: log[at].m_bDeleted = 1; break;
        case 2: log[at].m_bForceCount = 1; break;
        case 3: log.insert(log.begin() + static_cast<std::ptrdiff_t>(at), MakeMarker(kCounterMarkerTx, log[at].m_time)); break;
        default: log[at].m_bCaution = !log[at].m_bCaution; break;
        }
        m_race.Rescore(false);
    }

    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

private:
    CRaceData m_race;
    CRaceEngine m_engine;
    std::mt19937 m_random;
    int m_displayMode = 0;
    int m_racers = 0;
    std::uint32_t m_seq = 0;
    double m_now = 0.0;
};

// Each race built once, then again after more crossings and edits of its past.
TEST_F(RaceDataIdentity, RandomSessionsGiveTheDocumentsAsAfresh)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        RandomSession session(seed);
        session.Run(300);
        g_Precision = static_cast<std::uint32_t>(session.Pick(0, 4));
        g_PrecisionXML = static_cast<std::uint32_t>(session.Pick(0, 4));
        g_ShowManualTimes = static_cast<std::uint32_t>(session.Pick(0, 1));
        ExpectKeptTextsAsAfresh(session.Race(), "seed " + std::to_string(seed));
        session.EditThePast();
        session.Run(30);
        ExpectKeptTextsAsAfresh(session.Race(), "seed " + std::to_string(seed) + ", built again");
    }
}

// Between two builds the crossings listed grow, move, change and go, and the options that
// shape their texts change: each build is the one made afresh.
TEST_F(RaceDataIdentity, KeptTextsFollowTheLogAndTheOptions)
{
    RandomSession session(99, 0);
    session.Run(400);
    CRaceData &data = session.Race();
    ExpectKeptTextsAsAfresh(data, "first build");
    session.Run(50);
    ExpectKeptTextsAsAfresh(data, "more crossings");
    {
        // The newest crossing deleted: its racer lists one crossing fewer at the end.
        std::lock_guard lock(data.Mutex());
        data.m_crossings.back().m_bDeleted = 1;
        data.Rescore(false);
    }
    data.BuildDisplayList(0);
    ExpectKeptTextsAsAfresh(data, "the newest crossing deleted");
    session.EditThePast();
    session.EditThePast();
    data.BuildDisplayList(0);
    ExpectKeptTextsAsAfresh(data, "edits of the past");
    {
        // A longer minimum lap: laps under it no longer count, and the crossings after them
        // keep their place and time in the list but end longer laps.
        std::lock_guard lock(data.Mutex());
        data.m_minLapSeconds = 40;
        data.Rescore(false);
    }
    data.BuildDisplayList(0);
    ExpectKeptTextsAsAfresh(data, "a longer minimum lap");
    // The lap numbers shown follow the option at once, before any rescore.
    data.m_bCountFirstCross = !data.m_bCountFirstCross;
    ExpectKeptTextsAsAfresh(data, "the first crossing counted otherwise");
    {
        // A counter marker, which is not listed, numbers the laps after it otherwise.
        std::lock_guard lock(data.Mutex());
        CrossingArray &log = data.m_crossings;
        const auto middle = log.begin() + static_cast<std::ptrdiff_t>(log.size() / 2);
        log.insert(middle, MakeMarker(kCounterMarkerTx, middle->m_time));
        data.Rescore(false);
    }
    data.BuildDisplayList(0);
    ExpectKeptTextsAsAfresh(data, "a counter marker");
    g_PrecisionXML = 1;
    ExpectKeptTextsAsAfresh(data, "another precision of the live file");
    g_Precision = 4;
    ExpectKeptTextsAsAfresh(data, "another precision of the feed");
    data.m_trackLength = 1.25f;
    ExpectKeptTextsAsAfresh(data, "another track length");
    // Speeds of more digits than a kept text has room for are made afresh as they are written.
    data.m_trackLength = 4.0e9f;
    ExpectKeptTextsAsAfresh(data, "speeds too long to keep");
    data.m_trackLength = 1.25f;
    data.m_timeCorrection = 0.5;
    ExpectKeptTextsAsAfresh(data, "another time correction");
    g_TicksPerSecond = 16000;
    ExpectKeptTextsAsAfresh(data, "the bus decoder's ticks");
    g_TicksPerSecond = kTicks;
    {
        const ScopedEnv zone("TZ", "America/St_Johns");
        tzset();
        ExpectKeptTextsAsAfresh(data, "another time zone");
    }
    tzset();
    {
        std::lock_guard lock(data.Mutex());
        data.m_crossings.erase(data.m_crossings.begin(), data.m_crossings.begin() + 100);
        data.Rescore(false);
    }
    ExpectKeptTextsAsAfresh(data, "crossings gone");
    data.Reset();
    data.BuildDisplayList(0);
    ExpectKeptTextsAsAfresh(data, "a new session");
}

TEST_F(RaceDataIdentity, TheBenchmarkRaceOfAHundredThousandCrossingsGivesTheDocumentsAsAfresh)
{
    CRaceData data;
    CRaceEngine engine(data);
    RunBenchRace(data, engine, 200, 500);
    g_TicksPerSecond = kTicks;
    data.BuildOfficialList(false);
    data.BuildDisplayList(0);
    data.m_bExportXML = 1;
    ASSERT_EQ(data.m_crossings.size(), 100001u);
    ExpectKeptTextsAsAfresh(data, "the benchmark race");
    {
        // A crossing of the last lap deleted and the race rescored: its racer lists one
        // crossing fewer, and his crossings after it move up his list.
        std::lock_guard lock(data.Mutex());
        data.m_crossings[data.m_crossings.size() - 150].m_bDeleted = 1;
        data.Rescore(false);
    }
    data.BuildDisplayList(0);
    ExpectKeptTextsAsAfresh(data, "the benchmark race with a crossing deleted");
    // Written piece by piece into the file, it is the same document.
    const std::string path = m_dir.File("racedata.xml");
    ASSERT_EQ(WriteLiveRaceDataTo(path, data), 0);
    EXPECT_TRUE(ReadFileBytes(path) == Build(RaceDataVersion::LiveFile, data));
}

} // namespace
