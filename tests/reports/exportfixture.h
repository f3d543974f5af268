#pragma once

#include "engine/options.h"
#include "engine/racedata.h"
#include "engine/settingsstore.h"
#include "platform/files.h"
#include "reports/timeremaining.h"
#include "tests/support/childprocess.h"
#include "tests/support/filechooserrecorder.h"
#include "tests/support/localtime.h"
#include "tests/support/messageboxrecorder.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

// The process-wide values the exports read, saved and put back around each test, with a data
// root, a settings store and message-box and chooser recorders of the test's own, and a fixed
// time zone (central European, summer time in June) so that times of day are known.
class ExportFixture : public ::testing::Test
{
protected:
    static constexpr std::uint32_t kTicks = 65536;
    // 2024-06-01 12:00:00 UTC on the decoder's clock (seconds from 2000-01-01).
    static constexpr double kNoonJune1 = 770558400.0;

    ExportFixture() : m_store(m_dir.File("settings.QSX"))
    {
        tzset();
        SetSettingsStore(&m_store);
        for (std::string *text : Texts())
            text->clear();
        g_WorkingDir = m_dir.File("data");
        MakeFolder(g_WorkingDir);
        g_TicksPerSecond = kTicks;
        g_OrgName = "Club & Track";
        g_Precision = 3;
        g_PrecisionXML = 3;
        g_WriteXmlTimes = 1;
        g_WriteFtpXmlTimes = 1;
        g_ShowManualTimes = 0;
        SetTimeRemainingText("");
    }
    ~ExportFixture() override
    {
        g_TicksPerSecond = m_saved.ticks;
        g_Precision = m_saved.precision;
        g_PrecisionXML = m_saved.precisionXml;
        g_WriteXmlTimes = m_saved.xmlTimes;
        g_WriteFtpXmlTimes = m_saved.ftpTimes;
        g_ShowManualTimes = m_saved.manualTimes;
        for (std::size_t i = 0; i < Texts().size(); ++i)
            *Texts()[i] = m_saved.texts[i];
        SetTimeRemainingText("");
        SetSettingsStore(nullptr);
        m_tz.reset();
        tzset();
    }

    static std::string Golden(const std::string &name)
    {
        return ReadFileBytes(std::string(TAVRICK_REPORTS_GOLDEN) + "/" + name);
    }
    std::string Stored(const char *key)
    {
        return ReadSettingString(kSettingsRoot, "Miscl", key, "<missing>");
    }
    // xmllint's complaints about the file; empty when it parses.
    static std::string XmlLintErrors(const std::string &path)
    {
        const ProgramResult result = RunProgram({"xmllint", "--noout", path});
        return result.status == 0 ? std::string() : "status " + std::to_string(result.status) + ": " + result.output;
    }

