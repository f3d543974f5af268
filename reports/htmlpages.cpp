#include "reports/htmlpages.h"

#include "engine/texthelpers.h"
#include "platform/cformat.h"
#include "reports/exportfile.h"
#include "reports/exportnames.h"
#include "reports/linesinplace.h"
#include "reports/markuptext.h"
#include "reports/sessiontexts.h"


namespace {

constexpr const char *kTableStart = "<table width=\"50%\" border=\"1\">\n";

std::string Cell(const std::string &text)
{
    return "<td>" + text + "</td>\n";
}

std::string Time3(double seconds)
{
    return FormatElapsed(seconds, 3);
}

// A best lap of none shows as no time.
std::string BestLapCell(const RacerRecord &racer)
{
    return Cell(racer.m_bestLap > 0 ? Time3(TicksToSeconds(racer.m_bestLap)) : "---");
}

std::string DateLines(const CRaceData &race)
{
    const auto date = RaceDateText(race, "%m/%d/%y");
    const auto time = RaceDateText(race, "%I:%M%p");
    if (!date)
        return "Date: N\\A<BR>Time: N\\A<BR>";
    return "Date: " + *date + "<BR>\nTime: " + *time + "<BR>\n";
}

// The operator's notes, his lines joined by "<BR>", then "<BR><BR>".
std::string NotesLine(const CRaceData &race)
{
    std::string notes;
    const std::string &text = race.m_strHtmlNotes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\r\n") == 0) {
            notes += "<BR>";
            ++i;
        } else {
            notes += text[i];
        }
    }
    return notes + "<BR><BR>";
}

std::string PageStart(const std::string &title)
{
    return "<html>\n<head>\n<title>" + title +
           "</title>\n"
           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\n"
           "</head>\n"
           "<body bgcolor=\"#FFFFFF\" text=\"#000000\">\n"
           "<p>\n";
}

std::string ClassLine(const CRaceData &race)
{
    return "Class: " + HtmlText(ClassOrPlaceholder(race.m_strClass)) + "<BR>\n";
}

// The tables are closed before the page ends.
constexpr const char kPageEnd[] = "</table>\n</p></body></html>";
// The same in a lap-times page's bytes.
constexpr const char kLapPageEnd[] = "</table>\r\n</p></body></html>";
// The bytes of a lap's row at most, Y-Score aside: 53 of markup, row and lap numbers of up to
// six digits and a time with hours. A page's room short of its rows would be made again twice
// as large and the page copied into it.
constexpr std::size_t kLapRowBytes = 78;

std::string Heading(const CRaceData &race, HtmlResultsKind kind)
{
    std::string heading = race.m_bQualify ? "QUALIFY Results" : "RACE Results";
    if (kind != HtmlResultsKind::Place && race.m_bSortByMisc)
        heading += " - Sorted by Misc";
    return "<b>" + heading + "</b><BR>\n";
}

std::string HeaderRow(const CRaceData &race, HtmlResultsKind kind)
{
    std::string row = "<tr>\n<td><b>Pos</b></td>\n<td><b>No.</b></td>\n<td><b>Name</b></td>\n";
    if (race.m_bQualify)
        row += "<td><b>Fast Time</b></td>\n";
    if (kind != HtmlResultsKind::Place)
        row += "<td><b>Misc</b></td>\n";
    return row + "</tr>\n";
}

// Pos, No. and Name as the session names the racer (his list's texts, or those corrected for
// the session); "ID=" and "N/A" for a racer nobody has named.
std::string RacerCells(const CRaceData &race, const RacerRecord &racer, int position)
{
    std::string cells = FormatC("<td>%i</td>\n", position);
    const RacerRecord &named = NamedRacer(race, racer);
    if (IsNamed(named))
        return cells + Cell(HtmlText(named.m_carNo)) +
               Cell(HtmlText(named.m_firstName + " " + named.m_lastName));
    return cells + FormatC("<td>ID=%i</td>\n", racer.m_txId) + Cell("N/A");
}

// Pos, a link to the racer's lap-times page, and the racer's names (the record the session
// names him by).
std::string LinkedCells(const RacerRecord &racer, int position, const std::string &baseName)
{
    std::string cells = FormatC("<td>%i</td>\n", position);
    const std::string link = HtmlLink(HtmlLapTimesPageName(baseName, racer));
    if (racer.m_carNo.empty())
        return cells + FormatC("<td><a href=\"%s\">ID=%i</a></td>\n", link.c_str(), racer.m_txId) +
               Cell("N/A");
    return cells + "<td><a href=\"" + link + "\">" + HtmlText(racer.m_carNo) + "</a></td>\n" +
           Cell(HtmlText(racer.m_firstName + " " + racer.m_lastName));
}

template<typename Racers>
std::string PlaceRows(const CRaceData &race, const Racers &racers)
{
    std::string rows;
    int position = 0;
    for (const RacerRecord &racer : racers) {
        ++position;
        if (racer.m_validCrossings < 1)
            continue;
        rows += "<tr>\n" + RacerCells(race, racer, position);
        if (race.m_bQualify)
            rows += BestLapCell(racer);
        rows += "</tr>\n";
    }
    return rows;
}

