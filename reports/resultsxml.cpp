#include "reports/resultsxml.h"

#include "engine/options.h"
#include "engine/racerlag.h"
#include "engine/texthelpers.h"
#include "platform/files.h"
#include "reports/exportfile.h"
#include "reports/exportfolders.h"
#include "reports/sessiontexts.h"
#include "reports/xmldocument.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

class ResultsXmlWriter
{
public:
    ResultsXmlWriter(std::string &text, const CRaceData &race, const RacerList &racers, bool qualify)
        : m_xml(text), m_race(race), m_racers(racers), m_qualify(qualify),
          m_countFirst(race.m_bCountFirstCross != 0)
    {
    }

    void Write()
    {
        m_xml.Open("RACEDATA", 0);
        WriteSession();
        CollectCountedCrossings();
        if (!m_racers.IsEmpty()) {
            const RacerRecord &leader = m_racers[0];
            std::size_t index = 0;
            for (const RacerRecord &racer : m_racers) {
                ++index;
                if (racer.m_validCrossings >= 1)
                    WriteCar(racer, index, leader);
            }
        }
        WriteTiming();
        m_xml.Close("RACEDATA", 0);
    }

private:
    void WriteSession()
    {
        m_xml.Open("SESSION", 1);
        m_xml.Element("ORGANIZATION", g_OrgName, 2);
        m_xml.Element("CLASS", m_race.m_strClass, 2);
        m_xml.Element("HEAT", "Heat 1", 2);
        m_xml.Element("DATE", RaceDateText(m_race, "%m/%d/%y").value_or("N\\A"), 2);
        m_xml.Element("TIME", RaceDateText(m_race, "%I:%M%p").value_or("N\\A"), 2);
        m_xml.Element("MODE", m_qualify ? "QUALIFY" : "RACE", 2);
        m_xml.Close("SESSION", 1);
    }

    // The counted crossings of every listed racer in log order, from one walk through the log;
    // the last of them is the racer's last crossing.
    void CollectCountedCrossings()
    {
        for (const RacerRecord &racer : m_racers)
            m_counted.emplace(racer.m_txId, std::vector<const CrossingRecord *>());
        for (const CrossingRecord &entry : m_race.m_crossings) {
            if (!entry.m_bCounted)
                continue;
            const auto found = m_counted.find(entry.m_txId);
            if (found != m_counted.end())
                found->second.push_back(&entry);
        }
    }

    void WriteCar(const RacerRecord &racer, std::size_t position, const RacerRecord &leader)
    {
        const std::vector<const CrossingRecord *> &counted = m_counted[racer.m_txId];
        const CrossingRecord *last = counted.empty() ? nullptr : counted.back();
        TxAssignment assignment;
        const bool assigned = m_race.FindAssignment(racer.m_txId, assignment) != 0;
        const std::uint32_t shownLaps = ShownLaps(racer.m_laps, m_countFirst);

        m_xml.Open("CAR", 1);
        m_xml.Element("POSITION", std::to_string(position), 2);
        m_xml.Element("FIRSTNAME", assigned ? assignment.m_firstName : racer.m_firstName, 2);
        m_xml.Element("LASTNAME", assigned ? assignment.m_lastName : racer.m_lastName, 2);
        m_xml.Element("CARNO", assigned ? assignment.m_carNo : std::string(), 2);
        m_xml.Element("TXID", std::to_string(racer.m_txId), 2);
        m_xml.Element("LAPS", std::to_string(shownLaps), 2);
        m_xml.Element("LAG", LagText(leader, racer, 3, "%lli Laps"), 2);
        m_xml.Element("LASTLAP",
                      last && last->m_lap > 1 ? FormatElapsed(LapSeconds(*last), g_Precision) : "---", 2);
        m_xml.Element("FASTTIME", LapOrNone(last, racer.m_bestLap), 2);
        m_xml.Element("SLOWTIME", LapOrNone(last, racer.m_slowestLap), 2);
        // An average over no laps has no value.
        m_xml.Element("AVGTIME",
                      shownLaps > 0 ? FormatElapsed(TicksToSeconds(racer.m_elapsedSum) / shownLaps, 3)
                                    : "---",
                      2);
        m_xml.Element("MISC", racer.m_misc, 2);
        m_xml.Close("CAR", 1);
    }

    // A lap time of the racer, "---" when he has no counted crossing or the time is not set.
    static std::string LapOrNone(const CrossingRecord *last, std::int64_t lapTicks)
    {
        return last && lapTicks > 0 ? FormatElapsed(TicksToSeconds(lapTicks), 3) : "---";
    }

    void WriteTiming()
    {
        m_xml.Open("TIMING", 1);
        for (const RacerRecord &racer : m_racers) {
            if (racer.m_validCrossings < 1)
                continue;
            for (const CrossingRecord *crossing : m_counted[racer.m_txId]) {
                if (crossing->m_lap < 2 || crossing->m_bPreStart || crossing->m_bCaution ||
                    crossing->m_bRestart || crossing->m_bDeleted)
                    continue;
                WriteCross(racer, *crossing);
            }
        }
        m_xml.Close("TIMING", 1);
    }

    void WriteCross(const RacerRecord &racer, const CrossingRecord &crossing)
    {
        const bool manual = crossing.m_bManual != 0;
        m_xml.Open("CROSS", 2);
        m_xml.Element("TXID", std::to_string(racer.m_txId), 3);
        m_xml.Element("LAP", std::to_string(m_countFirst ? crossing.m_lap : crossing.m_lap - 1), 3);
        m_xml.Element("LAPTIME", manual ? std::string("Manual") : FormatElapsed(LapSeconds(crossing), 3), 3);
        m_xml.Element("SPEED", manual ? std::string("Manual") : SpeedText(m_race.m_trackLength, LapSeconds(crossing)), 3);
        m_xml.Close("CROSS", 2);
    }

    XmlDocument m_xml;
    const CRaceData &m_race;
    const RacerList &m_racers;
    const bool m_qualify;
    const bool m_countFirst;
    std::unordered_map<std::int32_t, std::vector<const CrossingRecord *>> m_counted;
};

// "Session <results title>", "Session XXXX" without one; " - Sorted" when sorted by misc.
std::string OfferedXmlName(const std::string &resultsTitle, bool sortedByMisc)
{
    std::string name = "Session " + (resultsTitle.empty() ? std::string("XXXX") : resultsTitle);
    if (sortedByMisc)
        name += " - Sorted";
    return name;
}

} // namespace

std::string BuildResultsXml(const CRaceData &race, bool officialList, bool qualify)
{
    std::string text;
    ResultsXmlWriter(text, race, officialList ? race.m_officialList : race.m_racers, qualify).Write();
    return text;
}

bool ExportXmlFile(bool officialList, const std::string &path, bool qualify,
                   const std::string &resultsTitle, CRaceData &race)
{
    MakeFolder(FindFileNoCase(g_WorkingDir, "UploadXML"));
    // A file of that name in another letter case is the one replaced.
    std::string target = path.empty() ? path : ResolvePathNoCase(path);
    if (target.empty()) {
        const auto chosen =
            ChooseExportFile(ExportFamily::Xml, OfferedXmlName(resultsTitle, race.m_bSortByMisc));
        if (!chosen)
            return false;
        target = *chosen;
    }
    std::string text;
    {
        std::lock_guard lock(race.Mutex());
        text = BuildResultsXml(race, officialList, qualify);
    }
    return WriteExportFile(target, text, "ExportXML - ");
}
