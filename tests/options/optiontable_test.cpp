// The option table: every option's row (its key in the store, default, range and unit), the
// options as the program loads them at start (defaults into an empty store, the conversions into
// their mirrors, stored values that would break the program), and setting one as the
// operator's change does.

#include "options/optiontable.h"

#include "engine/options.h"
#include "engine/raceengine.h"
#include "links/decoderlink.h"
#include "links/signwriter.h"
#include "options/optiontargets.h"
#include "platform/tonesink.h"
#include "platform/secretprotector.h"
#include "tests/support/storefixture.h"
#include "engine/protectedsettings.h"

#include <climits>
#include <cmath>
#include <set>
#include <variant>
#include <vector>

namespace {

// The upper bound of a row that names none. With a low of 0 it says that the whole 32-bit range is
// taken, so no stored number is changed for being too large.
constexpr std::uint32_t kAny = UINT32_MAX;

// What the test expects of one option, written out by hand instead of being taken from the table,
// so that a changed key, default or range in the table shows as a difference. The bounds are
// inclusive and count for number options only; a text row may leave them at their defaults, since
// they are not compared for it.
struct Row
{
    // A reference to the option object itself, because the tests compare addresses: the table and
    // FindOption must both give this very object, not an equal one.
    const OptionHandle &option;
    // Where the store keeps it: these never change, or a store written before would not read
    // the same.
    const char *section;
    const char *key;
    // The alternative held here also says which kind of option is meant. 0u is a number option,
    // while "0" is a text option even where the text is read as a number, as for TrackLength. The
    // u suffix is needed, as the variant does not take a plain int.
    std::variant<std::uint32_t, const char *> defaultValue;
    std::uint32_t low = 0;
    std::uint32_t high = kAny;
    OptionUnit unit = OptionUnit::None;
};

using enum OptionUnit;

// Every option of the table, in its order: those the start loads first.
const std::vector<Row> kRows = {
    {Option::DecoderType, "Miscl", "DecoderType", 1u, 0, 4},
    {Option::DemoMode, "Miscl", "DemoMode", 0u},
    {Option::BackupInterval, "Miscl", "BackupInterval", 1u, 0, kAny, Seconds},
    {Option::MinTime, "Miscl", "MinTime", 0u, 0, kAny, Seconds},
    {Option::MinPower, "Miscl", "MinPower", 0u, 0, 127, Decibels},
    {Option::MinHits, "Miscl", "MinHits", 0u, 0, kAny, Hits},
    {Option::TrackLength, "Miscl", "TrackLength", "0", 0, kAny, Distance},
    {Option::Metric, "Miscl", "Metric", 0u},
    {Option::CountCaution, "Miscl", "CountCaution", 0u},
    {Option::CountRestart, "Miscl", "CountRestart", 0u},
    {Option::RaceToYellow, "Miscl", "RaceToYellow", 0u},
    {Option::AutoCaution, "Miscl", "AutoCaution", 0u},
    {Option::UpdateScoreboardScoredCaution, "Miscl", "UpdateScoreboardScoredCaution", 0u},
    {Option::AutoDeleteRestart, "Miscl", "AutoDeleteRestart", 1u},
    {Option::UseRaceResultsForLineup, "Miscl", "UseRaceResultsForLineup", 0u},
    {Option::CountFirstCross, "Miscl", "CountFirstCross", 0u},
    {Option::CountFirstCrossOnGreen, "Miscl", "CountFirstCrossOnGreen", 0u},
    {Option::AutoFinish, "Miscl", "AutoFinish", 0u},
    {Option::LastLap, "Miscl", "LastLap", 0u},
    {Option::TwoToGo, "Miscl", "2ToGo", 0u},
    {Option::OpenPath, "Miscl", "OpenPath", ""},
    {Option::SavePath, "Miscl", "SavePath", ""},
    {Option::AddRacesPath, "Miscl", "AddRacesPath", ""},
    {Option::SaveHTMLPath, "Miscl", "SaveHTMLPath", ""},
    {Option::SaveCSVPath, "Miscl", "SaveCSVPath", ""},
    {Option::ExportXML, "Miscl", "ExportXML", 0u},
    {Option::SaveWebPath, "Miscl", "SaveWebPath", ""},
    {Option::PrintImagePath, "Miscl", "PrintImagePath", ""},
    {Option::PrintImage, "Miscl", "PrintImage", 0u},
    {Option::BackOfficeDbPath, "Miscl", "DorvoDBPath", ""},
    {Option::OrgName, "Miscl", "OrgName", ""},
    {Option::UseDB, "Miscl", "UseDB", 0u},
    {Option::Sound, "Miscl", "Sound", 0u},
    {Option::Precision, "Miscl", "Precision", 3u, 0, 4, Digits},
    {Option::PrecisionXML, "Miscl", "PrecisionXML", 3u, 0, 4, Digits},
    {Option::PrecisionRMon, "Miscl", "PrecisionRMon", 3u, 0, 4, Digits},
    {Option::PrecisionCrossTime, "Miscl", "PrecisionCrossTime", 0u, 0, 4, Digits},
    {Option::DisplayMode, "Miscl", "DisplayMode", 0u},
    {Option::CountUpTimer, "Miscl", "CountUpTimer", 0u},
    {Option::SendDakSP, "Miscl", "SendDakSP", 0u},
    {Option::ShowLeadingZeros, "Miscl", "ShowLeadingZeros", 0u},
    {Option::ShowManualTimes, "Miscl", "ShowManualTimes", 0u},
    {Option::EnableFtp, "Miscl", "EnableFtp", 0u},
    {Option::FtpXmlServer, "Miscl", "FtpXmlServer", ""},
    {Option::FtpXmlServerIP, "Miscl", "FtpXmlServerIP", ""},
    {Option::FtpXmlUsername, "Miscl", "FtpXmlUsername", ""},
    {Option::FtpXmlPassword, "Miscl", "FtpXmlPassword", ""},
    {Option::FtpXmlPath, "Miscl", "FtpXmlPath", ""},
    {Option::FtpXmlUpdateInterval, "Miscl", "FtpXmlUpdateInterval", 5u, 1, 2147483, Seconds},
    {Option::TimeCountdown, "Miscl", "TimeCountdown", 0u},
    {Option::UseMac, "Miscl", "UseMac", 0u, 0, 6, Bytes},
    {Option::WriteXmlTimes, "Miscl", "WriteXmlTimes", 0u},
    {Option::WriteFtpXmlTimes, "Miscl", "WriteFtpXmlTimes", 0u},
    {Option::RMonNonStandard, "RMonitor", "RMonNonStandard", 0u},
    {Option::FreezePlaceScoredCaution, "Miscl", "FreezePlaceScoredCaution", 0u},
    {Option::ShowCautionTimeSpeed, "Miscl", "ShowCautionTimeSpeed", 0u},
    {Option::PrintWysiwyg1, "Miscl", "PrintWysiwyg1", 0u},
    {Option::ShowTOD, "Miscl", "ShowTOD", 0u},
    {Option::GMTTime, "Miscl", "GMTTime", 0u},
    {Option::ShowTODDate, "Miscl", "ShowTODDate", 0u},
    {Option::TimeCorrection, "Miscl", "TimeCorrection", "0", 0, kAny, Days},
    {Option::SaveXMLPath, "Miscl", "SaveXMLPath", ""},
    {Option::MakerWebAddress, "Miscl", "MakerWebAddress", "www.corvanel.com"},
    // Read where they are used.
    {Option::ViewerEnableServer, "Network", "EnableServer", 0u},
    {Option::ViewerPort, "Network", "Port", 6000u, 0, kAny, TcpPort},
    {Option::RMonitorEnableServer, "RMonitor", "EnableServer", 0u},
    {Option::RMonitorPort, "RMonitor", "Port", 50000u, 0, kAny, TcpPort},
    {Option::RMonitorCommPort, "RMonitor", "Comm Port", 0u, 0, kAny, SerialPort},
    {Option::RMonitorEnableSerial, "RMonitor", "EnableSerial", 0u},
    {Option::RMonRegField, "RMonitor", "RMonRegField", 1u},
    {Option::LapReceiverCommPort, "PELLORIX", "Comm Port", 0u, 0, kAny, SerialPort},
    {Option::LapReceiverEnableSerial, "PELLORIX", "EnableSerial", 0u},
    {Option::ComPort, "Miscl", "ComPort", 1u, 0, kAny, SerialPort},
    {Option::ZARNCommType, "Miscl", "ZARNCommType", 0u},
    {Option::ReceiverTypeOn, "Miscl", "ReceiverTypeOn", 0u},
    {Option::ZarnIPPort, "ZARN", "IPPort", 0u, 0, kAny, TcpPort},
    {Option::ZarnIPAddress, "ZARN", "IPAddress", ""},
    {Option::SignPort, "Miscl", "SignPort", 0u, 0, kAny, SerialPort},
    {Option::NSignPos, "Miscl", "NSignPos", 5u, 0, 50, Positions},
    {Option::SignOn, "Miscl", "SignOn", 0u},
    {Option::SignType, "Miscl", "SignType", 0u},
    {Option::Brightness, "Miscl", "Brightness", 1u},
    {Option::LapCountdown, "Miscl", "LapCountdown", 0u},
    {Option::HideFiltered, "Miscl", "HideFiltered", 0u},
    {Option::HideDeleted, "Miscl", "HideDeleted", 0u},
    {Option::SplitterLocation, "Miscl", "SplitterLocation", "0"},
    {Option::AssignAutoRefresh, "Miscl", "AssignAutoRefresh", 1u},
    {Option::UploadServer, "Miscl", "UploadServer", ""},
    {Option::UploadServerIP, "Miscl", "UploadServerIP", ""},
    {Option::UploadUsername, "Miscl", "UploadUsername", ""},
    {Option::UploadPassword, "Miscl", "UploadPassword", ""},
    {Option::PrintLapChart, "Miscl", "PrintLapChart", 0u},
    {Option::PrintRaceOrder, "Miscl", "PrintRaceOrder", 0u},
    {Option::PrintWysiwyg2, "Miscl", "PrintWysiwyg2", 0u},
    {Option::ShowDNS, "TRaceResultsGrid", "ShowDNS", 0u},
};

// Gives each test a store of its own and a fresh race, link and sign bound as the targets of the
// options. Number and text mirrors named g_ are globals shared by the whole process, so a test
// that looks at one first loads, sets, applies or resets the option behind it.
class OptionTable : public StoreFixture
{
protected:
    // The objects a session gives the options to feed, from the start as the program's.
    OptionTable() { BindOptionTargets({&m_race, &m_link, &m_sign}); }
    // The targets are bound by address and the binding outlives the fixture. The destructor's body
    // runs before the members are destroyed, so the pointers are cleared while the objects still
    // exist.
    ~OptionTable() override { BindOptionTargets({}); }

