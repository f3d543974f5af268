// The rows of the option table, one handle each, in the order the program loads them at start
// (the order a new store lists them in): what each option is and the value it feeds.

#include "options/optiontable.h"

#include "engine/options.h"
#include "engine/racedata.h"
#include "engine/texthelpers.h"
#include "links/decoderlink.h"
#include "links/signwriter.h"
#include "platform/cformat.h"

#include <climits>

namespace {

// With a low end of 0, this high end makes the clamp in InRange change nothing, so a row that
// names no range keeps whatever number is stored.
constexpr std::uint32_t kAnyNumber = UINT32_MAX;

// How an option feeds its mirror, and reads the number in effect back.
struct Mirror
{
    // Called by Mirror() in optiontable.cpp, which holds the race-data mutex around it, so a feed
    // must not wait for another thread that needs that mutex. Stored and set numbers arrive
    // already in range, but defaults from ResetOptionsToDefaults come straight from the row, so a
    // row's default has to lie inside its own range.
    void (*apply)(const OptionTargets &targets, const OptionValue &value);
    // An empty result, like a null pointer here, makes NumberOption::InEffect fall back to Get(),
    // which reads the store and may write a corrected number back.
    std::optional<std::uint32_t> (*inEffect)(const OptionTargets &targets);
};

// With a null apply, Mirror() returns before it takes the mutex, so loading such an option only
// reads the store, with its default and range handling.
constexpr Mirror kNoMirror{nullptr, nullptr};

// Only the mirror is reduced to 0 or 1. A Flag stored as 7 feeds 1 and InEffect() gives 1, while
// the store and Get() keep 7.
std::uint32_t OnOff(std::uint32_t number)
{
    return number != 0 ? 1 : 0;
}

// A mirror in one of the bound targets: nothing is fed, and nothing is in effect, while that
// target is not bound.
template <auto Target, auto Feed, auto Read>
constexpr Mirror kIn{[](const OptionTargets &targets, const OptionValue &value) {
                         // Target is a pointer to one of the OptionTargets members, so the object
                         // is looked up at each call. Binding another object later redirects the
                         // feed without touching the table, but the new object gets its values
                         // only when the options are applied again.
                         if (auto *object = targets.*Target)
                             Feed(*object, value);
                     },
                     [](const OptionTargets &targets) -> std::optional<std::uint32_t> {
                         if (const auto *object = targets.*Target)
                             return Read(*object);
                         return std::nullopt;
                     }};

// For options that hold a text: there is no number to read back, so inEffect stays null and only
// the feed checks that the target is bound.
template <auto Target, auto Feed>
constexpr Mirror kFeeding{[](const OptionTargets &targets, const OptionValue &value) {
                              if (auto *object = targets.*Target)
                                  Feed(*object, value);
                          },
                          nullptr};

// Mirrors of the race data store.
template <auto Member>
constexpr Mirror kRaceFlag = kIn<&OptionTargets::race,
                                 [](CRaceData &race, const OptionValue &value) { race.*Member = OnOff(value.number); },
                                 [](const CRaceData &race) {
                                     // The cast brings the differing member types to the one
                                     // number type that InEffect() returns, so a member that is on
                                     // reads as 1.
                                     return static_cast<std::uint32_t>((race.*Member).load());
                                 }>;

// The parameter's type admits only atomic 32-bit members, and the number goes in as it is, without
// OnOff. A count such as 12 hits would otherwise become 1.
template <std::atomic<std::uint32_t> CRaceData::*Member>
constexpr Mirror kRaceNumber = kIn<&OptionTargets::race,
                                   [](CRaceData &race, const OptionValue &value) { race.*Member = value.number; },
                                   [](const CRaceData &race) { return (race.*Member).load(); }>;

// Process-wide values.
template <std::atomic<std::uint32_t> *Value>
constexpr Mirror kNumber{[](const OptionTargets &, const OptionValue &value) { *Value = value.number; },
                         [](const OptionTargets &) -> std::optional<std::uint32_t> { return Value->load(); }};

// Differs from kNumber only in OnOff: use this one where the readers expect exactly 0 or 1, and
// kNumber where the number itself matters.
template <std::atomic<std::uint32_t> *Value>
constexpr Mirror kFlag{[](const OptionTargets &, const OptionValue &value) { *Value = OnOff(value.number); },
                       [](const OptionTargets &) -> std::optional<std::uint32_t> { return Value->load(); }};

// A std::string is not atomic, unlike the number mirrors above. A reader on another thread needs
// the race-data mutex, which Mirror() holds during this assignment, or it could see the text half
// replaced.
template <std::string *Value>
constexpr Mirror kText{[](const OptionTargets &, const OptionValue &value) { *Value = value.text; }, nullptr};

// The text is tested before it is parsed, so "abc" feeds 0.0. The store still holds "abc", because
// neither reading nor setting a Decimal option rewrites its text.
double Decimal(const std::string &text)
{
    return IsNumericText(text) ? ParseDoubleC(text) : 0.0;
}

// The ticks per second follow the type whether or not a link is bound.
constexpr Mirror kDecoderType{
    [](const OptionTargets &targets, const OptionValue &value) {
        // Written out by hand instead of through kIn, because kIn would skip the whole feed while
        // no link is bound, and the tick rate below must be set in that case too.
        if (targets.link)
            targets.link->m_decoderType = static_cast<int>(value.number);
        g_TicksPerSecond = TicksPerSecondFor(value.number);
    },
    [](const OptionTargets &targets) -> std::optional<std::uint32_t> {
        // Without a link the type cannot be told from g_TicksPerSecond, so nothing is returned and
        // InEffect() takes the stored type.
        if (targets.link)
            return static_cast<std::uint32_t>(targets.link->m_decoderType.load());
        return std::nullopt;
    }};

// The setting is in dB; the race data keeps half-dB steps in a byte, as the crossings' power
// bytes come.
constexpr Mirror kMinPower = kIn<&OptionTargets::race,
                                 [](CRaceData &race, const OptionValue &value) {
                                     // A setting of 20 dB is kept as 40 half-dB steps. The row's
                                     // top of 127 becomes 254, which still fits the byte; 200
                                     // would become 400 and be cut to 144, so the row's range must
                                     // not be widened without changing this.
                                     race.m_minPower = static_cast<std::uint8_t>((value.number & 0xFF) << 1);
                                 },
                                 [](const CRaceData &race) {
                                     // Shifting back gives whole dB again: 40 reads as 20. An odd
                                     // step count would lose its half, but the feed above produces
                                     // only even ones.
                                     return static_cast<std::uint32_t>(race.m_minPower.load() >> 1);
                                 }>;

// The number is passed on without conversion, whatever Metric says: 0.5 stays 0.5, and switching
// Metric changes what it means, not what is stored.
constexpr Mirror kTrackLength = kFeeding<&OptionTargets::race, [](CRaceData &race, const OptionValue &value) {
    race.m_defaultTrackLength = static_cast<float>(Decimal(value.text));
}>;

// The value is in days, so one second is about 0.0000116. It is handed over as a double, without
// the narrowing to float that the track length gets.
constexpr Mirror kTimeCorrection = kFeeding<&OptionTargets::race, [](CRaceData &race, const OptionValue &value) {
    race.m_timeCorrection = Decimal(value.text);
}>;

// The upload chooser's results folder is the save folder while it has none of its own (the
// save folder is loaded before it).
constexpr Mirror kAddRacesPath{[](const OptionTargets &, const OptionValue &value) {
                                   // The save folder is copied at this moment. Setting SavePath
                                   // later does not by itself move this folder; AddRacesPath has
                                   // to be loaded or applied again. The store keeps the empty
                                   // text, so the fallback is worked out afresh each time.
                                   g_AddRacesPath = value.text.empty() ? g_SavePath : value.text;
                               },
                               nullptr};

// The ZARN header extension: none, or the six bytes of the unit's MAC address.
constexpr std::uint32_t kMacHeaderLength = 6;

constexpr Mirror kUseMac = kIn<&OptionTargets::link,
                               [](CDecoderLink &link, const OptionValue &value) {
                                   // The number serves only as a switch here, and the length comes
                                   // from the constant, so the link gets 0 or 6 and nothing
                                   // between.
                                   link.m_headerExtLen = value.number != 0 ? static_cast<int>(kMacHeaderLength) : 0;
                               },
                               [](const CDecoderLink &link) {
                                   return static_cast<std::uint32_t>(link.m_headerExtLen.load());
                               }>;

constexpr Mirror kDisplayMode = kIn<&OptionTargets::sign,
                                    [](CSignWriter &sign, const OptionValue &value) {
                                        sign.m_displayMode = static_cast<int>(value.number);
                                    },
                                    [](const CSignWriter &sign) {
                                        return static_cast<std::uint32_t>(sign.m_displayMode);
                                    }>;

constexpr Mirror kSignType = kIn<&OptionTargets::sign,
                                 [](CSignWriter &sign, const OptionValue &value) {
                                     // Goes through the writer's setter, while the read below
                                     // takes the field directly. Assigning m_signType here would
                                     // bypass whatever the setter does besides.
                                     sign.SetSignType(static_cast<int>(value.number));
                                 },
                                 [](const CSignWriter &sign) { return static_cast<std::uint32_t>(sign.m_signType); }>;

constexpr Mirror kSignPositions = kIn<&OptionTargets::sign,
                                      [](CSignWriter &sign, const OptionValue &value) {
                                          sign.m_positions = value.number;
                                      },
                                      [](const CSignWriter &sign) {
                                          return static_cast<std::uint32_t>(sign.m_positions);
                                      }>;

constexpr Mirror kPrintImage = kIn<&OptionTargets::race,
                                   [](CRaceData &race, const OptionValue &value) {
                                       race.m_bPrintImage = OnOff(value.number);
                                   },
                                   [](const CRaceData &race) {
                                       return static_cast<std::uint32_t>(race.m_bPrintImage.load());
                                   }>;

// The base of every number row: section "Miscl" and loaded at start, unless In or Later changes
// that. The default text is "" and not null because DefaultValue builds a std::string from it for
// number rows too.
constexpr NumberRow Num(const char *key, std::uint32_t defaultNumber, Mirror mirror,
                        OptionUnit unit = OptionUnit::None, std::uint32_t low = 0,
                        std::uint32_t high = kAnyNumber)
{
    // The inner braces fill the OptionRow base by position, so these values must follow the order
    // of its fields; a field added or moved there has to be matched here and in Txt.
    return {{"Miscl", key, OptionType::Number, defaultNumber, "", low, high, unit, mirror.apply,
             mirror.inEffect, true}};
}

// The range stays open, since the reduction to 0 or 1 is left to the mirror. Pair it with a mirror
// that uses OnOff, or the raw number gets through.
constexpr NumberRow Flg(const char *key, std::uint32_t defaultNumber, Mirror mirror)
{
    NumberRow row = Num(key, defaultNumber, mirror);
    row.type = OptionType::Flag;
    return row;
}

// Takes only the mirror's feed and leaves inEffect null. The number and range are fillers, as text
// is never brought into a range.
constexpr TextRow Txt(const char *key, Mirror mirror, const char *defaultText = "")
{
    return {{"Miscl", key, OptionType::Text, 0, defaultText, 0, kAnyNumber, OptionUnit::None,
             mirror.apply, nullptr, true}};
}

// The default is "0" rather than an empty text, so a new store shows a number that can be edited.
constexpr TextRow Dec(const char *key, Mirror mirror, OptionUnit unit)
{
    TextRow row = Txt(key, mirror, "0");
    row.type = OptionType::Decimal;
    row.unit = unit;
    return row;
}

// The type alone routes the option through the protected read and write. That read is given no
// default, so the row's empty text matters only when the options are reset to their defaults.
constexpr TextRow Pwd(const char *key, Mirror mirror)
{
    TextRow row = Txt(key, mirror);
    row.type = OptionType::Password;
    return row;
}

// Returns the same row type it was given. A plain OptionRow would lose the difference between
// number and text rows, and neither handle's constructor would accept it.
template <typename Row>
constexpr Row In(const char *section, Row row)
{
    row.section = section;
    return row;
}

// An option its user reads where it needs it, not at start.
template <typename Row>
constexpr Row Later(Row row)
{
    // LoadOptions skips the row, but ResetOptionsToDefaults does not: a mirror of such an option
    // is still set to its default there.
    row.loadedAtStart = false;
    return row;
}

// A stored 9 is clamped to 4 and written back as 4 when the option is read.
constexpr std::uint32_t kLastPrecision = 4;
constexpr std::uint32_t kLastDecoderType = 4;
// Half-dB steps in a byte: 127 dB is the most it holds.
constexpr std::uint32_t kMostPower = 127;
// The feed's timer runs every this many seconds: never a busy loop, never past what a timer in
// milliseconds holds.
constexpr std::uint32_t kMostFeedSeconds = INT_MAX / 1000;

using enum OptionUnit;

} // namespace

