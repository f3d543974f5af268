/*
 * Keeps one table of the program's options and moves their values between the settings store and
 * the variables that the running program reads. A read takes the stored value, brings a number
 * into its row's range, and hands the result to the row's apply function when a mirror is to be
 * set. A change runs the other way: text is parsed, stored and only then applied, while the
 * ApplyOption functions leave out the store. The table's order is also the order of loading, and
 * the print image switch depends on a path loaded before it.
 */
#include "ui/core/optiontable.h"

#include "engine/options.h"
#include "engine/protectedsettings.h"
#include "engine/racedata.h"
#include "engine/settingsstore.h"
#include "engine/texthelpers.h"
#include "links/decoderlink.h"
#include "links/signwriter.h"
#include "platform/cformat.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// As the upper bound of a row, this lets any 32-bit number through InRange unchanged.
constexpr std::uint32_t kAnyNumber = UINT32_MAX;

// Mirrors of the race data store.
template <std::atomic<std::uint8_t> CRaceData::*Member>
void RaceFlag(const OptionValue &value)
{
    // Any nonzero number is mirrored as 1, while the store keeps the number as it is: a stored 5
    // stays 5 there.
    TheRaceData().*Member = value.number != 0 ? 1 : 0;
}

// The member is a template argument, so each instantiation is an ordinary function whose address
// fits OptionRow::apply, with no captured state.
template <std::atomic<std::uint32_t> CRaceData::*Member>
void RaceNumber(const OptionValue &value)
{
    TheRaceData().*Member = value.number;
}

// Process-wide values.
template <std::atomic<std::uint32_t> *Mirror>
void Number(const OptionValue &value)
{
    *Mirror = value.number;
}

template <std::atomic<std::uint32_t> *Mirror>
void Flag(const OptionValue &value)
{
    *Mirror = value.number != 0 ? 1 : 0;
}

template <std::string *Mirror>
void Text(const OptionValue &value)
{
    *Mirror = value.text;
}

// Only the mirror gets the 0 for text that is not numeric; the stored text is not corrected.
double Decimal(const std::string &text)
{
    return IsNumericText(text) ? ParseDoubleC(text) : 0.0;
}

// The type and the tick rate must change together: code that places manual crossings takes
// g_TicksPerSecond as one second of m_time.
void ApplyDecoderType(const OptionValue &value)
{
    TheDecoderLink().m_decoderType = static_cast<int>(value.number);
    g_TicksPerSecond = TicksPerSecondFor(value.number);
}

// The setting is in dB; the store keeps half-dB steps in a byte.
void ApplyMinPower(const OptionValue &value)
{
    // 10 dB becomes 20 half steps and 127 dB becomes 254. 128 would shift to 256 and end as 0 in
    // the byte, which is why the row's range stops at kMostPower.
    TheRaceData().m_minPower = static_cast<std::uint8_t>((value.number & 0xFF) << 1);
}

void ApplyTrackLength(const OptionValue &value)
{
    TheRaceData().m_defaultTrackLength = static_cast<float>(Decimal(value.text));
}

void ApplyTimeCorrection(const OptionValue &value)
{
    TheRaceData().m_timeCorrection = Decimal(value.text);
}

// The ZARN header extension: none, or the six bytes of the unit's MAC address.
constexpr std::uint32_t kMacHeaderLength = 6;

// The row is of type Either, so a value from the store arrives as 0 or kMacHeaderLength. Testing
// against zero gives the same two lengths for any other number.
void ApplyUseMac(const OptionValue &value)
{
    TheDecoderLink().m_headerExtLen = value.number != 0 ? static_cast<int>(kMacHeaderLength) : 0;
}

void ApplyDisplayMode(const OptionValue &value)
{
    TheSignWriter().m_displayMode = static_cast<int>(value.number);
}

void ApplySignType(const OptionValue &value)
{
    TheSignWriter().SetSignType(static_cast<int>(value.number));
}

void ApplySignPositions(const OptionValue &value)
{
    TheSignWriter().m_positions = value.number;
}

// LoadOptions recognises the PrintImage row by the address of this function. Another row using it
// would also be made to depend on the picture file.
void ApplyPrintImage(const OptionValue &value)
{
    TheRaceData().m_bPrintImage = value.number != 0 ? 1 : 0;
}

