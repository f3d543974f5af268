/*
 * Builds the lines of the RMonitor feed as strings and sends nothing itself. Each record builder
 * with text arguments runs them through Field, which cleans them into local holder strings, and
 * passes the pointers to FormatC; numbers go in as they are. The helpers ahead of the builders
 * turn laps, ticks and flags into values, and no builder calls them. Nothing is kept between
 * calls; the option globals are read anew each time.
 */
#include "links/rmonitorrecords.h"

#include "engine/options.h"
#include "engine/racedata.h"
#include "engine/texthelpers.h"
#include "platform/cformat.h"

namespace {

constexpr std::size_t kRunTextLength = 40;

// The plain ASCII letter of each Latin-1 letter from 0xC0 on ("\xFC" is "u"); '?' for the
// signs among them that are no letter with a mark.
constexpr char kPlainLetters[] = "AAAAAAACEEEEIIIIDNOOOOO?OUUUUY?saaaaaaaceeeeiiiidnooooo?ouuuuy?y";
// One letter for each byte from 0xC0 to 0xFF plus the closing NUL, so the index byte - 0xC0, at
// most 63, stays inside the table.
static_assert(sizeof kPlainLetters == 64 + 1);

// The pointer returned belongs to the holder and is good only until that string changes or dies,
// so each field of one FormatC call needs a holder of its own.
const char *Field(const std::string &text, std::string &holder)
{
    holder = RMonitorText(text);
    return holder.c_str();
}

} // namespace

std::string RMonitorText(const std::string &text)
{
    std::string field = text;
    for (char &c : field) {
        // Where char is signed, "\xFC" would be negative and pass for a control character.
        const auto byte = static_cast<unsigned char>(c);
        // 0xA0, the Latin-1 no-break space, has to be caught here, before the last test turns it
        // into "?". Each byte gives exactly one byte, so the length stays; the UTF-8 pair C3 BC
        // comes out as "A?".
        if (byte < 0x20 || byte == 0x7F || byte == 0xA0 || c == ',')
            c = ' ';
        else if (c == '"')
            c = '\'';
        else if (byte >= 0xC0)
            c = kPlainLetters[byte - 0xC0];
        else if (byte >= 0x80)
            c = '?';
    }
    return field;
}

std::string RMonitorRegistration(std::int32_t txId, const std::string &carNo)
{
    if (g_RMonRegField == 1)
        return FormatC("%u", static_cast<unsigned>(txId));
    return carNo;
}

std::uint32_t RMonitorShownLaps(std::uint32_t laps, bool countFirstCross)
{
    if (countFirstCross)
        return laps;
    // The count is unsigned: 0 - 1 would wrap to 4294967295.
    return laps > 0 ? laps - 1 : 0;
}

std::string RMonitorTime(double seconds)
{
    return FormatElapsedHms(seconds, g_PrecisionRMon);
}

std::string RMonitorTicksTime(std::int64_t ticks)
{
    return RMonitorTime(static_cast<double>(ticks) / g_TicksPerSecond);
}

std::string RMonitorStatusText(const CRaceData &race)
{
    const bool nonStandard = g_RMonNonStandard != 0;
    // The order of the tests is the priority: stopped timing hides every flag, and a caution
    // together with a red flag gives "Yellow". Shorter words are padded to six characters.
    if (!race.m_bTiming)
        return nonStandard ? "Stop  " : "      ";
    if (race.m_bCaution || race.m_bCautionScore)
        return "Yellow";
    if (race.m_bRedFlag)
        return "Red   ";
    if (race.m_bFinish)
        return "Finish";
    if (race.m_bPreStart)
        return nonStandard ? "PStart" : "      ";
    if (race.m_bWhiteShown && race.m_bLastLap)
        return nonStandard ? "White " : "Green ";
    return "Green ";
}

