#include "reports/racedataxml.h"

#include "engine/options.h"
#include "engine/texthelpers.h"
#include "platform/cformat.h"
#include "platform/files.h"
#include "reports/crossingtexts.h"
#include "reports/markuptext.h"
#include "reports/racedatacopy.h"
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
constexpr int kNoLapLimitLapsToGo = 9999;
// The document goes to its sink in pieces of about this size.
constexpr std::size_t kPieceSize = 256 * 1024;

// The misc text up to a '|' that does not stand first; "---" when there is none.
std::string MiscText(const std::string &misc)
{
    if (misc.empty())
        return "---";
    const std::size_t bar = misc.find('|');
    return bar != std::string::npos && bar >= 1 ? misc.substr(0, bar) : misc;
}

using Sink = std::function<void(std::string_view)>;

// The document's bytes, handed to the sink a piece at a time.
class PieceWriter
{
public:
    // Room enough for any one element of a crossing written in place.
    static constexpr std::size_t kElementRoom = 2048;

    explicit PieceWriter(const Sink &sink) : m_sink(sink), m_buffer(new char[kPieceSize + kElementRoom]) {}
    ~PieceWriter() { Flush(); }
    PieceWriter(const PieceWriter &) = delete;
    PieceWriter &operator=(const PieceWriter &) = delete;

    void Put(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const std::size_t part = std::min(bytes.size(), kPieceSize - m_used);
            std::memcpy(m_buffer.get() + m_used, bytes.data(), part);
            m_used += part;
            bytes.remove_prefix(part);
            if (m_used >= kPieceSize)
                Flush();
        }
    }
    // Where an element of at most kElementRoom bytes is written in place; Wrote tells its end.
    char *Room() { return m_buffer.get() + m_used; }
    void Wrote(const char *end)
    {
        m_used = static_cast<std::size_t>(end - m_buffer.get());
        if (m_used >= kPieceSize)
            Flush();
    }
    void Flush()
    {
        if (m_used > 0)
            m_sink(std::string_view(m_buffer.get(), m_used));
        m_used = 0;
    }

private:
    const Sink &m_sink;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;
};

template<std::size_t N>
char *Copy(char *to, const char (&text)[N])
{
    std::memcpy(to, text, N - 1);
    return to + N - 1;
}

// A short text copied in two overlapping moves of fixed size, the many short ones without a
// call each.
char *Copy(char *to, std::string_view text)
{
    const std::size_t n = text.size();
    const char *from = text.data();
    if (n >= 8 && n <= 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n < 4) {
        for (std::size_t i = 0; i < n; ++i)
            to[i] = from[i];
    } else {
        std::memcpy(to, from, n);
    }
    return to + n;
}

class RaceDataWriter
{
public:
    RaceDataWriter(const Sink &sink, RaceDataVersion version, const RaceDataCopy &data,
                   const CrossingTextCache *texts)
        : m_sink(sink), m_xml(m_head), m_data(data), m_texts(texts),
          m_live(version == RaceDataVersion::LiveFile),
          m_precision(m_live ? g_PrecisionXML.load() : g_Precision.load())
    {
    }

    // The bytes the document will have at most, for a caller that keeps it whole.
    std::size_t RoomNeeded() const
    {
        constexpr std::size_t kCrossRoom = 150 + 3 * CrossingTextCache::kTextRoom + 24;
        return 4096 + m_data.shown.size() * 600 + (m_texts ? m_data.listed.size() * kCrossRoom : 0);
    }

    void Write()
    {
        m_xml.Open("RACEDATA", 0);
        WriteSession();
        const bool timing = !m_data.shown.empty() && m_data.withTimes && m_texts;
        if (!m_data.shown.empty()) {
            for (std::size_t i = 0; i < m_data.shown.size(); ++i)
                WriteCar(m_data.shown[i], i + 1, m_data.lastCrossing[i]);
            if (timing)
                m_xml.Open("TIMING", 1);
        }
        PieceWriter out(m_sink);
        out.Put(m_head);
        if (timing)
            WriteTiming(out);
        m_head.clear();
        if (timing)
            m_xml.Close("TIMING", 1);
        m_xml.Close("RACEDATA", 0);
        out.Put(m_head);
    }

private:
    std::string Time(double seconds) const { return FormatElapsed(seconds, m_precision); }

