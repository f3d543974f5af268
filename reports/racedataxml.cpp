#include "reports/racedataxml.h"

#include "engine/options.h"
#include "engine/texthelpers.h"
#include "platform/cformat.h"
#include "platform/files.h"
#include "reports/sessiontexts.h"
#include "reports/timeremaining.h"
#include "reports/xmldocument.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

constexpr const char *kLiveFileName = "racedata.xml";
constexpr int kNoLapLimitLapsToGo = 9999;

// The crossing's time of day: the decoder's clock in local time, less the computer's clock
// correction, to the thousandth.
std::string CrossTimeText(const CrossingRecord &crossing, const CRaceData &race)
{
    return FormatDecoderClock(TicksToSeconds(crossing.m_time), 3, true, race.m_timeCorrection,
                              "%H:%M:%S");
}

std::string FlagText(const CRaceData &race)
{
    if (!race.m_bTiming)
        return "Stop";
    if (race.m_bFinish)
        return "Checkered";
    if (race.m_bCaution || race.m_bCautionScore)
        return "Yellow";
    if (race.m_bRedFlag)
        return "Red";
    if (race.m_bPreStart)
        return "Pre-Start";
    if (race.m_bWhiteShown)
        return "White";
    return "Green";
}

struct LeaderLap
{
    long long lap = 0;
    long long lapsToGo = 0;
};

LeaderLap LeaderLapOf(const CRaceData &race)
{
    const long long raceLaps = race.m_raceLaps;
    if (race.m_racers.IsEmpty() || race.m_bPreStart)
        return {0, raceLaps};
    const long long laps = race.m_racers[0].m_laps;
    if (race.m_bCountFirstCross)
        return {laps, raceLaps >= laps ? raceLaps - laps : 0};
    if (laps == 0)
        return {0, raceLaps};
    return {laps - 1, laps <= raceLaps ? raceLaps - (laps - 1) : 0};
}

// The misc text up to a '|' that does not stand first; "---" when there is none.
std::string MiscText(const std::string &misc)
{
    if (misc.empty())
        return "---";
    const std::size_t bar = misc.find('|');
    return bar != std::string::npos && bar >= 1 ? misc.substr(0, bar) : misc;
}

class RaceDataWriter
{
public:
    RaceDataWriter(std::string &text, RaceDataVersion version, const CRaceData &race)
        : m_xml(text), m_race(race), m_live(version == RaceDataVersion::LiveFile),
          m_precision(m_live ? g_PrecisionXML.load() : g_Precision.load()),
          m_withTimes((m_live ? g_WriteXmlTimes : g_WriteFtpXmlTimes) != 0),
          m_countFirst(race.m_bCountFirstCross != 0)
    {
    }

    void Write()
    {
        m_xml.Open("RACEDATA", 0);
        WriteSession();
        if (!m_race.m_displayList.IsEmpty()) {
            FindLastCrossings();
            const RacerRecord &reference =
                m_live || m_race.m_racers.IsEmpty() ? m_race.m_displayList[0] : m_race.m_racers[0];
            std::size_t index = 0;
            for (const RacerRecord &racer : m_race.m_displayList)
                WriteCar(racer, ++index, reference);
            if (m_withTimes)
                WriteTiming();
        }
        m_xml.Close("RACEDATA", 0);
    }

private:
    std::string Time(double seconds) const { return FormatElapsed(seconds, m_precision); }