    CRaceData &Race() { return m_race; }
    CDecoderLink &Link() { return m_link; }
    CSignWriter &Sign() { return m_sign; }

    void Load() { LoadOptions(); }

    // Writes past the option table, as an earlier run of the program or a hand edit would have
    // left the value: no range is applied and no mirror changes until Load. The section is fixed
    // to "Miscl"; a value of another section is written with WriteSettingDword directly.
    void Store(const char *key, std::uint32_t number)
    {
        WriteSettingDword(kSettingsRoot, "Miscl", key, number);
    }
    void Store(const char *key, const std::string &text)
    {
        WriteSettingString(kSettingsRoot, "Miscl", key, text);
    }

    // The order of these members matters, since they are built from top to bottom: the engine and
    // the sign take the race, and the link takes the engine. Destruction runs the other way, so
    // none of them outlives what it refers to.
    CRaceData m_race;
    CRaceEngine m_engine{m_race};
    CDecoderLink m_link{m_engine, MakeNullToneSink()};
    CSignWriter m_sign{m_race};
};

} // namespace

TEST_F(OptionTable, EveryOptionKeepsItsKeyDefaultRangeAndUnit)
{
    const std::span<const OptionHandle *const> all = AllOptions();
    // An assertion that ends the test, because the loop below uses one index for both lists. A new
    // option therefore needs its row in kRows at the same position.
    ASSERT_EQ(all.size(), kRows.size());
    std::set<std::pair<std::string, std::string>> places;
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        const Row &expected = kRows[i];
        const OptionRow &row = expected.option.Row();
        SCOPED_TRACE(expected.key);
        // In the table's order, which is the order a new store lists them in.
        EXPECT_EQ(all[i], &expected.option);
        EXPECT_STREQ(row.section, expected.section);
        EXPECT_STREQ(row.key, expected.key);
        // Section and key together must be unique, not the key alone: "EnableServer" and "Port"
        // each stand in both "Network" and "RMonitor". The pair is made of std::string, so the
        // texts are compared and not the addresses of the literals.
        EXPECT_TRUE(places.insert({row.section, row.key}).second);
        EXPECT_EQ(FindOption(expected.section, expected.key), &expected.option);
        EXPECT_EQ(row.unit, expected.unit);
        // The expected kind is checked against the table's kind with an assertion before the
        // default is read, so that the number or text field compared is the one that belongs to
        // the option.
        if (const auto *number = std::get_if<std::uint32_t>(&expected.defaultValue)) {
            ASSERT_TRUE(IsNumberOption(row));
            EXPECT_EQ(row.defaultNumber, *number);
            EXPECT_EQ(row.low, expected.low);
            EXPECT_EQ(row.high, expected.high);
        } else {
            ASSERT_FALSE(IsNumberOption(row));
            EXPECT_STREQ(row.defaultText, std::get<const char *>(expected.defaultValue));
        }
    }
}

