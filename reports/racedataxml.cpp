/*
 * Turns a snapshot of the race into one XML document, appended to a string or written to a file
 * that then replaces the old one. Both ways meet in WriteRaceData, which holds the race mutex only
 * to size the copy's room, when crossing times are wanted, and to copy; the formatting comes
 * after. RaceDataWriter makes the text around the crossings while it is constructed and
 * RaceDataTiming what stands between, so the order is head, section, tail. The version decides the
 * few rules in which the live file and the feed differ.
 */
#include "reports/racedataxml.h"

#include "engine/options.h"
#include "engine/racerlag.h"
#include "engine/texthelpers.h"
#include "platform/cformat.h"
#include "platform/fileerrors.h"
#include "platform/files.h"
#include "reports/crossingtexts.h"
#include "reports/markuptext.h"
#include "reports/racedatacopy.h"
#include "reports/racedatatiming.h"
#include "reports/sessiontexts.h"
#include "reports/timeremaining.h"
#include "reports/xmldocument.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr const char *kLiveFileName = "racedata.xml";
// A leader's laps to go of this value leave LAPSTOGO empty in the live file; the feed writes the
// number as it is.
constexpr int kNoLapLimitLapsToGo = 9999;
// Crossings that may be logged between the two holds of a document.
constexpr std::size_t kRoomToGrow = 4096;

// The misc text up to a '|' that does not stand first; "---" when there is none.
std::string MiscText(const std::string &misc)
{
    if (misc.empty())
        return "---";
    const std::size_t bar = misc.find('|');
    // Only the first bar counts: "A|B|C" gives "A", while "|B|C" has it at 0 and is kept whole, so
    // the result is never empty.
    return bar != std::string::npos && bar >= 1 ? misc.substr(0, bar) : misc;
}

// The document of a copy but its TIMING section: the session and the racers, and the lines
// around the section.
class RaceDataWriter
{
public:
    // All the formatting is done here, and the writer keeps references to the copy and the
    // options, so both must outlive it.
    RaceDataWriter(RaceDataVersion version, const RaceDataCopy &data, const RaceDataOptions &options,
                   bool withTimingSection)
        : m_xml(m_head), m_data(data), m_options(options), m_live(version == RaceDataVersion::LiveFile)
    {
        m_xml.Open("RACEDATA", 0);
        WriteSession();
        // The two lists run side by side: entry i of lastCrossing belongs to racer i of shown, and
        // the position written is his place there, counted from 1.
        for (std::size_t i = 0; i < m_data.shown.size(); ++i)
            WriteCar(m_data.shown[i], i + 1, m_data.lastCrossing[i]);
        if (withTimingSection)
            m_xml.Open("TIMING", 1);
        // The lines so far move to m_text and leave m_head empty. m_xml still writes to m_head, so
        // the closing lines below gather there alone as the tail; closing TIMING before the swap
        // would put the crossings outside their element.
        m_text.swap(m_head);
        if (withTimingSection)
            m_xml.Close("TIMING", 1);
        m_xml.Close("RACEDATA", 0);
    }

    // What comes before the TIMING section, and after it.
    const std::string &Head() const { return m_text; }
    // After the swap in the constructor m_head holds the closing lines.
    const std::string &Tail() const { return m_head; }

private:
    // Ticks at the tick rate the document was handed.
    double Seconds(std::int64_t ticks) const
    {
        // The division is made in double to keep the fraction: at 65536 ticks per second, 98304
        // ticks are 1.5 seconds.
        return static_cast<double>(ticks) / m_options.ticksPerSecond;
    }
    double LapSeconds(const CrossingRecord &crossing) const
    {
        return Seconds(crossing.m_time - crossing.m_prevTime);
    }
    std::string Time(std::int64_t ticks) const
    {
        return FormatElapsed(Seconds(ticks), m_options.precision);
    }