namespace Option {

// Each definition adds its handle to the list that LoadOptions walks, and within one source file
// they are made from top to bottom. Moving a line therefore changes the load order as well as the
// listing.
const NumberOption DecoderType{Num("DecoderType", 1, kDecoderType, None, 0, kLastDecoderType)};
const NumberOption DemoMode{Num("DemoMode", 0, kNumber<&g_DemoMode>)};
const NumberOption BackupInterval{
    Num("BackupInterval", 1, kRaceNumber<&CRaceData::m_backupIntervalSec>, Seconds)};
const NumberOption MinTime{Num("MinTime", 0, kRaceNumber<&CRaceData::m_minLapSeconds>, Seconds)};
// A stored 200 is read as 127, written back as 127 and mirrored as 254 half-dB steps.
const NumberOption MinPower{Num("MinPower", 0, kMinPower, Decibels, 0, kMostPower)};
const NumberOption MinHits{Num("MinHits", 0, kRaceNumber<&CRaceData::m_minHits>, Hits)};
const TextOption TrackLength{Dec("TrackLength", kTrackLength, Distance)};
const NumberOption Metric{Flg("Metric", 0, kRaceFlag<&CRaceData::m_bMetric>)};
const NumberOption CountCaution{Flg("CountCaution", 0, kRaceFlag<&CRaceData::m_bCautionScore>)};
const NumberOption CountRestart{Flg("CountRestart", 0, kRaceFlag<&CRaceData::m_bCountRestart>)};
const NumberOption RaceToYellow{Flg("RaceToYellow", 0, kRaceFlag<&CRaceData::m_raceToYellow>)};
const NumberOption AutoCaution{Flg("AutoCaution", 0, kRaceFlag<&CRaceData::m_bAutoCaution>)};
const NumberOption UpdateScoreboardScoredCaution{Flg(
    "UpdateScoreboardScoredCaution", 0, kRaceFlag<&CRaceData::m_bUpdateScoreboardScoredCaution>)};
const NumberOption AutoDeleteRestart{
    Flg("AutoDeleteRestart", 1, kRaceFlag<&CRaceData::m_bAutoDeleteRestart>)};
const NumberOption UseRaceResultsForLineup{
    Flg("UseRaceResultsForLineup", 0, kRaceFlag<&CRaceData::m_bUseRaceResultsForLineup>)};
const NumberOption CountFirstCross{
    Flg("CountFirstCross", 0, kRaceFlag<&CRaceData::m_bCountFirstCross>)};
const NumberOption CountFirstCrossOnGreen{
    Flg("CountFirstCrossOnGreen", 0, kRaceFlag<&CRaceData::m_bCountFirstCrossOnGreen>)};
const NumberOption AutoFinish{Flg("AutoFinish", 0, kRaceFlag<&CRaceData::m_bAutoFinish>)};
const NumberOption LastLap{Flg("LastLap", 0, kRaceFlag<&CRaceData::m_bLastLap>)};
// The stored key begins with a digit, which a C++ name cannot, so the handle is named differently.
// FindOption and the store know only "2ToGo".
const NumberOption TwoToGo{Flg("2ToGo", 0, kRaceFlag<&CRaceData::m_b2ToGo>)};
const TextOption OpenPath{Txt("OpenPath", kText<&g_OpenPath>)};
// Must stay above AddRacesPath, whose feed copies g_SavePath when its own text is empty; in the
// other order it would pick up the folder from before this load.
const TextOption SavePath{Txt("SavePath", kText<&g_SavePath>)};
const TextOption AddRacesPath{Txt("AddRacesPath", kAddRacesPath)};
const TextOption SaveHTMLPath{Txt("SaveHTMLPath", kText<&g_SaveHTMLPath>)};
const TextOption SaveCSVPath{Txt("SaveCSVPath", kText<&g_SaveCSVPath>)};
const NumberOption ExportXML{Flg("ExportXML", 0, kRaceFlag<&CRaceData::m_bExportXML>)};
const TextOption SaveWebPath{Txt("SaveWebPath", kText<&g_SaveWebPath>)};
// Must stay above PrintImage: LoadOptions checks that g_PrintImagePath names a regular file before
// it reads that switch, and otherwise mirrors the default 0 while leaving the stored choice
// untouched.
const TextOption PrintImagePath{Txt("PrintImagePath", kText<&g_PrintImagePath>)};
const NumberOption PrintImage{Flg("PrintImage", 0, kPrintImage)};
const TextOption BackOfficeDbPath{Txt("DorvoDBPath", kText<&g_BackOfficeDbPath>)};
const TextOption OrgName{Txt("OrgName", kText<&g_OrgName>)};
const NumberOption UseDB{Flg("UseDB", 0, kFlag<&g_UseBackOfficeDb>)};
const NumberOption Sound{Num("Sound", 0, kNumber<&g_Sound>)};
const NumberOption Precision{Num("Precision", 3, kNumber<&g_Precision>, Digits, 0, kLastPrecision)};
const NumberOption PrecisionXML{
    Num("PrecisionXML", 3, kNumber<&g_PrecisionXML>, Digits, 0, kLastPrecision)};
const NumberOption PrecisionRMon{
    Num("PrecisionRMon", 3, kNumber<&g_PrecisionRMon>, Digits, 0, kLastPrecision)};
const NumberOption PrecisionCrossTime{
    Num("PrecisionCrossTime", 0, kNumber<&g_PrecisionCrossTime>, Digits, 0, kLastPrecision)};
// Loaded at start, and again by ApplySignOptions. A load made while no sign writer is bound feeds
// nothing, so the second one brings the mode to a writer bound later.
const NumberOption DisplayMode{Num("DisplayMode", 0, kDisplayMode)};
const NumberOption CountUpTimer{Num("CountUpTimer", 0, kNumber<&g_CountUpTimer>)};
const NumberOption SendDakSP{Num("SendDakSP", 0, kNumber<&g_SendDakSP>)};
const NumberOption ShowLeadingZeros{Num("ShowLeadingZeros", 0, kNumber<&g_ShowLeadingZeros>)};
const NumberOption ShowManualTimes{Num("ShowManualTimes", 0, kNumber<&g_ShowManualTimes>)};
const NumberOption EnableFtp{Num("EnableFtp", 0, kNumber<&g_EnableFtp>)};
const TextOption FtpXmlServer{Txt("FtpXmlServer", kText<&g_FtpXmlServer>)};
const TextOption FtpXmlServerIP{Txt("FtpXmlServerIP", kText<&g_FtpXmlServerIP>)};
const TextOption FtpXmlUsername{Txt("FtpXmlUsername", kText<&g_FtpXmlUsername>)};
const TextOption FtpXmlPassword{Pwd("FtpXmlPassword", kText<&g_FtpXmlPassword>)};
const TextOption FtpXmlPath{Txt("FtpXmlPath", kText<&g_FtpXmlPath>)};
// A stored 0 becomes 1. The top is 2147483 seconds, which is 2147483000 milliseconds and still
// fits an int.
const NumberOption FtpXmlUpdateInterval{Num("FtpXmlUpdateInterval", 5,
                                            kNumber<&g_FtpXmlUpdateInterval>, Seconds, 1,
                                            kMostFeedSeconds)};
const NumberOption TimeCountdown{Num("TimeCountdown", 0, kNumber<&g_TimeCountdown>)};
// Either, not Number, because clamping would leave a stored 1 as 1. Here any number but 0 becomes
// 6, so a stored 1 is rewritten as 6 and the store agrees with the length in the link.
const NumberOption UseMac{[] {
    NumberRow row = Num("UseMac", 0, kUseMac, Bytes, 0, kMacHeaderLength);
    row.type = OptionType::Either;
    return row;
}()};
const NumberOption WriteXmlTimes{Num("WriteXmlTimes", 0, kNumber<&g_WriteXmlTimes>)};
const NumberOption WriteFtpXmlTimes{Num("WriteFtpXmlTimes", 0, kNumber<&g_WriteFtpXmlTimes>)};
// Changes only the section; unlike the RMonitor options further down, this one is loaded at start.
const NumberOption RMonNonStandard{
    In("RMonitor", Num("RMonNonStandard", 0, kNumber<&g_RMonNonStandard>))};
const NumberOption FreezePlaceScoredCaution{
    Num("FreezePlaceScoredCaution", 0, kNumber<&g_FreezePlaceScoredCaution>)};
const NumberOption ShowCautionTimeSpeed{
    Num("ShowCautionTimeSpeed", 0, kNumber<&g_ShowCautionTimeSpeed>)};
const NumberOption PrintWysiwyg1{Num("PrintWysiwyg1", 0, kNumber<&g_PrintWysiwyg1>)};
const NumberOption ShowTOD{Num("ShowTOD", 0, kNumber<&g_ShowTOD>)};
const NumberOption GMTTime{Num("GMTTime", 0, kNumber<&g_GMTTime>)};
const NumberOption ShowTODDate{Num("ShowTODDate", 0, kNumber<&g_ShowTODDate>)};
const TextOption TimeCorrection{Dec("TimeCorrection", kTimeCorrection, Days)};
// Loaded at start after the others, so that a new store lists the others in their order.
const TextOption SaveXMLPath{Txt("SaveXMLPath", kText<&g_SaveXMLPath>)};
const TextOption MakerWebAddress{
    Txt("MakerWebAddress", kText<&g_MakerWebAddress>, "www.corvanel.com")};

// RMonitor has an "EnableServer" too, as it has a "Port". FindOption with such a key alone finds
// two rows and returns null, so the section has to be given.
const NumberOption ViewerEnableServer{Later(In("Network", Num("EnableServer", 0, kNoMirror)))};
const NumberOption ViewerPort{Later(In("Network", Num("Port", 6000, kNoMirror, TcpPort)))};
const NumberOption RMonitorEnableServer{Later(In("RMonitor", Num("EnableServer", 0, kNoMirror)))};
const NumberOption RMonitorPort{Later(In("RMonitor", Num("Port", 50000, kNoMirror, TcpPort)))};
const NumberOption RMonitorCommPort{
    Later(In("RMonitor", Num("Comm Port", 0, kNoMirror, SerialPort)))};
const NumberOption RMonitorEnableSerial{Later(In("RMonitor", Num("EnableSerial", 0, kNoMirror)))};
// Left out of the start although it has a mirror. Get() reads the store without feeding
// g_RMonRegField, so a user that relies on the variable must call Load() first; until then
// InEffect() reports what the variable already holds.
const NumberOption RMonRegField{
    Later(In("RMonitor", Num("RMonRegField", 1, kNumber<&g_RMonRegField>)))};
const NumberOption LapReceiverCommPort{
    Later(In("PELLORIX", Num("Comm Port", 0, kNoMirror, SerialPort)))};
const NumberOption LapReceiverEnableSerial{
    Later(In("PELLORIX", Num("EnableSerial", 0, kNoMirror)))};
const NumberOption ComPort{Later(Num("ComPort", 1, kNoMirror, SerialPort))};
// StoredDecoderEndpoint reads this through IsOn(), so any number but 0 selects TCP. It fills in
// the COM port and the address as well, whichever is chosen.
const NumberOption ZARNCommType{Later(Num("ZARNCommType", 0, kNoMirror))};
// Written by the Setup page's hidden key; the page shows the T radios by the decoder type.
const NumberOption ReceiverTypeOn{Later(Num("ReceiverTypeOn", 0, kNoMirror))};
// DeviceServerOptions stores the port and then the address as two separate writes, so one can
// reach the file without the other.
const NumberOption ZarnIPPort{Later(In("ZARN", Num("IPPort", 0, kNoMirror, TcpPort)))};
const TextOption ZarnIPAddress{Later(In("ZARN", Txt("IPAddress", kNoMirror)))};
const NumberOption SignPort{Later(Num("SignPort", 0, kNoMirror, SerialPort))};
// A count past what a board can show is taken as the most the Setup page offers.
const NumberOption NSignPos{
    Later(Num("NSignPos", 5, kSignPositions, Positions, 0, CSignWriter::kMostPositions))};
const NumberOption SignOn{Later(Num("SignOn", 0, kNoMirror))};
// ApplySignOptions loads this after DisplayMode and before NSignPos. With no sign writer bound,
// the store is still read and corrected but nothing is fed.
const NumberOption SignType{Later(Num("SignType", 0, kSignType))};
const NumberOption Brightness{Later(Num("Brightness", 1, kNoMirror))};
const NumberOption LapCountdown{Later(Flg("LapCountdown", 0, kFlag<&g_LapCountdown>))};
const NumberOption HideFiltered{Later(Flg("HideFiltered", 0, kFlag<&g_HideFiltered>))};
const NumberOption HideDeleted{Later(Flg("HideDeleted", 0, kFlag<&g_HideDeleted>))};
// A plain text despite its "0" default: nothing here parses it, so its user gets the characters as
// stored.
const TextOption SplitterLocation{Later(Txt("SplitterLocation", kNoMirror, "0"))};
const NumberOption AssignAutoRefresh{Later(Num("AssignAutoRefresh", 1, kNoMirror))};
const TextOption UploadServer{Later(Txt("UploadServer", kNoMirror))};
const TextOption UploadServerIP{Later(Txt("UploadServerIP", kNoMirror))};
const TextOption UploadUsername{Later(Txt("UploadUsername", kNoMirror))};
// With no mirror, the unprotected password is not kept in a process-wide value; its user gets it
// from Get() when needed, unlike FtpXmlPassword.
const TextOption UploadPassword{Later(Pwd("UploadPassword", kNoMirror))};
const NumberOption PrintLapChart{Later(Num("PrintLapChart", 0, kNoMirror))};
const NumberOption PrintRaceOrder{Later(Num("PrintRaceOrder", 0, kNoMirror))};
// Stored at each print from the ALL button, never loaded: every run starts at 0.
const NumberOption PrintWysiwyg2{Later(Flg("PrintWysiwyg2", 0, kFlag<&g_PrintWysiwyg2>))};
// Has a section of its own, yet FindOption finds it by key alone, because no other row uses that
// key.
const NumberOption ShowDNS{Later(In("TRaceResultsGrid", Flg("ShowDNS", 0, kFlag<&g_ShowDns>)))};

} // namespace Option