std::string OfficialRows(const CRaceData &race, HtmlResultsKind kind, const std::string &baseName)
{
    std::string rows;
    int position = 0;
    for (const RacerRecord &racer : race.m_officialList) {
        if (racer.m_validCrossings < 1)
            continue;
        ++position;
        rows += "<tr>\n";
        rows += kind == HtmlResultsKind::FullSession
                    ? LinkedCells(NamedRacer(race, racer), position, baseName)
                    : RacerCells(race, racer, position);
        if (race.m_bQualify)
            rows += BestLapCell(racer);
        rows += "<td> " + HtmlText(NamedRacer(race, racer).m_misc) + "</td>\n</tr>\n";
    }
    return rows;
}

std::string ElapsedFromGreen(const CRaceData &race)
{
    // No finish time yet: the session has not ended, so there is no such time.
    if (race.m_finishTime == 0.0)
        return "---";
    return Time3(race.m_finishTime - race.m_startTime);
}

// A lap-times page up to its rows: the session, the racer, the heading of the table.
std::string LapTimesPageStart(const CRaceData &race, const RacerRecord &racer)
{
    std::string page = PageStart("Laptimes-" + HtmlText(racer.m_carNo));
    page += ClassLine(race);
    page += DateLines(race);
    page += NotesLine(race);
    page += "<b>LAPTIMES - No: " + HtmlText(racer.m_carNo) + " - " +
            HtmlText(racer.m_firstName + " " + racer.m_lastName) + "</b><BR>\n";
    page += kTableStart;
    page += "<tr>\n<td><b>Index</b></td>\n<td><b>Lap</b></td>\n<td><b>Laptime</b></td>\n</tr>\n";
    return page;
}

// The row of a lap the page lists, numbered as given, made at out (LinesInPlace's room); its end.
char *WriteLapRow(char *out, bool countFirstCross, const ListedLaps::Lap &lap, int index)
{
    out = WriteText(out, "<tr>\r\n<td><b>");
    out = WriteNumber(out, static_cast<unsigned>(index));
    if (lap.cautionScore)
        out = WriteText(out, " - Y-Score");
    out = WriteText(out, "</b></td>\r\n<td>");
    out = WriteNumber(out, countFirstCross ? lap.lap : lap.lap - 1);
    out = WriteText(out, "</td>\r\n<td>");
    out = WriteElapsed(out, lap.seconds, 3);
    return WriteText(out, "</td>\r\n</tr>\r\n");
}

} // namespace

std::string HtmlLapTimesPageName(const std::string &baseName, const RacerRecord &racer)
{
    if (racer.m_carNo.empty())
        return FormatC("%s-ID-%i.htm", baseName.c_str(), racer.m_txId);
    return FormatC("%s-%s-%i.htm", baseName.c_str(), FileNamePart(racer.m_carNo).c_str(),
                   racer.m_txId);
}

std::string BuildHtmlResultsPage(const CRaceData &race, HtmlResultsKind kind,
                                 const std::string &baseName)
{
    std::string page = PageStart(race.m_bQualify ? "Qualify" : "Place");
    page += ClassLine(race);
    page += "Total Elapsed: " + Time3(race.m_elapsed) + "<BR>\n";
    page += "Elapsed from Green: " + ElapsedFromGreen(race) + "<BR>\n";
    page += DateLines(race);
    page += NotesLine(race);
    page += Heading(race, kind);
    page += kTableStart;
    page += HeaderRow(race, kind);
    if (kind != HtmlResultsKind::Place)
        page += OfficialRows(race, kind, baseName);
    else if (race.m_bQualify)
        page += PlaceRows(race, race.m_sortedRacers);
    else
        page += PlaceRows(race, race.m_racers);
    return page + kPageEnd;
}

std::string BuildHtmlLapTimesPage(const CRaceData &race, const RacerRecord &racer, bool counterRows)
{
    std::string page = TextModeBytes(LapTimesPageStart(race, racer));
    {
        LinesInPlace rows(page, (racer.m_laps + 1) * kLapRowBytes);
        int index = 0;
        std::size_t position = 0;
        for (const CrossingRecord &crossing : race.m_crossings) {
            ++position;
            if (crossing.m_txId == kCounterMarkerTx && counterRows) {
                char *out = WriteText(rows.Room(), "<tr>\r\n<td><b>");
                out = WriteNumber(out, static_cast<unsigned>(++index));
                rows.Took(WriteText(out, "</b></td>\r\n<td>Lap+1</td>\r\n<td>---</td>\r\n</tr>\r\n"));
            } else if (crossing.m_txId == racer.m_txId && IsListedLap(crossing)) {
                rows.Took(WriteLapRow(rows.Room(), race.m_bCountFirstCross != 0,
                                      ListedLaps::LapOf(crossing, position), ++index));
            }
        }
    }
    return page + kLapPageEnd;
}

HtmlLapTimesPages::HtmlLapTimesPages(const CRaceData &race, const std::vector<const RacerRecord *> &racers)
    : m_laps(race, racers), m_countFirstCross(race.m_bCountFirstCross != 0)
{
    m_starts.reserve(racers.size());
    for (const RacerRecord *racer : racers)
        m_starts.push_back(TextModeBytes(LapTimesPageStart(race, *racer)));
}

void HtmlLapTimesPages::Build(std::size_t racer, std::string &page) const
{
    const std::span<const ListedLaps::Lap> laps = m_laps.Of(racer);
    page = m_starts[racer];
    {
        LinesInPlace rows(page, laps.size() * kLapRowBytes + sizeof kLapPageEnd);
        int index = 0;
        for (const ListedLaps::Lap &lap : laps)
            rows.Took(WriteLapRow(rows.Room(), m_countFirstCross, lap, ++index));
    }
    page += kLapPageEnd;
}