    void WriteSession()
    {
        m_xml.Open("SESSION", 1);
        m_xml.Element("INFO", m_data.info, 2);
        m_xml.Element("MODE", m_data.qualify ? "QUALIFY" : "RACE", 2);
        m_xml.Element("FLAG", m_data.flag, 2);
        const auto &last = m_data.lastEntry;
        // A crossing with lap number 1 ends no timed lap, so the element stays empty, as it does
        // with no crossing at all. The three decimals are fixed here, whatever the precision
        // option says.
        m_xml.Element("LASTTIME", last && last->m_lap > 1 ? FormatElapsed(LapSeconds(*last), 3) : std::string(), 2);
        m_xml.Element("LAP", FormatC("%lli", m_data.leader.lap), 2);
        // A race set to 0 laps has nothing to count down in either version; the second test
        // applies to the live file alone.
        const bool noLapsToGo = m_data.raceLaps == 0 ||
                                (m_live && m_data.leader.lapsToGo == kNoLapLimitLapsToGo);
        m_xml.Element("LAPSTOGO", noLapsToGo ? std::string() : FormatC("%lli", m_data.leader.lapsToGo), 2);
        m_xml.Element("TIMEREMAINING", m_options.timeRemaining, 2);
        m_xml.Element("STARTTIME", m_data.startTime, 2);
        m_xml.Close("SESSION", 1);
    }

    void WriteCar(const RacerRecord &racer, std::size_t position, const std::optional<CrossingRecord> &last)
    {
        // Shared by the last lap, the total time and, in the live file, the fastest time: without
        // a crossing beyond lap 1 they show "---".
        const bool lapTimed = last && last->m_lap > 1;
        m_xml.Open("CAR", 1);
        m_xml.Element("POSITION", std::to_string(position), 2);
        // "N/A" needs both names empty. With only one set the joining space remains, so a lone
        // last name is written with a space before it.
        m_xml.Element("NAME",
                      racer.m_firstName.empty() && racer.m_lastName.empty()
                          ? std::string("N/A")
                          : racer.m_firstName + " " + racer.m_lastName,
                      2);
        m_xml.Element("CARNO", racer.m_carNo.empty() ? FormatC("ID=%i", racer.m_txId) : racer.m_carNo, 2);
        m_xml.Element("LAPS", std::to_string(ShownLaps(racer.m_laps, m_data.countFirst)), 2);
        m_xml.Element("LAG", LagText(m_data.reference, racer, 3, "%lli Laps", m_options.ticksPerSecond), 2);
        std::string lastLap = "---";
        // The manual mark is tested first and so wins even on lap 1. With manual times shown, a
        // manual crossing is treated like any other and gives its time.
        if (!m_options.showManualTimes && last && last->m_bManual)
            lastLap = "MANUAL";
        else if (lapTimed)
            lastLap = FormatElapsed(LapSeconds(*last), m_options.precision);
        m_xml.Element("LASTLAP", lastLap, 2);
        // The feed is content with any last crossing where the live file wants a timed lap: a
        // racer on lap 1 with a best lap above 0 gets his time in the feed and "---" in the live
        // file.
        const bool fastShown = (m_live ? lapTimed : last.has_value()) && racer.m_bestLap > 0;
        m_xml.Element("FASTTIME", fastShown ? Time(racer.m_bestLap) : "---", 2);
        m_xml.Element("MISC", MiscText(racer.m_misc), 2);
        m_xml.Element("TXID", std::to_string(racer.m_txId), 2);
        m_xml.Element("TOTALTIME", lapTimed ? Time(racer.m_totalTime) : "---", 2);
        m_xml.Close("CAR", 1);
    }

    std::string m_head; // where the document's lines go: the head, then the tail
    std::string m_text;
    XmlDocument m_xml;
    const RaceDataCopy &m_data;
    const RaceDataOptions &m_options;
    const bool m_live;
};