// Runs each number option through both ways into its mirror, Set and then Load, and reads the
// mirror back after each. A conversion that loses something, such as a doubling without its
// halving, shows as a difference.
TEST_F(OptionTable, EveryMirrorGivesBackTheNumberItWasGiven)
{
    // The conversion into a mirror and the one back are written once, side by side: whatever
    // the option takes, the number in effect is the number stored.
    for (const OptionHandle *handle : AllOptions()) {
        // Text options have no number to give back. The check is also what makes the cast to
        // NumberOption below valid.
        if (!IsNumberOption(handle->Row()))
            continue;
        const auto &option = static_cast<const NumberOption &>(*handle);
        const OptionRow &row = option.Row();
        // Both ends of the range, the value next to the low end and the default. For
        // FtpXmlUpdateInterval these are 1, 2147483, 2 and 5. Adding 1 to the low bound cannot
        // overflow, as the lows in the table are 0 or 1.
        for (const std::uint32_t number : {row.low, row.high, row.low + 1, row.defaultNumber}) {
            SCOPED_TRACE(std::string(row.key) + " " + std::to_string(number));
            ASSERT_TRUE(option.Set(number));
            const std::uint32_t stored = option.Get();
            // Compared with InRange and not with the number itself, because a number between the
            // bounds can still be changed: UseMac takes 0 to 6, but a 1 becomes 6.
            EXPECT_EQ(stored, option.InRange(number));
            // A flag's mirror only tells zero from non-zero, so the stored number cannot be had
            // back from it: a stored 7 is in effect as 1. Other options must give back exactly
            // what is stored.
            const std::uint32_t inEffect =
                row.type == OptionType::Flag ? (stored != 0 ? 1u : 0u) : stored;
            EXPECT_EQ(option.InEffect(), inEffect);
            // The second way in: the number just stored is read from the store and converted
            // again, and must leave the mirror as Set left it.
            option.Load();
            EXPECT_EQ(option.InEffect(), inEffect);
        }
    }
}

