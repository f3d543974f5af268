// The race-data documents as the program built them before it kept the texts of the listed
// crossings: every text made afresh by printf, strtod, localtime and strftime, the crossings
// from a full copy of the log (the session and the racers are taken from the store as the copy
// of the documents takes them, the racers' gaps come from the shared LagText). The documents
// built now must be these, byte for byte.

#include "tests/reports/referenceracedata.h"

#include "engine/options.h"
#include "engine/racerlag.h"
#include "engine/texthelpers.h"
#include "platform/cformat.h"
#include "reports/racedatacopy.h"
#include "reports/sessiontexts.h"
#include "reports/timeremaining.h"
#include "reports/xmldocument.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

// The texts as printf, strtoll, strtod, localtime and strftime made them.
std::string PrintfElapsed(double seconds, unsigned precision)
{
    const int decimals = precision <= 4 ? static_cast<int>(precision) : 3;
    const std::string rounded = FormatC("%.*f", decimals, std::fabs(seconds));
    const auto point = rounded.find('.');
    const long long whole = std::strtoll(rounded.substr(0, point).c_str(), nullptr, 10);
    const long long hours = whole / 3600;
    const int minutes = static_cast<int>((whole % 3600) / 60);
    std::string text = seconds < 0.0 ? "-" : "";
    if (hours > 0)
        text += FormatC("%02lli:", hours);
    if (minutes > 0 || hours > 0)
        text += FormatC("%02i:", minutes);
    text += FormatC("%02lli", whole % 60);
    if (point != std::string::npos)
        text += rounded.substr(point);
    return text;
}

std::string PrintfDecoderClock(double decoderSeconds, double correctionDays)
{
    constexpr std::time_t kEpoch2000 = 946684800;
    const auto instant = kEpoch2000 + static_cast<std::time_t>(std::floor(decoderSeconds));
    struct tm local {};
    localtime_r(&instant, &local);
    const double value = decoderSeconds - 60.0 * static_cast<int>(-local.tm_gmtoff / 60);
    const std::string text = FormatC("%.3f", value);
    const double rounded = ParseDoubleC(text);
    const std::string fraction = text.substr(text.find('.'));
    const double shown = std::floor(rounded) - correctionDays * 86400.0;
    const std::time_t at = kEpoch2000 + static_cast<std::time_t>(std::llround(shown));
    struct tm parts {};
    gmtime_r(&at, &parts);
    return FormatTimeC("%H:%M:%S", parts) + fraction;
}

std::string PrintfSpeed(double trackLength, double lapSeconds)
{
    if (lapSeconds == 0.0)
        return "---";
    return FormatC("%.3f", trackLength / (lapSeconds / 3600.0));
}

constexpr int kNoLapLimitLapsToGo = 9999;

// The misc text up to a '|' that does not stand first; "---" when there is none.
std::string MiscText(const std::string &misc)
{
    if (misc.empty())
        return "---";
    const std::size_t bar = misc.find('|');
    return bar != std::string::npos && bar >= 1 ? misc.substr(0, bar) : misc;
}

// What a document needs of the race data, copied while the mutex is held. The session and the
// racers come from the copy the documents are built from now, whose walk they were taken
// from; the crossings are copied whole from the log, as before.
struct RaceDataSnapshot : RaceDataCopy
{
    RaceDataSnapshot(const CRaceData &race, bool live, bool crossingTimes)
        : RaceDataCopy(race, live, false), trackLength(race.m_trackLength),
          timeCorrection(race.m_timeCorrection)
    {
        withTimes = crossingTimes;
        if (!shown.empty() && crossingTimes)
            CollectCrossings(race);
    }

    // The crossings of each racer shown with a valid crossing, in log order, racer after racer
    // as the list shows them (a racer shown twice has his crossings twice), from one walk
    // through the log.
    void CollectCrossings(const CRaceData &race)
    {
        std::unordered_map<std::int32_t, std::vector<const CrossingRecord *>> crossingsOf;
        for (const RacerRecord &racer : shown) {
            if (racer.m_validCrossings >= 1)
                crossingsOf.emplace(racer.m_txId, std::vector<const CrossingRecord *>());
        }
        for (const CrossingRecord &entry : race.m_crossings) {
            if (entry.m_bPreStart || entry.m_bRestart || entry.m_bDeleted)
                continue;
            const auto found = crossingsOf.find(entry.m_txId);
            if (found != crossingsOf.end())
                found->second.push_back(&entry);
        }
        crossings.reserve(race.m_crossings.size());
        for (const RacerRecord &racer : shown) {
            if (racer.m_validCrossings < 1)
                continue;
            for (const CrossingRecord *crossing : crossingsOf[racer.m_txId])
                crossings.push_back(*crossing);
        }
    }

    const float trackLength;
    const double timeCorrection;
    std::vector<CrossingRecord> crossings; // in the order they are written
};

class RaceDataWriter
{
public:
    RaceDataWriter(std::string &text, RaceDataVersion version, const RaceDataSnapshot &data)
        : m_text(text), m_xml(text), m_data(data), m_live(version == RaceDataVersion::LiveFile),
          m_precision(m_live ? g_PrecisionXML.load() : g_Precision.load())
    {
    }

