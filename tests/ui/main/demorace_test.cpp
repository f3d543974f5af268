// One demo race end to end: the program with the demo decoder, a viewer and an RMonitor
// client on loopback and the lap receiver on a pseudo-terminal. START begins a two-lap race;
// the demo's first burst of crossings gives every racer his first lap, the second burst his
// second, and the leader's second lap finishes the race by itself. Every counted crossing
// reaches all three with the values the standings had when it was scored, and the last
// positions sent are the place grid's order.

#include "tests/ui/timingfixture.h"

#include "engine/texthelpers.h"
#include "platform/cformat.h"
#include "tests/ui/livepeers.h"

#include <map>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kLapReceiverCom = 13;
constexpr int kRacers = 10;
constexpr std::int32_t kFirstDemoTx = 1001;

class DemoRace : public TimingPageFixture
{
protected:
    DemoRace()
    {
        m_peers.WriteSettings();
        Open();
        g_RMonRegField = 1;
        g_Precision = 3;
        g_PrecisionRMon = 3;
        m_peers.Connect(*window);

        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        for (int i = 0; i < kRacers; ++i) {
            TxAssignment assignment;
            assignment.m_txId = kFirstDemoTx + i;
            assignment.m_carNo = std::to_string(i + 1);
            assignment.m_firstName = "Demo";
            assignment.m_lastName = std::to_string(i + 1);
            race.m_savedAssignments.push_back(assignment);
        }
        race.m_raceLaps = 2;
        race.m_bCountFirstCross = 1;
        race.m_bAutoFinish = 1;
        race.m_minLapSeconds = 0;
        race.m_minHits = 0;
        race.m_minPower = 0;
    }
    ~DemoRace() override
    {
        g_RMonRegField = 0;
        Race().SetFlagState(FlagState::Stopped);
        Race().m_raceLaps = 0;
    }

    // The counted crossings of the log in log order; the finish marker is left out.
    std::vector<CrossingRecord> CountedCrossings()
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        std::vector<CrossingRecord> counted;
        for (const CrossingRecord &crossing : race.m_crossings)
            if (crossing.m_bCounted && !crossing.IsMarker())
                counted.push_back(crossing);
        return counted;
    }

    LivePeers m_peers{kLapReceiverCom};
    ViewerClient &viewer = m_peers.viewer;
    RMonitorClient &rmonitor = m_peers.rmonitor;
    PtyPair &m_receiver = m_peers.receiver;
};

} // namespace

TEST_F(DemoRace, EveryCountedCrossingReachesTheViewersRMonitorAndTheLapReceiver)
{
    rmonitor.ReadFor(100ms);
    QTest::mouseClick(page->Button(SessionCommand::Start), Qt::LeftButton);

    // Two bursts of the demo decoder: every racer has his two laps, the leader finished first.
    std::vector<ViewerMessage> lines;
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (CountedCrossings().size() < 2u * kRacers && std::chrono::steady_clock::now() < end) {
        PumpFor(20ms);
        for (ViewerMessage &message : viewer.ReadAvailable())
            if (message.id == kViewerRacerLine)
                lines.push_back(std::move(message));
    }
    PumpFor(300ms);
    for (ViewerMessage &message : viewer.ReadAvailable())
        if (message.id == kViewerRacerLine)
            lines.push_back(std::move(message));
    const std::vector<CrossingRecord> counted = CountedCrossings();
    ASSERT_EQ(counted.size(), 2u * kRacers);
    EXPECT_EQ(Race().m_bFinish, 1) << "the leader's second lap finished the race";

    const double ticks = g_TicksPerSecond;
    auto lapOf = [&](const CrossingRecord &crossing) {
        return RoundToPrecision(static_cast<double>(crossing.m_time - crossing.m_prevTime) / ticks, 3);
    };
    ASSERT_EQ(lines.size(), counted.size());
    for (std::size_t i = 0; i < counted.size(); ++i) {
        const std::vector<ViewerElement> &line = lines[i].elements;
        EXPECT_EQ(line[4].AsUInt(), static_cast<std::uint32_t>(counted[i].m_txId)) << i;
        EXPECT_EQ(line[3].bytes, std::to_string(counted[i].m_txId - kFirstDemoTx + 1)) << i;
        EXPECT_EQ(line[5].AsUInt(), counted[i].m_lap) << i;
        EXPECT_FLOAT_EQ(line[7].AsFloat(), static_cast<float>(lapOf(counted[i]))) << i;
        // The first burst places the racers in the order they cross.
        if (i < kRacers) {
            EXPECT_EQ(line[0].AsInt(), static_cast<int>(i) + 1) << i;
        }
    }

    const std::vector<RMonitorRecord> records = rmonitor.ReadFor(300ms);
    std::vector<RMonitorRecord> passings;
    std::map<int, std::string> lastPositions;
    for (const RMonitorRecord &record : records) {
        EXPECT_TRUE(record.IsValid()) << record.line << record.error;
        if (record.tag == "$J")
            passings.push_back(record);
        if (record.tag == "$G")
            lastPositions[std::stoi(record.Field(0))] = record.Field(1);
    }
    EXPECT_EQ(CountTag(records, "$COMP"), kRacers);
    ASSERT_EQ(passings.size(), counted.size());
    for (std::size_t i = 0; i < counted.size(); ++i) {
        EXPECT_EQ(passings[i].Field(0), std::to_string(counted[i].m_txId)) << i;
        EXPECT_EQ(passings[i].Field(1), FormatElapsedHms(lapOf(counted[i]), 3)) << i;
    }
    // The positions last sent are the place grid's rows.
    ASSERT_EQ(lastPositions.size(), static_cast<std::size_t>(kRacers));
    for (const auto &[position, registration] : lastPositions)
        EXPECT_EQ(page->Places().Grid()->GetItemText(position, 3).toStdString(), registration) << position;

    std::string expected;
    for (const CrossingRecord &crossing : counted)
        expected += "\x02" + FormatC("%07i", crossing.m_txId) + FormatLapTime7(lapOf(crossing)) + "\x03";
    EXPECT_EQ(m_receiver.Read(expected.size(), 3000), expected);
}
