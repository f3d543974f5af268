#pragma once

#include "engine/options.h"
#include "engine/settingsstore.h"
#include "engine/windowmessages.h"
#include "links/signwriter.h"
#include "tests/peers/signlinepeer.h"
#include "tests/support/messagerecorder.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using Records = std::vector<std::string>;

// A sign writer on a pseudo-terminal whose far end plays the scoreboard, with its own race data
// and the process-wide scoreboard options put back afterwards.
class SignFixture : public ::testing::Test
{
protected:
    static constexpr int kPort = 5;
    static constexpr std::uint32_t kTicks = 16000;

    SignFixture() : m_store(m_dir.File("settings.QSX"))
    {
        SetSettingsStore(&m_store);
        WriteSettingString(kSettingsRoot, "SerialPorts", "COM" + std::to_string(kPort),
                           m_sign.PortPath());
        g_TicksPerSecond = kTicks;
        g_LapCountdown = 0;
        g_TimeCountdown = 0;
        g_CountUpTimer = 0;
        g_SendDakSP = 0;
        g_SignRows.clear();
        m_writer.SetNoticeTarget(&m_window);
    }
    ~SignFixture() override
    {
        g_SignRows.clear();
        g_TicksPerSecond = m_savedTicks;
        g_LapCountdown = 0;
        g_TimeCountdown = 0;
        g_CountUpTimer = 0;
        g_SendDakSP = 0;
        CStopwatch::SetCounterSource({});
        SetSettingsStore(nullptr);
    }

    void Open(int type, std::uint32_t positions = 5, int displayMode = 0)
    {
        m_writer.SetSignType(type);
        m_writer.m_positions = positions;
        m_writer.m_displayMode = displayMode;
        ASSERT_EQ(m_writer.OpenPort(kPort), 1);
    }

    static std::int64_t Ticks(double seconds) { return std::llround(seconds * kTicks); }

    void AddRacer(std::int32_t tx, const std::string &car, std::uint32_t laps, double best = 0.0)
    {
        m_race.m_racers.AddTail(MakeRacer(tx, car, laps, best));
    }
    void AddQualifier(std::int32_t tx, const std::string &car, std::uint32_t laps, double best)
    {
        m_race.m_sortedRacers.Add(MakeRacer(tx, car, laps, best));
    }
    void AddCrossing(std::int32_t tx, double at, double lap)
    {
        CrossingRecord crossing;
        crossing.m_txId = tx;
        crossing.m_time = Ticks(at);
        crossing.m_prevTime = Ticks(at - lap);
        crossing.m_bCounted = 1;
        m_race.m_crossings.push_back(crossing);
    }
    RacerRecord &Racer(std::size_t index) { return m_race.m_racers[index]; }

    // Two racers on the lead lap and one who has not crossed: the standings most tests use.
    void RaceStandings()
    {
        AddRacer(101, "123", 8, 81.0);
        AddRacer(102, "", 7, 82.5);
        AddRacer(103, "7", 0);
        AddCrossing(102, 1000.0, 85.1);
        AddCrossing(101, 1003.0, 83.456);
    }
    // The same racers in qualifying order, the last crossing by the leader.
    void QualifyingStandings()
    {
        RaceStandings();
        m_race.m_bQualify = 1;
        m_race.m_bTiming = 1;
        AddQualifier(101, "123", 8, 81.0);
        AddQualifier(102, "", 7, 82.5);
        AddQualifier(103, "7", 1, 0.0);
    }

    // Everything the writer has sent: a mark goes out after it, and the sign is read up to
    // the mark. Only while the port is open.
    Records Flush() { return Flush(m_writer); }
    Records Flush(CSignWriter &writer)
    {
        static const std::string mark = "~mark~\r\n";
        EXPECT_EQ(writer.Send(mark.data(), static_cast<int>(mark.size())), 1);
        return m_sign.RecordsUntil(mark);
    }
    // With the port closed: nothing arrives within a generous quiet time.
    Records Silence() { return m_sign.Records(0, 0, 150); }

    TempDir m_dir;
    CSettingsStore m_store;
    SignLinePeer m_sign;
    MessageRecorder m_window;
    CRaceData m_race;
    CSignWriter m_writer{m_race};

private:
    static RacerRecord MakeRacer(std::int32_t tx, const std::string &car, std::uint32_t laps,
                                 double best)
    {
        RacerRecord racer;
        racer.m_txId = tx;
        racer.m_carNo = car;
        racer.m_laps = laps;
        racer.m_bestLap = Ticks(best);
        return racer;
    }

    std::uint32_t m_savedTicks = g_TicksPerSecond;
};
