/*
 * Fills the program's options from the settings store at start by walking one table in order. The
 * kind of each row decides where its value goes: through the engine's own option code into the
 * race data, into a process-wide value, into the sign writer, or nowhere yet for the decoder
 * link's options. Numbers pass through ReadNumber, which puts a value outside its range right in
 * the store as well as in memory. The decoder link takes its values last, from keys the walk has
 * already gone over.
 */
#include "ui/optionloader.h"

#include "engine/options.h"
#include "engine/protectedsettings.h"
#include "engine/racedata.h"
#include "engine/settingsstore.h"
#include "links/decoderconnect.h"
#include "links/decoderlink.h"
#include "links/signwriter.h"

#include <algorithm>
#include <climits>
#include <sys/stat.h>

namespace {

// Besides the target, the kind decides which fields of a ProcessOption have to be set, as
// LoadOption does not check them.
enum class Kind {
    Engine,   // an option of the race engine: its own default and conversion
    Decoder,  // read here, applied by the decoder link's own loader
    Number,   // the stored number as it is
    Flag,     // 0 or 1
    Text,
    Password, // kept protected in the store
    PrintImage,
    DisplayMode,
};

// Both ends belong to the range. Left at its defaults it lets every 32-bit number through, so
// ReadNumber never writes for such a row.
struct Range
{
    std::uint32_t low = 0;
    std::uint32_t high = UINT32_MAX;
};

constexpr Range kPrecision{0, 4};

// Number and Flag rows need the number pointer, Text and Password rows the text pointer;
// LoadOption writes through them without a test. The other kinds leave both null.
struct ProcessOption
{
    const char *key;
    Kind kind;
    // Not used for an Engine row, whose default comes from the EngineOption found by its key.
    std::uint32_t defaultNumber = 0;
    std::atomic<std::uint32_t> *number = nullptr;
    std::string *text = nullptr;
    // Stored numbers outside it would break their users; they are brought into it.
    Range range{};
    const char *section = "Miscl";
};

// In the order they are loaded, which is the order a new store lists them in.
const ProcessOption kProcessOptions[] = {
    {.key = "DecoderType", .kind = Kind::Engine, .range = {0, 4}},
    {.key = "DemoMode", .kind = Kind::Engine},
    {.key = "BackupInterval", .kind = Kind::Engine},
    {.key = "MinTime", .kind = Kind::Engine},
    // Kept in half-dB steps in a byte: 127 dB is the most it holds.
    {.key = "MinPower", .kind = Kind::Engine, .range = {0, 127}},
    {.key = "MinHits", .kind = Kind::Engine},
    {.key = "TrackLength", .kind = Kind::Engine},
    {.key = "Metric", .kind = Kind::Engine},
    {.key = "CountCaution", .kind = Kind::Engine},
    {.key = "CountRestart", .kind = Kind::Engine},
    {.key = "RaceToYellow", .kind = Kind::Engine},
    {.key = "AutoCaution", .kind = Kind::Engine},
    {.key = "UpdateScoreboardScoredCaution", .kind = Kind::Engine},
    {.key = "AutoDeleteRestart", .kind = Kind::Engine},
    {.key = "UseRaceResultsForLineup", .kind = Kind::Engine},
    {.key = "CountFirstCross", .kind = Kind::Engine},
    {.key = "CountFirstCrossOnGreen", .kind = Kind::Engine},
    {.key = "AutoFinish", .kind = Kind::Engine},
    {.key = "LastLap", .kind = Kind::Engine},
    {.key = "2ToGo", .kind = Kind::Engine},
    {.key = "OpenPath", .kind = Kind::Text, .text = &g_OpenPath},
    {.key = "SavePath", .kind = Kind::Text, .text = &g_SavePath},
    {.key = "AddRacesPath", .kind = Kind::Text, .text = &g_AddRacesPath},
    {.key = "SaveHTMLPath", .kind = Kind::Text, .text = &g_SaveHTMLPath},
    {.key = "SaveCSVPath", .kind = Kind::Text, .text = &g_SaveCSVPath},
    {.key = "ExportXML", .kind = Kind::Engine},
    {.key = "SaveWebPath", .kind = Kind::Text, .text = &g_SaveWebPath},
    {.key = "PrintImagePath", .kind = Kind::Text, .text = &g_PrintImagePath},
    {.key = "PrintImage", .kind = Kind::PrintImage},
    {.key = "DorvoDBPath", .kind = Kind::Text, .text = &g_BackOfficeDbPath},
    {.key = "OrgName", .kind = Kind::Text, .text = &g_OrgName},
    {.key = "UseDB", .kind = Kind::Flag, .number = &g_UseBackOfficeDb},
    {.key = "Sound", .kind = Kind::Decoder},
    {.key = "Precision", .kind = Kind::Engine, .range = kPrecision},
    {.key = "PrecisionXML", .kind = Kind::Number, .defaultNumber = 3, .number = &g_PrecisionXML,
     .range = kPrecision},
    {.key = "PrecisionRMon", .kind = Kind::Number, .defaultNumber = 3, .number = &g_PrecisionRMon,
     .range = kPrecision},
    {.key = "PrecisionCrossTime", .kind = Kind::Number, .number = &g_PrecisionCrossTime,
     .range = kPrecision},
    {.key = "DisplayMode", .kind = Kind::DisplayMode},
    {.key = "CountUpTimer", .kind = Kind::Engine},
    {.key = "SendDakSP", .kind = Kind::Engine},
    {.key = "ShowLeadingZeros", .kind = Kind::Number, .number = &g_ShowLeadingZeros},
    {.key = "ShowManualTimes", .kind = Kind::Number, .number = &g_ShowManualTimes},
    {.key = "EnableFtp", .kind = Kind::Number, .number = &g_EnableFtp},
    {.key = "FtpXmlServer", .kind = Kind::Text, .text = &g_FtpXmlServer},
    {.key = "FtpXmlServerIP", .kind = Kind::Text, .text = &g_FtpXmlServerIP},
    {.key = "FtpXmlUsername", .kind = Kind::Text, .text = &g_FtpXmlUsername},
    {.key = "FtpXmlPassword", .kind = Kind::Password, .text = &g_FtpXmlPassword},
    {.key = "FtpXmlPath", .kind = Kind::Text, .text = &g_FtpXmlPath},
    // The feed's timer runs every this many seconds: never a busy loop, never past what a
    // timer in milliseconds holds.
    {.key = "FtpXmlUpdateInterval", .kind = Kind::Number, .defaultNumber = 5,
     .number = &g_FtpXmlUpdateInterval, .range = {1, INT_MAX / 1000}},
    {.key = "TimeCountdown", .kind = Kind::Engine},
    {.key = "UseMac", .kind = Kind::Decoder},
    {.key = "WriteXmlTimes", .kind = Kind::Number, .number = &g_WriteXmlTimes},
    {.key = "WriteFtpXmlTimes", .kind = Kind::Number, .number = &g_WriteFtpXmlTimes},
    {.key = "RMonNonStandard", .kind = Kind::Number, .number = &g_RMonNonStandard,
     .section = "RMonitor"},
    {.key = "FreezePlaceScoredCaution", .kind = Kind::Engine},
    {.key = "ShowCautionTimeSpeed", .kind = Kind::Number, .number = &g_ShowCautionTimeSpeed},
    {.key = "PrintWysiwyg1", .kind = Kind::Number, .number = &g_PrintWysiwyg1},
    {.key = "ShowTOD", .kind = Kind::Engine},
    {.key = "GMTTime", .kind = Kind::Engine},
    {.key = "ShowTODDate", .kind = Kind::Engine},
    {.key = "TimeCorrection", .kind = Kind::Engine},
};

// Reads a number and writes it back only if it had to be moved into the range. With 0 to 4, a
// stored 9 is returned and rewritten as 4, so whoever reads the key later gets the same value; a
// stored 3 causes no write.
std::uint32_t ReadNumber(const ProcessOption &option, std::uint32_t defaultNumber)
{
    std::uint32_t value =
        ReadSettingDword(kSettingsRoot, option.section, option.key, defaultNumber);
    // The numbers are unsigned, so a stored -1 reads as 4294967295 and ends at the upper bound,
    // not the lower. For FtpXmlUpdateInterval the bounds are 1 and 2147483: a stored 0 becomes 1,
    // and the highest value times 1000 still fits an int.
    const std::uint32_t inRange = std::clamp(value, option.range.low, option.range.high);
    if (inRange != value) {
        WriteSettingDword(kSettingsRoot, option.section, option.key, inRange);
        value = inRange;
    }
    return value;
}

// stat follows links, so a link to a picture counts as one. An empty name, a folder or a path that
// cannot be reached gives false.
bool IsRegularFile(const std::string &path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Loads one row. A row may rest on an earlier one, so moving rows in the table can change what is
// loaded.
void LoadOption(const ProcessOption &option, CRaceData &race, CSignWriter &sign)
{
    switch (option.kind) {
    case Kind::Engine: {
        // A key the engine does not know is skipped, without reading or mending its value.
        const EngineOption *engine = FindEngineOption(option.key);
        if (!engine)
            return;
        // The engine reads the store itself; a number out of range is mended there first.
        if (!engine->isText)
            ReadNumber(option, engine->defaultNumber);
        // Has to follow ReadNumber: a MinPower stored as 200 is 127 in the store by the time the
        // engine reads it.
        ApplyEngineOption(*engine, race);
        return;
    }
    case Kind::Decoder:
        // The result is dropped on purpose. The read gives the key its place in the store, and
        // LoadDecoderSettings hands the value to the link after the walk.
        ReadNumber(option, option.defaultNumber);
        return;
    case Kind::Number:
        *option.number = ReadNumber(option, option.defaultNumber);
        return;
    // Anything other than 0 counts as 1 in memory, while the store keeps its number: a stored 5
    // gives 1 and stays 5.
    case Kind::Flag:
        *option.number = ReadNumber(option, option.defaultNumber) != 0 ? 1 : 0;
        return;
    case Kind::Text:
        *option.text = ReadSettingString(kSettingsRoot, option.section, option.key, std::string());
        return;
    case Kind::Password:
        *option.text = ReadProtectedSetting(option.section, option.key);
        return;
    // Looks at g_PrintImagePath, so the PrintImagePath row must come before this one. Both
    // conditions have to hold for a 1, as && binds tighter than the conditional operator.
    case Kind::PrintImage:
        // Printing a picture that is not there would fail every printout.
        race.m_bPrintImage =
            IsRegularFile(g_PrintImagePath) && ReadNumber(option, option.defaultNumber) != 0 ? 1 : 0;
        return;
    case Kind::DisplayMode:
        sign.m_displayMode = static_cast<int>(ReadNumber(option, option.defaultNumber));
        return;
    }
}

} // namespace

// The settings store must be in place before this is called. The steps after the loop need the
// whole table loaded.
void LoadProcessOptions(CRaceData &race, CDecoderLink &link, CSignWriter &sign)
{
    for (const ProcessOption &option : kProcessOptions)
        LoadOption(option, race, sign);
    // An upload folder that was never chosen follows the save folder. This is done in memory only:
    // the key stays empty, so the fallback is worked out again at the next start.
    if (g_AddRacesPath.empty())
        g_AddRacesPath = g_SavePath;
    // Every key is in the store by now, in its place; the link takes its own values.
    LoadDecoderSettings(link);
}