    void Write()
    {
        // About 45 bytes for each of a racer's ten lines, 25 for each of a crossing's eight.
        m_text.reserve(m_text.size() + 1024 + m_data.shown.size() * 450 + m_data.crossings.size() * 200);
        m_xml.Open("RACEDATA", 0);
        WriteSession();
        if (!m_data.shown.empty()) {
            for (std::size_t i = 0; i < m_data.shown.size(); ++i)
                WriteCar(m_data.shown[i], i + 1, m_data.lastCrossing[i]);
            if (m_data.withTimes) {
                m_xml.Open("TIMING", 1);
                for (const CrossingRecord &crossing : m_data.crossings)
                    WriteCross(crossing);
                m_xml.Close("TIMING", 1);
            }
        }
        m_xml.Close("RACEDATA", 0);
    }

private:
    std::string Time(double seconds) const { return PrintfElapsed(seconds, m_precision); }

    void WriteSession()
    {
        m_xml.Open("SESSION", 1);
        m_xml.Element("INFO", m_data.info, 2);
        m_xml.Element("MODE", m_data.qualify ? "QUALIFY" : "RACE", 2);
        m_xml.Element("FLAG", m_data.flag, 2);
        const auto &last = m_data.lastEntry;
        m_xml.Element("LASTTIME", last && last->m_lap > 1 ? PrintfElapsed(LapSeconds(*last), 3) : std::string(), 2);
        m_xml.Element("LAP", FormatC("%lli", m_data.leader.lap), 2);
        const bool noLapsToGo = m_data.raceLaps == 0 ||
                                (m_live && m_data.leader.lapsToGo == kNoLapLimitLapsToGo);
        m_xml.Element("LAPSTOGO", noLapsToGo ? std::string() : FormatC("%lli", m_data.leader.lapsToGo), 2);
        m_xml.Element("TIMEREMAINING", TimeRemainingText(), 2);
        m_xml.Element("STARTTIME", m_data.startTime, 2);
        m_xml.Close("SESSION", 1);
    }

    void WriteCar(const RacerRecord &racer, std::size_t position, const std::optional<CrossingRecord> &last)
    {
        const bool lapTimed = last && last->m_lap > 1;
        m_xml.Open("CAR", 1);
        m_xml.Element("POSITION", std::to_string(position), 2);
        m_xml.Element("NAME",
                      racer.m_firstName.empty() && racer.m_lastName.empty()
                          ? std::string("N/A")
                          : racer.m_firstName + " " + racer.m_lastName,
                      2);
        m_xml.Element("CARNO", racer.m_carNo.empty() ? FormatC("ID=%i", racer.m_txId) : racer.m_carNo, 2);
        m_xml.Element("LAPS", std::to_string(ShownLaps(racer.m_laps, m_data.countFirst)), 2);
        m_xml.Element("LAG", LagText(m_data.reference, racer, 3, "%lli Laps"), 2);
        std::string lastLap = "---";
        if (!g_ShowManualTimes && last && last->m_bManual)
            lastLap = "MANUAL";
        else if (lapTimed)
            lastLap = Time(LapSeconds(*last));
        m_xml.Element("LASTLAP", lastLap, 2);
        const bool fastShown = (m_live ? lapTimed : last.has_value()) && racer.m_bestLap > 0;
        m_xml.Element("FASTTIME", fastShown ? Time(TicksToSeconds(racer.m_bestLap)) : "---", 2);
        m_xml.Element("MISC", MiscText(racer.m_misc), 2);
        m_xml.Element("TXID", std::to_string(racer.m_txId), 2);
        m_xml.Element("TOTALTIME", lapTimed ? Time(TicksToSeconds(racer.m_totalTime)) : "---", 2);
        m_xml.Close("CAR", 1);
    }

    // The lap number as shown: the crossing's own with count-first-cross, else one less, with
    // "---" for the first crossing, which completes no lap.
    std::string LapNumber(std::uint32_t lap) const
    {
        if (m_data.countFirst)
            return std::to_string(lap);
        return lap < 2 ? std::string("---") : std::to_string(lap - 1);
    }

    std::string LapTime(const CrossingRecord &crossing) const
    {
        if (!m_data.countFirst && crossing.m_lap < 2)
            return "---";
        return Time(LapSeconds(crossing));
    }

    std::string Speed(const CrossingRecord &crossing) const
    {
        if (crossing.m_lap < 2)
            return "---";
        return PrintfSpeed(m_data.trackLength, LapSeconds(crossing));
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
        m_xml.Element("CROSSTIME",
                      PrintfDecoderClock(TicksToSeconds(crossing.m_time), m_data.timeCorrection),
                      3);
        if (m_live)
            m_xml.Element("FLAG", yellow ? "Yellow" : "Green", 3);
        m_xml.Close("CROSS", 2);
    }

    std::string &m_text;
    XmlDocument m_xml;
    const RaceDataSnapshot &m_data;
    const bool m_live;
    const unsigned m_precision;
};

} // namespace

std::string ReferenceRaceDataXml(RaceDataVersion version, CRaceData &race)
{
    const bool live = version == RaceDataVersion::LiveFile;
    const bool withTimes = (live ? g_WriteXmlTimes : g_WriteFtpXmlTimes) != 0;
    std::optional<RaceDataSnapshot> data;
    {
        std::lock_guard lock(race.Mutex());
        data.emplace(race, live, withTimes);
    }
    std::string text;
    RaceDataWriter(text, version, *data).Write();
    return text;
}