std::string RMonitorCompetitorRecord(const std::string &registration, const std::string &carNo,
                                     std::int32_t txId, const std::string &firstName,
                                     const std::string &lastName, const std::string &nationality,
                                     int classNo)
{
    std::string a, b, c, d, e;
    return FormatC("$A,\"%s\",\"%s\",%i,\"%s\",\"%s\",\"%s\",%i", Field(registration, a),
                   Field(carNo, b), txId, Field(firstName, c), Field(lastName, d),
                   Field(nationality, e), classNo);
}

std::string RMonitorCompRecord(const std::string &registration, const std::string &carNo,
                               const std::string &firstName, const std::string &lastName,
                               const std::string &nationality, const std::string &misc)
{
    std::string a, b, c, d, e, f;
    return FormatC("$COMP,\"%s\",\"%s\",1,\"%s\",\"%s\",\"%s\",\"%s\"", Field(registration, a),
                   Field(carNo, b), Field(firstName, c), Field(lastName, d),
                   Field(nationality, e), misc.empty() ? "     " : Field(misc, f));
}

std::string RMonitorRunRecord(int runNo, const std::string &runText, bool practice)
{
    std::string holder;
    // The cut comes before "Race " is added, so the quoted text can reach 45 characters. Cleaning
    // keeps the length, so it makes no difference that it follows the cut.
    const char *text = Field(runText.substr(0, kRunTextLength), holder);
    return practice ? FormatC("$B,%i,\"%s\"", runNo, text)
                    : FormatC("$B,%i,\"Race %s\"", runNo, text);
}

std::string RMonitorClassRecord(int classNo, const std::string &className)
{
    std::string holder;
    return FormatC("$C,%i,\"%s\"", classNo, Field(className, holder));
}

std::string RMonitorSettingRecord(const std::string &name, const std::string &value)
{
    std::string a, b;
    return FormatC("$E,\"%s\",\"%s\"", Field(name, a), Field(value, b));
}

std::string RMonitorHeartbeatRecord(int lapsToGo, const std::string &timeToGo,
                                    const std::string &timeOfDay, const std::string &raceTime,
                                    const std::string &flagText)
{
    std::string a, b, c, d;
    // %6s pads a shorter flag text with blanks on its left and leaves a longer one whole.
    return FormatC("$F,%i,\"%s\",\"%s\",\"%s\",\"%6s\"", lapsToGo, Field(timeToGo, a),
                   Field(timeOfDay, b), Field(raceTime, c), Field(flagText, d));
}

std::string RMonitorRaceRecord(int position, const std::string &registration, int laps,
                               const std::string &totalTime)
{
    std::string a, b;
    return FormatC("$G,%i,\"%s\",%i,\"%s\"", position, Field(registration, a), laps,
                   Field(totalTime, b));
}

std::string RMonitorQualRecord(int place, const std::string &registration, int bestLapNo,
                               const std::string &bestLapTime)
{
    std::string a, b;
    return FormatC("$H,%i,\"%s\",%i,\"%s\"", place, Field(registration, a), bestLapNo,
                   Field(bestLapTime, b));
}

std::string RMonitorInitRecord(const std::tm &localTime)
{
    // Both temporary strings live until FormatC has returned, which keeps their c_str() pointers
    // valid.
    return FormatC("$I,\"%s\",\"%s\"", FormatTimeC("%H:%M:%S", localTime).c_str(),
                   FormatTimeC("%d %b %y", localTime).c_str());
}

std::string RMonitorPassingRecord(const std::string &registration, const std::string &lapTime,
                                  const std::string &totalTime)
{
    std::string a, b, c;
    return FormatC("$J,\"%s\",\"%s\",\"%s\"", Field(registration, a), Field(lapTime, b),
                   Field(totalTime, c));
}

std::string RMonitorTcpLine(const std::string &line)
{
    if (line.size() <= kRMonitorTcpLineLimit)
        return line;
    // A line of 300 bytes goes out as its first 256 and CR LF, 258 in all.
    return line.substr(0, kRMonitorTcpLineLimit - 2) + "\r\n";
}

bool IsRMonitorHeartbeat(const std::string &line)
{
    return line.rfind("$F,", 0) == 0;
}