// stat follows symbolic links, so a link to a picture counts as a file; a directory or a path that
// cannot be examined does not.
bool IsRegularFile(const std::string &path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Without a range given, any number is accepted. Rows built here are loaded at start unless
// wrapped in Later.
constexpr OptionRow Num(const char *key, std::uint32_t defaultNumber, void (*apply)(const OptionValue &),
                        std::uint32_t low = 0, std::uint32_t high = kAnyNumber,
                        const char *section = "Miscl")
{
    return {section, key, OptionType::Number, defaultNumber, "", low, high, apply, true};
}

// The range is left open on purpose of the type: reducing to 0 or 1 is the work of the apply
// function, not of InRange.
constexpr OptionRow Flg(const char *key, std::uint32_t defaultNumber, void (*apply)(const OptionValue &),
                        const char *section = "Miscl")
{
    return {section, key, OptionType::Flag, defaultNumber, "", 0, kAnyNumber, apply, true};
}

constexpr OptionRow Txt(const char *key, void (*apply)(const OptionValue &))
{
    return {"Miscl", key, OptionType::Text, 0, "", 0, kAnyNumber, apply, true};
}

// The default is the text "0" rather than an empty one, so a missing key still yields a numeric
// text.
constexpr OptionRow Dec(const char *key, void (*apply)(const OptionValue &))
{
    return {"Miscl", key, OptionType::Decimal, 0, "0", 0, kAnyNumber, apply, true};
}

// An option its user reads where it needs it, not at start.
constexpr OptionRow Later(OptionRow row)
{
    // The row is a by-value copy, so only the flag differs from what the wrapped builder returned.
    row.loadedAtStart = false;
    return row;
}

// With no apply function there is no mirror, so the value is had only by reading the store, as
// OptionText does.
constexpr OptionRow LaterText(const char *section, const char *key, const char *defaultText)
{
    return {section, key, OptionType::Text, 0, defaultText, 0, kAnyNumber, nullptr, false};
}

// A stored precision of 9 is read as 4, and ReadOption writes the 4 back.
constexpr std::uint32_t kLastPrecision = 4;
constexpr std::uint32_t kLastDecoderType = 4;
// Half-dB steps in a byte: 127 dB is the most it holds.
constexpr std::uint32_t kMostPower = 127;
// The feed's timer runs every this many seconds: never a busy loop, never past what a timer in
// milliseconds holds.
constexpr std::uint32_t kMostFeedSeconds = INT_MAX / 1000;

// PrintImagePath has to stay ahead of PrintImage, because LoadOptions checks that path when it
// reaches the switch. Keys such as Port and EnableServer occur in several sections, so a row is
// identified by section and key together; of two rows with the same pair only the first would be
// found.
const OptionRow kOptions[] = {
    Num("DecoderType", 1, ApplyDecoderType, 0, kLastDecoderType),
    Num("DemoMode", 0, Number<&g_DemoMode>),
    Num("BackupInterval", 1, RaceNumber<&CRaceData::m_backupIntervalSec>),
    Num("MinTime", 0, RaceNumber<&CRaceData::m_minLapSeconds>),
    Num("MinPower", 0, ApplyMinPower, 0, kMostPower),
    Num("MinHits", 0, RaceNumber<&CRaceData::m_minHits>),
    Dec("TrackLength", ApplyTrackLength),
    Flg("Metric", 0, RaceFlag<&CRaceData::m_bMetric>),
    Flg("CountCaution", 0, RaceFlag<&CRaceData::m_bCautionScore>),
    Flg("CountRestart", 0, RaceFlag<&CRaceData::m_bCountRestart>),
    Flg("RaceToYellow", 0,
        [](const OptionValue &value) { TheRaceData().m_raceToYellow = value.number != 0 ? 1 : 0; }),
    Flg("AutoCaution", 0, RaceFlag<&CRaceData::m_bAutoCaution>),
    Flg("UpdateScoreboardScoredCaution", 0, RaceFlag<&CRaceData::m_bUpdateScoreboardScoredCaution>),
    Flg("AutoDeleteRestart", 1, RaceFlag<&CRaceData::m_bAutoDeleteRestart>),
    Flg("UseRaceResultsForLineup", 0, RaceFlag<&CRaceData::m_bUseRaceResultsForLineup>),
    Flg("CountFirstCross", 0, RaceFlag<&CRaceData::m_bCountFirstCross>),
    Flg("CountFirstCrossOnGreen", 0, RaceFlag<&CRaceData::m_bCountFirstCrossOnGreen>),
    Flg("AutoFinish", 0, RaceFlag<&CRaceData::m_bAutoFinish>),
    Flg("LastLap", 0, RaceFlag<&CRaceData::m_bLastLap>),
    Flg("2ToGo", 0, RaceFlag<&CRaceData::m_b2ToGo>),
    Txt("OpenPath", Text<&g_OpenPath>),
    Txt("SavePath", Text<&g_SavePath>),
    Txt("AddRacesPath", Text<&g_AddRacesPath>),
    Txt("SaveHTMLPath", Text<&g_SaveHTMLPath>),
    Txt("SaveCSVPath", Text<&g_SaveCSVPath>),
    Flg("ExportXML", 0, RaceFlag<&CRaceData::m_bExportXML>),
    Txt("SaveWebPath", Text<&g_SaveWebPath>),
    Txt("PrintImagePath", Text<&g_PrintImagePath>),
    Flg("PrintImage", 0, ApplyPrintImage),
    Txt("DorvoDBPath", Text<&g_BackOfficeDbPath>),
    Txt("OrgName", Text<&g_OrgName>),
    Flg("UseDB", 0, Flag<&g_UseBackOfficeDb>),
    Num("Sound", 0, Number<&g_Sound>),
    Num("Precision", 3, Number<&g_Precision>, 0, kLastPrecision),
    Num("PrecisionXML", 3, Number<&g_PrecisionXML>, 0, kLastPrecision),
    Num("PrecisionRMon", 3, Number<&g_PrecisionRMon>, 0, kLastPrecision),
    Num("PrecisionCrossTime", 0, Number<&g_PrecisionCrossTime>, 0, kLastPrecision),
    Num("DisplayMode", 0, ApplyDisplayMode),
    Num("CountUpTimer", 0, Number<&g_CountUpTimer>),
    Num("SendDakSP", 0, Number<&g_SendDakSP>),
    Num("ShowLeadingZeros", 0, Number<&g_ShowLeadingZeros>),
    Num("ShowManualTimes", 0, Number<&g_ShowManualTimes>),
    Num("EnableFtp", 0, Number<&g_EnableFtp>),
    Txt("FtpXmlServer", Text<&g_FtpXmlServer>),
    Txt("FtpXmlServerIP", Text<&g_FtpXmlServerIP>),
    Txt("FtpXmlUsername", Text<&g_FtpXmlUsername>),
    {"Miscl", "FtpXmlPassword", OptionType::Password, 0, "", 0, kAnyNumber, Text<&g_FtpXmlPassword>,
     true},
    Txt("FtpXmlPath", Text<&g_FtpXmlPath>),
    Num("FtpXmlUpdateInterval", 5, Number<&g_FtpXmlUpdateInterval>, 1, kMostFeedSeconds),
    Num("TimeCountdown", 0, Number<&g_TimeCountdown>),
    {"Miscl", "UseMac", OptionType::Either, 0, "", 0, kMacHeaderLength, ApplyUseMac, true},
    Num("WriteXmlTimes", 0, Number<&g_WriteXmlTimes>),
    Num("WriteFtpXmlTimes", 0, Number<&g_WriteFtpXmlTimes>),
    Num("RMonNonStandard", 0, Number<&g_RMonNonStandard>, 0, kAnyNumber, "RMonitor"),
    Num("FreezePlaceScoredCaution", 0, Number<&g_FreezePlaceScoredCaution>),
    Num("ShowCautionTimeSpeed", 0, Number<&g_ShowCautionTimeSpeed>),
    Num("PrintWysiwyg1", 0, Number<&g_PrintWysiwyg1>),
    Num("ShowTOD", 0, Number<&g_ShowTOD>),
    Num("GMTTime", 0, Number<&g_GMTTime>),
    Num("ShowTODDate", 0, Number<&g_ShowTODDate>),
    Dec("TimeCorrection", ApplyTimeCorrection),
    // Loaded at start after the others, so that a new store lists the others in their order.
    Txt("SaveXMLPath", Text<&g_SaveXMLPath>),
    {"Miscl", "MakerWebAddress", OptionType::Text, 0, "www.corvanel.com", 0, kAnyNumber,
     Text<&g_MakerWebAddress>, true},

    // Read by their pages and links where they are used.
    Later(Num("EnableServer", 0, nullptr, 0, kAnyNumber, "Network")),
    Later(Num("Port", 6000, nullptr, 0, kAnyNumber, "Network")),
    Later(Num("EnableServer", 0, nullptr, 0, kAnyNumber, "RMonitor")),
    Later(Num("Port", 50000, nullptr, 0, kAnyNumber, "RMonitor")),
    Later(Num("Comm Port", 0, nullptr, 0, kAnyNumber, "RMonitor")),
    Later(Num("EnableSerial", 0, nullptr, 0, kAnyNumber, "RMonitor")),
    Later(Num("RMonRegField", 1, Number<&g_RMonRegField>, 0, kAnyNumber, "RMonitor")),
    Later(Num("Comm Port", 0, nullptr, 0, kAnyNumber, "PELLORIX")),
    Later(Num("EnableSerial", 0, nullptr, 0, kAnyNumber, "PELLORIX")),
    Later(Num("ComPort", 1, nullptr)),
    Later(Num("ZARNCommType", 0, nullptr)),
    // Written by the Setup page's hidden key; the page shows the T radios by the decoder type.
    Later(Num("ReceiverTypeOn", 0, nullptr)),
    Later(Num("IPPort", 0, nullptr, 0, kAnyNumber, "ZARN")),
    LaterText("ZARN", "IPAddress", ""),
    Later(Num("SignPort", 0, nullptr)),
    // A count past what a board can show is taken as the most the Setup page offers.
    Later(Num("NSignPos", 5, ApplySignPositions, 0, CSignWriter::kMostPositions)),
    Later(Num("SignOn", 0, nullptr)),
    Later(Num("SignType", 0, ApplySignType)),
    Later(Num("Brightness", 1, nullptr)),
    Later(Num("WndTop", 0, nullptr)),
    Later(Num("WndLeft", 0, nullptr)),
    Later(Num("WndBottom", 0, nullptr)),
    Later(Num("WndRight", 0, nullptr)),
    Later(Num("Maximized", 0, nullptr)),
    Later(Flg("LapCountdown", 0, Flag<&g_LapCountdown>)),
    Later(Flg("HideFiltered", 0, Flag<&g_HideFiltered>)),
    Later(Flg("HideDeleted", 0, Flag<&g_HideDeleted>)),
    LaterText("Miscl", "SplitterLocation", "0"),
    Later(Num("AssignAutoRefresh", 1, nullptr)),
    LaterText("Miscl", "UploadServer", ""),
    LaterText("Miscl", "UploadServerIP", ""),
    LaterText("Miscl", "UploadUsername", ""),
    {"Miscl", "UploadPassword", OptionType::Password, 0, "", 0, kAnyNumber, nullptr, false},
    Later(Num("PrintLapChart", 0, nullptr)),
    Later(Num("PrintRaceOrder", 0, nullptr)),
    // Stored at each print from the ALL button, never loaded: every run starts at 0.
    Later(Flg("PrintWysiwyg2", 0, Flag<&g_PrintWysiwyg2>)),
    Later(Flg("ShowDNS", 0, Flag<&g_ShowDns>, "TRaceResultsGrid")),
};

// The result is a number the row's users can hold. std::clamp needs low to be no greater than
// high, so a new row must keep its bounds in that order. An FtpXmlUpdateInterval of 0 becomes 1.
std::uint32_t InRange(const OptionRow &row, std::uint32_t number)
{
    // For UseMac, with ends 0 and 6, a 0 stays 0 while 1, 6 and 200 all become 6; clamping would
    // have let 1 through.
    if (row.type == OptionType::Either)
        return number == row.low ? row.low : row.high;
    return std::clamp(number, row.low, row.high);
}

// Both fields are filled whatever the type, and the apply function picks the one it uses.
OptionValue DefaultValue(const OptionRow &row)
{
    OptionValue value;
    value.number = row.defaultNumber;
    value.text = row.defaultText;
    return value;
}

// The value an operator's text gives the option, brought into range; false when a number
// option is given no number.
bool ValueFromText(const OptionRow &row, const std::string &text, OptionValue &value,
                   std::string *error)
{
    // Texts, decimals and passwords are taken as they are, so a Decimal option can be given text
    // that is not a number; its mirror then reads 0.
    if (!IsNumberOption(row)) {
        value.text = text;
        return true;
    }
    char *end = nullptr;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    // An empty text needs its own test, since strtoll stops at once on the terminator and it would
    // look fully parsed. "12a" fails because end stops at the "a".
    if (text.empty() || end == nullptr || *end != '\0') {
        if (error)
            *error = "not a number: " + text;
        return false;
    }
    // The clamp is done in 64 bits before the narrowing cast: -3 becomes 0 instead of wrapping to
    // 4294967293, and 5000000000 becomes 4294967295. Only then is the row's own range applied.
    value.number =
        InRange(row, static_cast<std::uint32_t>(std::clamp<long long>(number, 0, kAnyNumber)));
    return true;
}

// What the loader stores for the option now, the value its mirror takes.
bool StoreValue(const OptionRow &row, const OptionValue &value)
{
    // The plain writers report success as 0 and the protected one as true; both are turned into
    // true for success here. Passwords must keep their own branch, or they would be written as
    // plain text.
    switch (row.type) {
    case OptionType::Number:
    case OptionType::Flag:
    case OptionType::Either:
        return WriteSettingDword(kSettingsRoot, row.section, row.key, value.number) == 0;
    case OptionType::Text:
    case OptionType::Decimal:
        return WriteSettingString(kSettingsRoot, row.section, row.key, value.text) == 0;
    case OptionType::Password:
        return WriteProtectedSetting(row.section, row.key, value.text);
    }
    // Reached only with a type that is none of the enumerators.
    return false;
}

// Rows without a mirror pass through here harmlessly, so callers need not test for a null
// function.
void Apply(const OptionRow &row, const OptionValue &value)
{
    if (row.apply)
        row.apply(value);
}

} // namespace