    void WriteSession()
    {
        m_xml.Open("SESSION", 1);
        std::string info = m_race.m_strClass;
        if (m_race.m_bSortByMisc && !m_race.m_bTiming)
            info += " - Sorted by Misc";
        m_xml.Element("INFO", info, 2);
        m_xml.Element("MODE", m_race.m_bQualify ? "QUALIFY" : "RACE", 2);
        m_xml.Element("FLAG", FlagText(m_race), 2);
        const CrossingArray &log = m_race.m_crossings;
        m_xml.Element("LASTTIME",
                      !log.empty() && log.back().m_lap > 1 ? FormatElapsed(LapSeconds(log.back()), 3)
                                                           : std::string(),
                      2);
        const LeaderLap leader = LeaderLapOf(m_race);
        m_xml.Element("LAP", FormatC("%lli", leader.lap), 2);
        const bool noLapsToGo = m_race.m_raceLaps == 0 ||
                                (m_live && leader.lapsToGo == kNoLapLimitLapsToGo);
        m_xml.Element("LAPSTOGO", noLapsToGo ? std::string() : FormatC("%lli", leader.lapsToGo), 2);
        m_xml.Element("TIMEREMAINING", TimeRemainingText(), 2);
        m_xml.Element("STARTTIME", RaceDateText(m_race, "%H:%M:%S").value_or("N\\A"), 2);
        m_xml.Close("SESSION", 1);
    }

    // One walk back through the log finds the last crossing of every racer shown.
    void FindLastCrossings()
    {
        for (const RacerRecord &racer : m_race.m_displayList)
            m_lastCrossing.emplace(racer.m_txId, nullptr);
        std::size_t missing = m_lastCrossing.size();
        const CrossingArray &log = m_race.m_crossings;
        for (auto entry = log.rbegin(); entry != log.rend() && missing > 0; ++entry) {
            if (!m_live && !entry->m_bCounted)
                continue;
            const auto found = m_lastCrossing.find(entry->m_txId);
            if (found != m_lastCrossing.end() && !found->second) {
                found->second = &*entry;
                --missing;
            }
        }
    }

    void WriteCar(const RacerRecord &racer, std::size_t position, const RacerRecord &reference)
    {
        const CrossingRecord *last = m_lastCrossing[racer.m_txId];
        const bool lapTimed = last && last->m_lap > 1;
        m_xml.Open("CAR", 1);
        m_xml.Element("POSITION", std::to_string(position), 2);
        m_xml.Element("NAME",
                      racer.m_firstName.empty() && racer.m_lastName.empty()
                          ? std::string("N/A")
                          : racer.m_firstName + " " + racer.m_lastName,
                      2);
        m_xml.Element("CARNO", racer.m_carNo.empty() ? FormatC("ID=%i", racer.m_txId) : racer.m_carNo, 2);
        m_xml.Element("LAPS", std::to_string(ShownLaps(racer.m_laps, m_countFirst)), 2);
        m_xml.Element("LAG",
                      racer.m_laps == reference.m_laps
                          ? FormatElapsed(TicksToSeconds(reference.m_totalTime - racer.m_totalTime), 3)
                          : FormatC("%lli Laps", static_cast<long long>(racer.m_laps) -
                                                     static_cast<long long>(reference.m_laps)),
                      2);
        std::string lastLap = "---";
        if (!g_ShowManualTimes && last && last->m_bManual)
            lastLap = "MANUAL";
        else if (lapTimed)
            lastLap = Time(LapSeconds(*last));
        m_xml.Element("LASTLAP", lastLap, 2);
        const bool fastShown = (m_live ? lapTimed : last != nullptr) && racer.m_bestLap > 0;
        m_xml.Element("FASTTIME", fastShown ? Time(TicksToSeconds(racer.m_bestLap)) : "---", 2);
        m_xml.Element("MISC", MiscText(racer.m_misc), 2);
        m_xml.Element("TXID", std::to_string(racer.m_txId), 2);
        m_xml.Element("TOTALTIME", lapTimed ? Time(TicksToSeconds(racer.m_totalTime)) : "---", 2);
        m_xml.Close("CAR", 1);
    }

    void WriteTiming()
    {
        // The crossings of each racer shown, in log order, from one walk through the log.
        std::unordered_map<std::int32_t, std::vector<const CrossingRecord *>> crossingsOf;
        for (const RacerRecord &racer : m_race.m_displayList) {
            if (racer.m_validCrossings >= 1)
                crossingsOf.emplace(racer.m_txId, std::vector<const CrossingRecord *>());
        }
        for (const CrossingRecord &entry : m_race.m_crossings) {
            if (entry.m_bPreStart || entry.m_bRestart || entry.m_bDeleted)
                continue;
            const auto found = crossingsOf.find(entry.m_txId);
            if (found != crossingsOf.end())
                found->second.push_back(&entry);
        }

        m_xml.Open("TIMING", 1);
        for (const RacerRecord &racer : m_race.m_displayList) {
            if (racer.m_validCrossings < 1)
                continue;
            // A racer shown twice has his crossings written twice, as the list gives him.
            for (const CrossingRecord *crossing : crossingsOf[racer.m_txId])
                WriteCross(*crossing);
        }
        m_xml.Close("TIMING", 1);
    }

