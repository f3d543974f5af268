#pragma once

#include "tests/ui/timingfixture.h"

#include "engine/options.h"
#include "engine/raceengine.h"
#include "links/decoderlink.h"
#include "links/signwriter.h"
#include "tests/peers/signlinepeer.h"

#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

// Racers 101 and 102 with car numbers 1 and 2.
inline void AssignTwoRacers(CRaceData &race)
{
    for (std::int32_t tx : {101, 102}) {
        TxAssignment assignment;
        assignment.m_txId = tx;
        assignment.m_carNo = std::to_string(tx - 100);
        race.m_assignments.push_back(assignment);
    }
}

// The Timing page with no decoder connected, so that only the crossings of the test come in,
// and a type-3 scoreboard in time display on a pseudo-terminal. Two racers are assigned (101
// and 102), a session runs green with the first crossing counting no lap, and the automatic
// finish, the last-lap and the two-to-go options are on.
class LivePageFixture : public TimingPageFixture
{
protected:
    static constexpr int kSignCom = 12;

    LivePageFixture()
    {
        WriteSettingDword(kSettingsRoot, "Miscl", "DemoMode", 0);
        WriteSettingString(kSettingsRoot, "SerialPorts", "COM" + std::to_string(kSignCom),
                           m_sign.PortPath());
        Open();
        CSignWriter &sign = Sign();
        sign.SetSignType(3);
        sign.m_displayMode = 1;
        EXPECT_NE(sign.OpenPort(kSignCom), 0);
        CRaceData &race = Race();
        race.m_bCountFirstCross = 0;
        race.m_bAutoFinish = 1;
        race.m_bLastLap = 1;
        race.m_b2ToGo = 1;
        race.m_raceDuration = 0.0f;
        race.m_raceLaps = 0;
        race.m_minLapSeconds = 0;
        AssignTwoRacers(race);
        race.SetFlagState(FlagState::Green);
    }
    ~LivePageFixture() override
    {
        Sign().m_displayMode = 0;
        g_LapCountdown = 0;
        g_TimeCountdown = 0;
        Engine().m_bRecovering = 0;
        g_DecoderSeq = 0;
    }

    // A decoder status report, which drives the clocks while timing runs.
    void Status()
    {
        PostAppMessage(window->SessionNotices(), WM_DECODER_STATUS, 0, 0);
        Pump();
    }
    // A crossing scored as the decoder link scores it, then the page told of it.
    void Cross(std::int32_t tx, double seconds)
    {
        CrossingRecord passing;
        passing.m_seq = ++m_seq;
        passing.m_txId = tx;
        passing.m_time = static_cast<std::int64_t>(seconds * g_TicksPerSecond);
        passing.m_hits = 100;
        passing.m_power = 100;
        passing.m_loop = 1;
        Engine().TakeCrossing(passing);
        g_DecoderSeq = m_seq;
        Link().CrossingLogged(m_seq);
        PostAppMessage(window->SessionNotices(), WM_DECODER_PASSINGS, 0, 0);
        PumpUntilPassingsShown();
    }
    // A double click on a row of the place grid, as the grid reports it.
    void DoubleClick(int row)
    {
        GridNotify notify;
        notify.hdr.idFrom = TimingPlaceGrid::kGridId;
        notify.hdr.code = NM_DBLCLK;
        notify.row = row;
        notify.col = 1;
        page->OnGridNotify(TimingPlaceGrid::kGridId, &notify.hdr);
        Pump();
    }
    // The colour of the label's face, away from its text and its sunken edge.
    static QRgb Face(QWidget *label) { return label->grab().toImage().pixel(4, 4); }
    std::vector<std::string> SignRecords() { return m_sign.Records(0, 200, 40); }
    static bool Has(const std::vector<std::string> &records, const std::string &record)
    {
        return std::find(records.begin(), records.end(), record) != records.end();
    }
    std::size_t FinishMarkers()
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        return static_cast<std::size_t>(std::count_if(
            race.m_crossings.begin(), race.m_crossings.end(),
            [](const CrossingRecord &crossing) { return crossing.m_txId == kFinishMarkerTx; }));
    }

    SignLinePeer m_sign;

private:
    std::uint32_t m_seq = 0;
};