// The grouping has to agree with the switches in StoreValue and ReadOption: a new numeric type
// must be added in all three places.
bool IsNumberOption(const OptionRow &row)
{
    return row.type == OptionType::Number || row.type == OptionType::Flag ||
           row.type == OptionType::Either;
}

// A linear search with exact, case-sensitive comparison. The pointer refers to the static table
// and stays valid while the program runs.
const OptionRow *FindOption(std::string_view section, std::string_view key)
{
    for (const OptionRow &row : kOptions)
        if (section == row.section && key == row.key)
            return &row;
    return nullptr;
}

// "ShowDNS" finds its row in TRaceResultsGrid, the only section that has it. "Port" gives null, as
// both Network and RMonitor have one.
const OptionRow *FindOption(std::string_view key)
{
    if (const OptionRow *row = FindOption("Miscl", key))
        return row;
    const OptionRow *found = nullptr;
    for (const OptionRow &row : kOptions) {
        if (key != row.key)
            continue;
        // A second match makes the key ambiguous, so the search ends rather than choosing by table
        // order.
        if (found)
            return nullptr;
        found = &row;
    }
    return found;
}

// A read can also write: a number outside its range is replaced in the store. The caller gets the
// corrected number whether or not that write succeeds.
OptionValue ReadOption(const OptionRow &row)
{
    OptionValue value;
    switch (row.type) {
    case OptionType::Number:
    case OptionType::Flag:
    case OptionType::Either: {
        const std::uint32_t stored =
            ReadSettingDword(kSettingsRoot, row.section, row.key, row.defaultNumber);
        value.number = InRange(row, stored);
        // Comparing first spares the store a write on each ordinary read.
        if (value.number != stored)
            WriteSettingDword(kSettingsRoot, row.section, row.key, value.number);
        break;
    }
    case OptionType::Text:
    case OptionType::Decimal:
        value.text = ReadSettingString(kSettingsRoot, row.section, row.key, row.defaultText);
        break;
    case OptionType::Password:
        value.text = ReadProtectedSetting(row.section, row.key);
        break;
    }
    return value;
}