// Copies what the document needs under the race-data mutex, then writes it: whole onto the
// text given, or to the file in windows.
int WriteRaceData(RaceDataVersion version, CRaceData &race, const RaceDataOptions &options, std::string *text,
                  FileReplacement *file)
{
    const bool live = version == RaceDataVersion::LiveFile;
    const bool withTimes = options.crossingTimes;
    // Declared before the section, which keeps a reference to the cache, so that the cache's use
    // ends after it.
    std::optional<CrossingTextCache::Use> texts;
    // With crossing times the copy's room is made before the mutex is held for the copy: the
    // reader waits for the copying alone, not for the memory it goes into.
    ListingRoom room;
    if (withTimes) {
        std::size_t logged = 0;
        float trackLength = 0.0f;
        double timeCorrection = 0.0;
        {
            std::lock_guard lock(race.Mutex());
            logged = race.m_crossings.size();
            trackLength = race.m_trackLength;
            timeCorrection = race.m_timeCorrection;
        }
        texts.emplace(CrossingTextCache::For(CrossingTextOptions::Current(
            options.precision, options.ticksPerSecond, trackLength, timeCorrection, live)));
        // Crossings can be logged between this hold and the next, so the room exceeds the count:
        // 10000 logged ask for 14096.
        room = (*texts)->TakeRoom(logged + kRoomToGrow);
    }
    // An optional, so that the copy can be constructed inside the hold and still live after the
    // mutex is released.
    std::optional<RaceDataCopy> data;
    {
        std::lock_guard lock(race.Mutex());
        data.emplace(race, live, withTimes, std::move(room));
    }
    const bool timing = data->withTimes;
    const RaceDataWriter writer(version, *data, options, timing);
    std::optional<RaceDataTiming> section;
    // The order matters: the section measures its elements when constructed, so the crossings must
    // have been given to the cache and their texts made by then.
    if (timing) {
        data->GiveListedCrossings(**texts);
        (*texts)->MakeTexts();
        section.emplace(*data, **texts, live);
    }
    if (text) {
        // The text may already hold something, so its size is counted in: 100 bytes there and 900
        // to come reserve 1000 at once, sparing repeated growth while the pieces are appended.
        text->reserve(text->size() + writer.Head().size() + (section ? section->Size() : 0) +
                      writer.Tail().size());
        text->append(writer.Head());
        if (section)
            section->WriteTo([text](std::string_view bytes) { text->append(bytes); });
        text->append(writer.Tail());
        return 0;
    }
    file->Write(writer.Head());
    if (section)
        section->WriteTo([file](std::string_view bytes) { file->Write(bytes); });
    return file->Write(writer.Tail());
}

} // namespace

RaceDataOptions RaceDataOptions::Current(RaceDataVersion version)
{
    const bool live = version == RaceDataVersion::LiveFile;
    RaceDataOptions options;
    // Each version has its own precision and its own switch for crossing times; the settings after
    // these are common to both.
    options.precision = live ? g_PrecisionXML.load() : g_Precision.load();
    options.crossingTimes = (live ? g_WriteXmlTimes.load() : g_WriteFtpXmlTimes.load()) != 0;
    options.showManualTimes = g_ShowManualTimes != 0;
    options.ticksPerSecond = g_TicksPerSecond.load();
    options.timeRemaining = TimeRemainingText();
    return options;
}

LiveRaceDataOptions LiveRaceDataOptions::Current(const CRaceData &race)
{
    LiveRaceDataOptions options;
    options.on = race.m_bExportXML != 0;
    options.folder = g_SaveWebPath;
    options.document = RaceDataOptions::Current(RaceDataVersion::LiveFile);
    return options;
}

void AppendRaceDataXml(std::string &text, RaceDataVersion version, CRaceData &race,
                       const RaceDataOptions &options)
{
    // With a text given the file is never touched, so null will do, and the result is 0 on that
    // path.
    WriteRaceData(version, race, options, &text, nullptr);
}

void AppendRaceDataXml(std::string &text, RaceDataVersion version, CRaceData &race)
{
    AppendRaceDataXml(text, version, race, RaceDataOptions::Current(version));
}

void BuildRaceDataXml(std::string &text, CRaceData &race)
{
    AppendRaceDataXml(text, RaceDataVersion::FeedText, race);
}

int WriteLiveRaceDataTo(const std::string &path, CRaceData &race, const RaceDataOptions &options)
{
    FileReplacement file(path);
    WriteRaceData(RaceDataVersion::LiveFile, race, options, nullptr, &file);
    // The outcome reported is that of the commit, made once the tail has been handed over.
    return file.Commit();
}

bool WriteLiveRaceData(CRaceData &race, const LiveRaceDataOptions &options, FailureNotice *notice)
{
    // False here means nothing was tried, and the notice is left alone; a caller cannot tell this
    // from a failed write by the result.
    if (!options.on || options.folder.empty())
        return false;
    const std::string path = FindFileNoCase(options.folder, kLiveFileName);
    const int error = WriteLiveRaceDataTo(path, race, options.document);
    // Success is reported too, not just failure: it is what lets the notice speak again at the
    // next failure.
    if (notice && error == 0)
        notice->Succeeded();
    else if (notice)
        notice->Failed("Live Race Data - " + FileErrorText(error) + "\n\"" + path +
                       "\" could not be written: the web pages show the race data written last "
                       "until it can be.");
    return error == 0;
}

bool WriteLiveRaceData(CRaceData &race, FailureNotice *notice)
{
    return WriteLiveRaceData(race, LiveRaceDataOptions::Current(race), notice);
}