    void WriteSession()
    {
        m_xml.Open("SESSION", 1);
        m_xml.Element("INFO", m_data.info, 2);
        m_xml.Element("MODE", m_data.qualify ? "QUALIFY" : "RACE", 2);
        m_xml.Element("FLAG", m_data.flag, 2);
        const auto &last = m_data.lastEntry;
        m_xml.Element("LASTTIME", last && last->m_lap > 1 ? FormatElapsed(LapSeconds(*last), 3) : std::string(), 2);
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
        m_xml.Element("LAG", LagText(m_data.reference, racer, "%lli Laps"), 2);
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

    // The crossings of each racer shown with a valid crossing, in log order, racer after racer
    // as the list shows them (a racer shown twice has his crossings twice).
    void WriteTiming(PieceWriter &out) const
    {
        // The listed crossings of each slot, in log order: a count and a place for each.
        std::vector<std::uint32_t> first(m_data.slots + 1, 0);
        for (const ListedCrossing &crossing : m_data.listed)
            ++first[crossing.racer + 1];
        for (std::uint32_t slot = 0; slot < m_data.slots; ++slot)
            first[slot + 1] += first[slot];
        std::vector<std::uint32_t> order(m_data.listed.size());
        std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
        for (std::uint32_t index = 0; index < m_data.listed.size(); ++index)
            order[next[m_data.listed[index].racer]++] = index;

        for (std::size_t i = 0; i < m_data.shown.size(); ++i) {
            const RacerRecord &racer = m_data.shown[i];
            if (racer.m_validCrossings < 1)
                continue;
            // "\t\t<CROSS>", the racer's "\t\t\t<TXID>" line and the opening of "<LAP>".
            std::string opening = "\t\t<CROSS>\r\n\t\t\t<TXID>";
            AppendXmlText(opening, std::to_string(racer.m_txId));
            opening += "</TXID>\r\n\t\t\t<LAP>";
            const std::uint32_t slot = m_data.slotOfShown[i];
            const std::uint32_t end = first[slot + 1];
            for (std::uint32_t at = first[slot]; at < end; ++at) {
                // A racer's crossings lie far apart in the log: their texts are fetched ahead.
                if (at + kFetchAhead < end) {
                    const std::uint32_t ahead = order[at + kFetchAhead];
                    __builtin_prefetch(&m_data.listed[ahead]);
                    __builtin_prefetch(&(*m_texts)[ahead]);
                }
                const std::uint32_t index = order[at];
                PutCross(out, opening, m_data.listed[index], (*m_texts)[index]);
            }
        }
    }

    static constexpr std::uint32_t kFetchAhead = 32;

    // One CROSS element.
    void PutCross(PieceWriter &out, std::string_view opening, const ListedCrossing &crossing,
                  const CrossingTextCache::Entry &texts) const
    {
        const std::uint8_t flags = crossing.flags;
        const bool counted = flags & ListedCrossing::kCounted;
        const bool caution = flags & ListedCrossing::kCaution;
        const bool manual = flags & ListedCrossing::kManual;
        const bool yellow = caution || (flags & ListedCrossing::kCautionScore);
        const std::uint32_t lap = crossing.lap;

        std::string lapSpill, speedSpill;
        const auto lapTime = [&]() -> std::string_view {
            if (!m_data.countFirst && lap < 2)
                return "---";
            return m_texts->LapTime(texts, lapSpill);
        };
        const auto speed = [&]() -> std::string_view {
            if (lap < 2)
                return "---";
            return m_texts->Speed(texts, speedSpill);
        };

        char digits[16];
        std::string_view lapText = "---";
        const bool numbered = counted || (caution && (flags & ListedCrossing::kMinTimeOk) &&
                                          (flags & ListedCrossing::kMinPowerOk) && lap != 0);
        if (numbered && (m_data.countFirst || lap >= 2)) {
            const std::uint32_t shown = m_data.countFirst ? lap : lap - 1;
            lapText = std::string_view(digits, static_cast<std::size_t>(
                                                   std::to_chars(digits, digits + sizeof digits, shown).ptr - digits));
        }
        std::string_view lapTimeText = "---";
        if (counted)
            lapTimeText = manual ? std::string_view("Manual") : lapTime();
        else if (m_live ? yellow : !manual)
            lapTimeText = lapTime();
        std::string_view speedText = "---";
        if (manual)
            speedText = "Manual";
        else if (counted || (m_live && yellow))
            speedText = speed();
        std::string crossSpill;
        const std::string_view crossTime = m_texts->CrossTime(texts, crossSpill);
        constexpr std::size_t kFixedBytes = 160; // the element's names, lines and lap digits
        if (opening.size() + lapTimeText.size() + speedText.size() + crossTime.size() + kFixedBytes >
            PieceWriter::kElementRoom) {
            // Texts of no real crossing (a lap of days at a tenth of a tick).
            std::string element(opening);
            element.append(lapText).append("</LAP>\r\n\t\t\t<LAPTIME>").append(lapTimeText);
            element.append("</LAPTIME>\r\n\t\t\t<SPEED>").append(speedText);
            element.append("</SPEED>\r\n\t\t\t<CROSSTIME>").append(crossTime);
            out.Put(element);
            out.Put(Closing(yellow));
            return;
        }
        char *to = Copy(out.Room(), opening);
        to = Copy(to, lapText);
        to = Copy(to, "</LAP>\r\n\t\t\t<LAPTIME>");
        to = Copy(to, lapTimeText);
        to = Copy(to, "</LAPTIME>\r\n\t\t\t<SPEED>");
        to = Copy(to, speedText);
        to = Copy(to, "</SPEED>\r\n\t\t\t<CROSSTIME>");
        to = Copy(to, crossTime);
        out.Wrote(Copy(to, Closing(yellow)));
    }

    std::string_view Closing(bool yellow) const
    {
        if (!m_live)
            return "</CROSSTIME>\r\n\t\t</CROSS>\r\n";
        return yellow ? "</CROSSTIME>\r\n\t\t\t<FLAG>Yellow</FLAG>\r\n\t\t</CROSS>\r\n"
                      : "</CROSSTIME>\r\n\t\t\t<FLAG>Green</FLAG>\r\n\t\t</CROSS>\r\n";
    }

    const Sink &m_sink;
    std::string m_head;
    XmlDocument m_xml;
    const RaceDataCopy &m_data;
    const CrossingTextCache *m_texts;
    const bool m_live;
    const unsigned m_precision;
};

std::string LiveFilePath()
{
    return FindFileNoCase(g_SaveWebPath, kLiveFileName);
}

// Copies what the document needs under the race-data mutex, then writes it to the sink.
void WriteRaceData(const Sink &sink, RaceDataVersion version, CRaceData &race,
                   const std::function<void(std::size_t)> &reserve = {})
{
    const bool live = version == RaceDataVersion::LiveFile;
    const bool withTimes = (live ? g_WriteXmlTimes : g_WriteFtpXmlTimes) != 0;
    const unsigned precision = live ? g_PrecisionXML.load() : g_Precision.load();
    std::optional<CrossingTextCache::Use> texts;
    if (withTimes)
        texts.emplace(CrossingTextCache::For(
            CrossingTextOptions::Current(precision, race.m_trackLength.load(), race.m_timeCorrection.load())));
    std::optional<RaceDataCopy> data;
    {
        std::lock_guard lock(race.Mutex());
        data.emplace(race, live, withTimes, texts ? &**texts : nullptr);
    }
    if (texts)
        (*texts)->MakeTexts();
    RaceDataWriter writer(sink, version, *data, texts ? &**texts : nullptr);
    if (reserve)
        reserve(writer.RoomNeeded());
    writer.Write();
}

} // namespace

void AppendRaceDataXml(std::string &text, RaceDataVersion version, CRaceData &race)
{
    WriteRaceData([&text](std::string_view bytes) { text.append(bytes); }, version, race,
                  [&text](std::size_t room) { text.reserve(text.size() + room); });
}

void BuildRaceDataXml(std::string &text, CRaceData &race)
{
    AppendRaceDataXml(text, RaceDataVersion::FeedText, race);
}

int WriteLiveRaceDataTo(const std::string &path, CRaceData &race)
{
    FileReplacement file(path);
    WriteRaceData([&file](std::string_view bytes) { file.Write(bytes); }, RaceDataVersion::LiveFile, race);
    return file.Commit();
}

bool WriteLiveRaceData(CRaceData &race)
{
    if (!race.m_bExportXML || g_SaveWebPath.empty())
        return false;
    return WriteLiveRaceDataTo(LiveFilePath(), race) == 0;
}