// An unknown option gives 0, which looks the same as a stored 0. A text option gives 0 too, since
// ReadOption fills only its text.
std::uint32_t OptionNumber(std::string_view section, std::string_view key)
{
    const OptionRow *row = FindOption(section, key);
    return row ? ReadOption(*row).number : 0;
}

// The text stays empty for a number option as well as for an unknown one.
std::string OptionText(std::string_view section, std::string_view key)
{
    const OptionRow *row = FindOption(section, key);
    return row ? ReadOption(*row).text : std::string();
}

// True says that the row exists, not that a mirror was set: a row without an apply function is
// read and still reported as true.
bool LoadOption(std::string_view section, std::string_view key)
{
    const OptionRow *row = FindOption(section, key);
    if (row)
        Apply(*row, ReadOption(*row));
    return row != nullptr;
}

// The leading zeros come from the mirror and not from the store, so LoadOptions, or a change of
// ShowLeadingZeros, must have run before for the board to get the stored choice.
void ApplySignOptions()
{
    for (const char *key : {"DisplayMode", "SignType", "NSignPos"})
        LoadOption("Miscl", key);
    TheSignWriter().SetLeadingZeros(g_ShowLeadingZeros != 0);
}

void LoadOptions()
{
    for (const OptionRow &row : kOptions) {
        if (!row.loadedAtStart)
            continue;
        // Printing a picture that is not there would fail every printout: the switch is not
        // even read then.
        if (row.apply == ApplyPrintImage && !IsRegularFile(g_PrintImagePath)) {
            // The default of 0 goes to the mirror only. The stored switch survives and takes
            // effect again at a later start that finds the picture.
            Apply(row, DefaultValue(row));
            continue;
        }
        Apply(row, ReadOption(row));
    }
    // Done after the loop, when both paths are loaded. Only the mirror takes over the save path;
    // the store keeps the empty text, so the fallback follows SavePath at the next start.
    if (g_AddRacesPath.empty())
        g_AddRacesPath = g_SavePath;
}