TEST_F(OptionTable, AnEmptyStoreGetsEveryOptionWithItsDefault)
{
    Load();
    for (const Row &option : kRows) {
        // Only options loaded at start have their default written by Load. The others stay absent
        // from the store until something reads or sets them.
        if (!option.option.Row().loadedAtStart)
            continue;
        // Left out because its value depends on another option: with an empty PrintImagePath the
        // switch is passed over, which is checked on its own below.
        if (option.option.Row().key == std::string("PrintImage"))
            continue;
        if (const auto *number = std::get_if<std::uint32_t>(&option.defaultValue))
            EXPECT_EQ(StoredNumber(option.section, option.key), *number) << option.key;
        else
            EXPECT_EQ(StoredText(option.section, option.key),
                      std::get<const char *>(option.defaultValue))
                << option.key;
    }
    // Options read where they are used are not stored at start.
    EXPECT_EQ(StoredNumber("RMonitor", "Port"), -1);
    // Without a picture to print the image switch is not even read.
    EXPECT_EQ(StoredNumber("Miscl", "PrintImage"), -1);

    CRaceData &race = Race();
    CDecoderLink &link = Link();
    EXPECT_EQ(link.m_decoderType.load(), 1);
    // Follows from the decoder type: type 1 counts 65536 ticks a second, type 0 counts 16000.
    // Times kept in ticks depend on it, so the backup interval of 1 second below comes to 1 *
    // 65536 ticks.
    EXPECT_EQ(g_TicksPerSecond.load(), 65536u);
    EXPECT_EQ(g_DemoMode.load(), 0u);
    EXPECT_EQ(g_Precision.load(), 3u);
    EXPECT_EQ(g_PrecisionXML.load(), 3u);
    EXPECT_EQ(g_PrecisionRMon.load(), 3u);
    EXPECT_EQ(g_PrecisionCrossTime.load(), 0u);
    EXPECT_EQ(race.m_backupIntervalSec.load(), 1u);
    EXPECT_EQ(race.BackupIntervalTicks(), 65536);
    EXPECT_EQ(g_FtpXmlUpdateInterval.load(), 5u);
    EXPECT_EQ(race.m_bAutoDeleteRestart.load(), 1);
    EXPECT_EQ(race.m_bCautionScore.load(), 0);
    EXPECT_EQ(race.m_bPrintImage.load(), 0u);
    // The engine starts the header extension at 6; "UseMac" 0 takes it away.
    EXPECT_EQ(link.m_headerExtLen.load(), 0);
    EXPECT_EQ(Sign().m_displayMode, 0);
    EXPECT_TRUE(g_OpenPath.empty());
    // This path falls back on the save folder when it is empty; here both are empty, so there is
    // nothing to take over.
    EXPECT_TRUE(g_AddRacesPath.empty());
    EXPECT_TRUE(g_FtpXmlPassword.empty());
    // Filling an empty store is a normal start and must not put up a message.
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(OptionTable, StoredValuesAreConvertedIntoTheirMirrors)
{
    // Decoder type 0 is chosen because it differs from the default: the minimum lap time can only
    // come out right below if it is converted with this type's 16000 ticks and not with 65536.
    Store("DecoderType", 0);
    Store("MinTime", 10);
    Store("MinPower", 40);
    Store("CountCaution", 7);
    Store("UseDB", 5);
    Store("UseMac", 1);
    Store("DisplayMode", 3);
    Store("OpenPath", "/races/open");
    Store("OrgName", "Speedway Club");
    WriteSettingDword(kSettingsRoot, "RMonitor", "RMonNonStandard", 1);
    // "SavePath" is missing between two stored texts: it takes its own default.
    Store("AddRacesPath", "/races/upload");
    // Text that is no number must load as 0 and not stop the options after it from loading;
    // TimeCorrection and SaveWebPath, which come later in the table, are checked for that too.
    Store("TrackLength", "abc");
    Store("TimeCorrection", "0.5");
    Store("SaveWebPath", std::string(300, 'w'));
    Load();

    CRaceData &race = Race();
    EXPECT_EQ(g_TicksPerSecond.load(), 16000u);
    EXPECT_EQ(Link().m_decoderType.load(), 0);
    // 10 seconds at 16000 ticks each give 160000. The stored value stays in seconds; only the
    // limit is in ticks.
    EXPECT_EQ(race.MinLapTicks(), 10 * 16000);
    // The mirror counts half decibels, so the stored 40 becomes 80.
    EXPECT_EQ(race.m_minPower.load(), 80);
    // The flags were stored as 7 and 5. Their mirrors hold 1 for any number but 0, so code that
    // compares them with 1 works whatever was stored.
    EXPECT_EQ(race.m_bCautionScore.load(), 1);
    EXPECT_EQ(g_UseBackOfficeDb.load(), 1u);
    EXPECT_EQ(Link().m_headerExtLen.load(), 6);
    EXPECT_EQ(Sign().m_displayMode, 3);
    EXPECT_EQ(g_OpenPath, "/races/open");
    EXPECT_EQ(g_OrgName, "Speedway Club");
    EXPECT_EQ(g_RMonNonStandard.load(), 1u);
    EXPECT_EQ(g_SavePath, "");
    EXPECT_EQ(g_AddRacesPath, "/races/upload");
    EXPECT_EQ(race.m_defaultTrackLength.load(), 0.0f);
    EXPECT_DOUBLE_EQ(race.m_timeCorrection.load(), 0.5);
    // Texts are taken whole, however long.
    EXPECT_EQ(g_SaveWebPath, std::string(300, 'w'));
}

// The fallback is worked out at load and stays in the mirror. The store keeps the empty text, so a
// save folder changed later is followed at the next start instead of being fixed by the first one.
TEST_F(OptionTable, TheUploadChooserStartsInTheSaveFolderWhenItHasNoneOfItsOwn)
{
    Store("SavePath", "/races/saved");
    Load();
    EXPECT_EQ(g_AddRacesPath, "/races/saved");
    EXPECT_EQ(StoredText("Miscl", "AddRacesPath"), "");
}

TEST_F(OptionTable, ThePictureIsPrintedOnlyWhenItIsThere)
{
    // The switch stays on in the store through all three loads; only what the path leads to
    // changes. The switch in effect is therefore the stored one and the presence of the file taken
    // together.
    Store("PrintImage", 1);
    Store("PrintImagePath", m_dir.File("logo.bmp"));
    Load();
    EXPECT_EQ(Race().m_bPrintImage.load(), 0u);

    // Two bytes are enough, since the load only asks whether a file is there and does not check
    // that it is a readable picture.
    WriteFileBytes(m_dir.File("logo.bmp"), "BM");
    Load();
    EXPECT_EQ(Race().m_bPrintImage.load(), 1u);

    // A folder is no picture.
    Store("PrintImagePath", m_dir.Path());
    Load();
    EXPECT_EQ(Race().m_bPrintImage.load(), 0u);
}

TEST_F(OptionTable, NumbersThatWouldBreakTheProgramAreBroughtIntoRange)
{
    struct Case
    {
        const char *key;
        std::uint32_t stored;
        std::uint32_t loaded;
    };
    const Case cases[] = {
        {"MinPower", 130, 127},
        {"MinPower", 0xFFFFFFFFu, 127},
        {"FtpXmlUpdateInterval", 0, 1},
        {"FtpXmlUpdateInterval", 0xFFFFFFFFu, 2147483},
        {"DecoderType", 9, 4},
        {"Precision", 7, 4},
        {"PrecisionXML", 0xFFFFFFFFu, 4},
        {"PrecisionRMon", 9, 4},
        {"PrecisionCrossTime", 5, 4},
        // The header extension is none or the six bytes of a MAC address.
        {"UseMac", 1, 6},
        {"UseMac", 0xFFFFFFFFu, 6},
    };
    for (const Case &c : cases) {
        // Each case goes through the same store, and Load must write the corrected number back,
        // not just use it. Values of earlier cases stay stored, so after the loop each mirror
        // holds the result of the last case for its key.
        Store(c.key, c.stored);
        Load();
        EXPECT_EQ(StoredNumber("Miscl", c.key), c.loaded) << c.key << " " << c.stored;
    }
    CRaceData &race = Race();
    // The limit of 127 decibels becomes 254 half decibels, which still fits a byte; 128 would give
    // 256 and wrap to 0, turning the highest limit into none.
    EXPECT_EQ(race.m_minPower.load(), 254);
    EXPECT_EQ(Link().m_decoderType.load(), 4);
    EXPECT_EQ(g_Precision.load(), 4u);
    EXPECT_EQ(g_PrecisionXML.load(), 4u);
    EXPECT_EQ(g_PrecisionRMon.load(), 4u);
    EXPECT_EQ(g_PrecisionCrossTime.load(), 4u);
    EXPECT_EQ(g_FtpXmlUpdateInterval.load(), 2147483u);
    EXPECT_EQ(Link().m_headerExtLen.load(), 6);

    // The sign positions are read where the sign is set up, into the range its spin offers.
    WriteSettingDword(kSettingsRoot, "Miscl", "NSignPos", 99);
    // Not loaded at start, so Get itself has to apply the range. It returns 50 for the stored 99
    // and also writes the 50 back, as the next line checks.
    EXPECT_EQ(Option::NSignPos.Get(), 50u);
    EXPECT_EQ(StoredNumber("Miscl", "NSignPos"), 50);
}

// Apply is the half of Set that changes the mirror: the range and the conversion are applied as
// usual, but the store is not touched. Set is Apply's effect together with storing.
TEST_F(OptionTable, AnOptionCanBeInEffectBeforeItIsStored)
{
    Option::FtpXmlUpdateInterval.Apply(0);
    EXPECT_EQ(g_FtpXmlUpdateInterval.load(), 1u);
    Option::FtpXmlPath.Apply("/live");
    EXPECT_EQ(g_FtpXmlPath, "/live");
    EXPECT_EQ(StoredNumber("Miscl", "FtpXmlUpdateInterval"), -1);
    // StoredText returns this marker for a value that is absent, so that it is not mistaken for a
    // stored empty text.
    EXPECT_EQ(StoredText("Miscl", "FtpXmlPath"), "<missing>");
    // The half-dB steps come from the one conversion, as when the option is set or loaded.
    Option::MinPower.Apply(200);
    EXPECT_EQ(Race().m_minPower.load(), 254);
    // Read back through the reverse conversion: 200 is brought down to 127, kept as 254 half
    // decibels and halved to 127 again.
    EXPECT_EQ(Option::MinPower.InEffect(), 127u);
    EXPECT_EQ(StoredNumber("Miscl", "MinPower"), -1);
}

TEST_F(OptionTable, TheFeedPasswordIsReadThroughTheSecretService)
{
    // Stored before protection existed: used as it stands.
    Store("FtpXmlPassword", "plain pw");
    Load();
    EXPECT_EQ(g_FtpXmlPassword, "plain pw");

    // Returns 0 on success. Only the store is written here; the mirror takes the new password with
    // the next Load.
    ASSERT_EQ(WriteProtectedSetting("Miscl", "FtpXmlPassword", "s3cret"), 0);
    const std::string stored = StoredText("Miscl", "FtpXmlPassword");
    // The stored text must be marked as protected and must not contain the password in the clear.
    // Both are checked, as a marked value could still carry the plain text after its mark.
    EXPECT_TRUE(SecretProtector::IsProtected(stored));
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    Load();
    EXPECT_EQ(g_FtpXmlPassword, "s3cret");

    // Another user's value does not open: no password, and the stored value is kept.
    Store("FtpXmlPassword", "enc1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    Load();
    // The mirror held "s3cret" from the load before, so an empty one shows that a value that
    // cannot be opened clears the password and does not leave the old one in use. The failure puts
    // up no message either.
    EXPECT_EQ(g_FtpXmlPassword, "");
    EXPECT_EQ(StoredText("Miscl", "FtpXmlPassword"),
              "enc1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(OptionTable, SettingAnOptionMeansWhatLoadingItMeans)
{
    // The same stored number gives the same limit whichever way it came in.
    ASSERT_EQ(FindOption("MinPower"), &Option::MinPower);
    // The text goes through the same range as a number: "200" is stored as 127. Below, a raw 200
    // is put into the store and loaded, and must end at the same limit of 254 half decibels.
    ASSERT_TRUE(FindOption("MinPower")->SetFromText("200"));
    EXPECT_EQ(StoredNumber("Miscl", "MinPower"), 127);
    const std::uint8_t setLimit = Race().m_minPower;
    Store("MinPower", 200);
    Load();
    EXPECT_EQ(Race().m_minPower.load(), setLimit);
    EXPECT_EQ(setLimit, 254);

    // Decoder type and minimum lap time meet in the ticks.
    ASSERT_TRUE(Option::MinTime.Set(4));
    ASSERT_TRUE(Option::DecoderType.Set(0));
    EXPECT_EQ(Race().MinLapTicks(), 4 * 16000);
    ASSERT_TRUE(Option::TrackLength.Set("402.5"));
    EXPECT_FLOAT_EQ(Race().m_defaultTrackLength.load(), 402.5f);

    std::string error;
    // Text that is no number is refused with false, and the error names the text that was refused,
    // so that the operator can see which entry was meant.
    EXPECT_FALSE(FindOption("Precision")->SetFromText("three", &error));
    EXPECT_NE(error.find("three"), std::string::npos);
    EXPECT_EQ(FindOption("NoSuchOption"), nullptr);
    // A key of two sections needs its section.
    EXPECT_EQ(FindOption("Port"), nullptr);
    // Both ports have the key "Port", so these defaults also show that each handle reads from its
    // own section.
    EXPECT_EQ(Option::RMonitorPort.Get(), 50000u);
    EXPECT_EQ(Option::ViewerPort.Get(), 6000u);
}

TEST_F(OptionTable, AChangeTheStoreCannotKeepIsInEffectAndToldOnce)
{
    // A store whose folder is gone, as on a stick pulled out while the program runs.
    CSettingsStore unwritable(m_dir.File("gone/tavrick.QSX"));
    // Replaces the store for the whole process with one local to this test, so the fixture's own
    // store has to be put back before this one goes out of scope.
    SetSettingsStore(&unwritable);
    // False says that the change was not kept, not that it was refused: the mirror and Get both
    // give the new number for the rest of the run.
    EXPECT_FALSE(Option::MinTime.Set(30));
    EXPECT_EQ(Race().m_minLapSeconds.load(), 30u);
    EXPECT_EQ(Option::MinTime.Get(), 30u);
    EXPECT_FALSE(Option::MinTime.Set(31));
    EXPECT_EQ(Race().m_minLapSeconds.load(), 31u);
    // Two failed changes, one message: a repeat for each change would stop the operator again and
    // again during a race. The count is asserted before the first text is read, as an empty list
    // has no element 0.
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_NE(m_boxes.Texts()[0].find("changes made now are not kept"), std::string::npos);
    SetSettingsStore(m_store.get());
}

TEST_F(OptionTable, ResetGivesEveryMirrorItsDefault)
{
    // Each value differs from its default, so after the load a mirror that the reset passes over
    // would still show the stored one.
    Store("DecoderType", 0);
    Store("Precision", 1);
    Store("AutoDeleteRestart", 0);
    Store("OrgName", "Club");
    Load();
    // Changes the mirrors only. The next Load would bring the stored values back into effect, as
    // the store is neither cleared nor overwritten.
    ResetOptionsToDefaults();
    EXPECT_EQ(g_TicksPerSecond.load(), 65536u);
    EXPECT_EQ(g_Precision.load(), 3u);
    EXPECT_EQ(Race().m_bAutoDeleteRestart.load(), 1);
    EXPECT_TRUE(g_OrgName.empty());
    // The store keeps what was stored.
    EXPECT_EQ(StoredNumber("Miscl", "Precision"), 1);
}