    // The lap number as shown: the crossing's own with count-first-cross, else one less, with
    // "---" for the first crossing, which completes no lap.
    std::string LapNumber(std::uint32_t lap) const
    {
        if (m_countFirst)
            return std::to_string(lap);
        return lap < 2 ? std::string("---") : std::to_string(lap - 1);
    }

    std::string LapTime(const CrossingRecord &crossing) const
    {
        if (!m_countFirst && crossing.m_lap < 2)
            return "---";
        return Time(LapSeconds(crossing));
    }

    std::string Speed(const CrossingRecord &crossing) const
    {
        if (crossing.m_lap < 2)
            return "---";
        return SpeedText(m_race.m_trackLength, LapSeconds(crossing));
    }

    void WriteCross(const CrossingRecord &crossing)
    {
        const bool yellow = crossing.m_bCaution || crossing.m_bCautionScore;
        std::string lap, lapTime, speed;
        if (crossing.m_bCounted) {
            lap = LapNumber(crossing.m_lap);
            lapTime = crossing.m_bManual ? std::string("Manual") : LapTime(crossing);
            speed = crossing.m_bManual ? std::string("Manual") : Speed(crossing);
        } else {
            const bool cautionLap = crossing.m_bCaution && crossing.m_bMinTimeOk &&
                                    crossing.m_bMinPowerOk && crossing.m_lap != 0;
            lap = cautionLap ? LapNumber(crossing.m_lap) : "---";
            if (m_live)
                lapTime = yellow ? LapTime(crossing) : "---";
            else
                lapTime = crossing.m_bManual ? std::string("---") : LapTime(crossing);
            if (crossing.m_bManual)
                speed = "Manual";
            else
                speed = m_live && yellow ? Speed(crossing) : "---";
        }
        m_xml.Open("CROSS", 2);
        m_xml.Element("TXID", std::to_string(crossing.m_txId), 3);
        m_xml.Element("LAP", lap, 3);
        m_xml.Element("LAPTIME", lapTime, 3);
        m_xml.Element("SPEED", speed, 3);
        m_xml.Element("CROSSTIME", CrossTimeText(crossing, m_race), 3);
        if (m_live)
            m_xml.Element("FLAG", yellow ? "Yellow" : "Green", 3);
        m_xml.Close("CROSS", 2);
    }

    XmlDocument m_xml;
    const CRaceData &m_race;
    const bool m_live;
    const unsigned m_precision;
    const bool m_withTimes;
    const bool m_countFirst;
    std::unordered_map<std::int32_t, const CrossingRecord *> m_lastCrossing;
};

std::string LiveFilePath()
{
    return FindFileNoCase(g_SaveWebPath, kLiveFileName);
}

} // namespace

void AppendRaceDataXml(std::string &text, RaceDataVersion version, CRaceData &race)
{
    std::lock_guard lock(race.Mutex());
    RaceDataWriter(text, version, race).Write();
}

void BuildRaceDataXml(std::string &text, CRaceData &race)
{
    AppendRaceDataXml(text, RaceDataVersion::FeedText, race);
}

int WriteLiveRaceDataTo(const std::string &path, CRaceData &race)
{
    std::string text;
    AppendRaceDataXml(text, RaceDataVersion::LiveFile, race);
    return ReplaceFile(path, text);
}

bool WriteLiveRaceData(CRaceData &race)
{
    if (!race.m_bExportXML || g_SaveWebPath.empty())
        return false;
    return WriteLiveRaceDataTo(LiveFilePath(), race) == 0;
}