// Storing comes before applying, so a failed write cannot leave the program running on a value the
// store lacks. Precision given as "9" is both stored and mirrored as 4.
bool SetOption(const OptionRow &row, const std::string &text, std::string *error)
{
    OptionValue value;
    if (!ValueFromText(row, text, value, error))
        return false;
    if (!StoreValue(row, value)) {
        if (error)
            *error = "cannot write the settings store";
        return false;
    }
    Apply(row, value);
    return true;
}

// Going through text keeps one path for parsing, range and storing; the largest 32-bit number
// still fits the 64-bit parse. False covers an unknown option as well as a failed write.
bool SetOptionNumber(std::string_view section, std::string_view key, std::uint32_t number)
{
    const OptionRow *row = FindOption(section, key);
    return row && SetOption(*row, std::to_string(number));
}

bool SetOptionText(std::string_view section, std::string_view key, const std::string &text)
{
    const OptionRow *row = FindOption(section, key);
    return row && SetOption(*row, text);
}

// As nothing is written, a later LoadOption of the same key brings the stored value back.
bool ApplyOptionText(std::string_view section, std::string_view key, const std::string &text)
{
    const OptionRow *row = FindOption(section, key);
    OptionValue value;
    if (!row || !ValueFromText(*row, text, value, nullptr))
        return false;
    Apply(*row, value);
    return true;
}

bool ApplyOptionNumber(std::string_view section, std::string_view key, std::uint32_t number)
{
    return ApplyOptionText(section, key, std::to_string(number));
}

// An unknown option has no range, so its number comes back unchanged.
std::uint32_t OptionInRange(std::string_view section, std::string_view key, std::uint32_t number)
{
    const OptionRow *row = FindOption(section, key);
    return row ? InRange(*row, number) : number;
}

// The COM port and the network address are both read, whichever way ZARNCommType points. These
// rows have no mirrors, so each call reads the store afresh.
DecoderEndpoint StoredDecoderEndpoint()
{
    DecoderEndpoint endpoint;
    endpoint.comPort = static_cast<int>(OptionNumber("Miscl", "ComPort"));
    endpoint.tcp = OptionNumber("Miscl", "ZARNCommType") != 0;
    endpoint.address = OptionText("ZARN", "IPAddress");
    endpoint.port = static_cast<int>(OptionNumber("ZARN", "IPPort"));
    return endpoint;
}

// Covers the rows not loaded at start too. Defaults are applied without passing through InRange,
// so a default written in the table must itself lie within its row's range.
void ResetOptionsToDefaults()
{
    for (const OptionRow &row : kOptions)
        Apply(row, DefaultValue(row));
}