    // The names of the entries of the folder.
    static std::set<std::string> FilesIn(const std::string &folder)
    {
        std::set<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    static std::int64_t Ticks(double seconds) { return std::llround(seconds * kTicks); }

    // A racer of the session; the names are those his assignment gave him.
    RacerRecord Racer(std::int32_t tx, const std::string &carNo, const std::string &first,
                      const std::string &last, const std::string &misc, std::uint32_t laps,
                      int valid, double total, double best, int bestLapNo, double slowest,
                      double intervals)
    {
        RacerRecord racer;
        racer.m_txId = tx;
        racer.m_carNo = carNo;
        racer.m_firstName = first;
        racer.m_lastName = last;
        if (!first.empty() && !last.empty())
            racer.m_fullName = first + " " + last;
        racer.m_misc = misc;
        racer.m_laps = laps;
        racer.m_countedLaps = laps;
        racer.m_validCrossings = valid;
        racer.m_totalTime = Ticks(total);
        racer.m_bestLap = Ticks(best);
        racer.m_bestLapNo = bestLapNo;
        racer.m_slowestLap = Ticks(slowest);
        racer.m_elapsedSum = Ticks(intervals);
        return racer;
    }

    // A crossing at the seconds after noon; flags by letter: c counted, C caution, S caution
    // score, P pre-start, M manual, D deleted, R restart.
    void Log(std::int32_t tx, double at, double previous, std::uint32_t lap, const std::string &flags)
    {
        const auto has = [&](char letter) -> std::uint8_t { return flags.find(letter) != std::string::npos; };
        CrossingRecord crossing;
        crossing.m_txId = tx;
        crossing.m_time = Ticks(kNoonJune1 + at);
        crossing.m_prevTime = previous > 0 ? Ticks(kNoonJune1 + previous) : 0;
        crossing.m_lap = lap;
        crossing.m_bCounted = has('c');
        crossing.m_bCaution = has('C');
        crossing.m_bCautionScore = has('S');
        crossing.m_bPreStart = has('P');
        crossing.m_bManual = has('M');
        crossing.m_bDeleted = has('D');
        crossing.m_bRestart = has('R');
        crossing.m_bMinTimeOk = 1;
        crossing.m_bMinPowerOk = 1;
        crossing.m_hits = 100;
        crossing.m_power = 100;
        race.m_crossings.push_back(crossing);
    }

    void Assign(std::int32_t tx, const std::string &carNo, const std::string &first,
                const std::string &last)
    {
        TxAssignment assignment;
        assignment.m_txId = tx;
        assignment.m_carNo = carNo;
        assignment.m_firstName = first;
        assignment.m_lastName = last;
        race.m_assignments.push_back(assignment);
    }

    // The session of the golden files: a race without a class name, timed on green with ten
    // laps to run. 102 (no assignment) leads; 101's name holds "&" and a comma; 104 has only a
    // pre-start crossing. 101 and 103 crossed under caution, 102 counted a lap under scored
    // caution; 103's last counted lap was entered by hand and a later crossing of his deleted;
    // a counter marker ends the log.
    void FillSession()
    {
        race.m_raceDate = {true, LocalTimeOf(2024, 6, 1, 14, 35)};
        race.m_elapsed = 125.5;
        race.m_startTime = 10.25;
        race.m_finishTime = 130.75;
        race.m_trackLength = 1.0f;
        race.m_raceLaps = 10;
        race.m_bTiming = 1;
        race.m_strHtmlNotes = "Track wet\r\nRain <b>later</b>";

        Assign(101, "7", "Ann & Co", "Smith, Jr");
        Assign(103, "5/B", "Bo", "Lee");
        Assign(104, "3", "Cy", "Dee");

        const RacerRecord r101 = Racer(101, "7", "Ann & Co", "Smith, Jr", "Pro|A", 3, 4, 118, 38, 3, 40, 118);
        const RacerRecord r102 = Racer(102, "", "", "", "", 4, 4, 124, 39, 4, 42, 123);
        const RacerRecord r103 = Racer(103, "5/B", "Bo", "Lee", "|X", 3, 4, 121, 38, 3, 40.5, 119);
        const RacerRecord r104 = Racer(104, "3", "Cy", "Dee", "", 0, 0, 0, 0, 0, 0, 0);
        for (const RacerRecord *racer : {&r102, &r101, &r103, &r104}) {
            race.m_racers.AddTail(*racer);
            race.m_displayList.AddTail(*racer);
        }
        // The operator moved 104 up in the official results.
        for (const RacerRecord *racer : {&r102, &r101, &r104, &r103})
            race.m_officialList.AddTail(*racer);

        Log(104, 5.0, 0, 0, "P");
        Log(101, 10.0, 0, 1, "c");
        Log(102, 11.0, 0, 1, "c");
        Log(103, 12.0, 0, 1, "c");
        Log(101, 50.0, 10.0, 2, "c");
        Log(103, 52.5, 12.0, 2, "c");
        Log(102, 53.0, 11.0, 2, "c");
        Log(101, 90.0, 50.0, 3, "C");
        Log(103, 93.0, 52.5, 3, "C");
        Log(102, 95.0, 53.0, 3, "cS");
        Log(101, 128.0, 90.0, 3, "c");
        Log(103, 131.0, 93.0, 3, "cM");
        Log(102, 134.0, 95.0, 4, "c");
        Log(103, 140.0, 131.0, 0, "D");
        Log(kCounterMarkerTx, 145.0, 0, 0, "M");
        SetTimeRemainingText("00:05:00");
    }

    TempDir m_dir;
    CSettingsStore m_store;
    MessageBoxRecorder m_boxes;
    FileChooserRecorder m_choosers;
    CRaceData race;

private:
    static std::vector<std::string *> Texts()
    {
        return {&g_WorkingDir, &g_SaveWebPath, &g_SaveHTMLPath, &g_SaveCSVPath, &g_SaveXMLPath, &g_OrgName};
    }
    struct Saved
    {
        std::uint32_t ticks = g_TicksPerSecond;
        std::uint32_t precision = g_Precision;
        std::uint32_t precisionXml = g_PrecisionXML;
        std::uint32_t xmlTimes = g_WriteXmlTimes;
        std::uint32_t ftpTimes = g_WriteFtpXmlTimes;
        std::uint32_t manualTimes = g_ShowManualTimes;
        std::vector<std::string> texts = [] {
            std::vector<std::string> copies;
            for (std::string *text : Texts())
                copies.push_back(*text);
            return copies;
        }();
    };
    Saved m_saved;
    std::optional<ScopedEnv> m_tz{std::in_place, "TZ", "CET-1CEST,M3.5.0,M10.5.0/3"};
};
