// The option table: the options as the program loads them at start (defaults into an empty
// store, the conversions into their mirrors, stored values that would break the program), and
// setting one as the operator's change does.

#include "ui/core/optiontable.h"

#include "engine/options.h"
#include "links/signwriter.h"
#include "platform/secretprotector.h"
#include "tests/ui/uifixture.h"
#include "engine/protectedsettings.h"

#include <cmath>
#include <variant>
#include <vector>

namespace {

// The alternative held by the value tells how the option is stored: a std::uint32_t is compared
// through StoredNumber, a const char * through StoredText. The u suffix gives the number literals
// exactly the first type.
struct Default
{
    const char *section;
    const char *key;
    std::variant<std::uint32_t, const char *> value;
};

// Every option of the loader with the default it must leave in an empty store.
const std::vector<Default> kDefaults = {
    {"Miscl", "DecoderType", 1u}, {"Miscl", "DemoMode", 0u}, {"Miscl", "BackupInterval", 1u},
    {"Miscl", "MinTime", 0u}, {"Miscl", "MinPower", 0u}, {"Miscl", "MinHits", 0u},
    {"Miscl", "TrackLength", "0"}, {"Miscl", "Metric", 0u}, {"Miscl", "CountCaution", 0u},
    {"Miscl", "CountRestart", 0u}, {"Miscl", "RaceToYellow", 0u}, {"Miscl", "AutoCaution", 0u},
    {"Miscl", "UpdateScoreboardScoredCaution", 0u}, {"Miscl", "AutoDeleteRestart", 1u},
    {"Miscl", "UseRaceResultsForLineup", 0u}, {"Miscl", "CountFirstCross", 0u},
    {"Miscl", "CountFirstCrossOnGreen", 0u}, {"Miscl", "AutoFinish", 0u}, {"Miscl", "LastLap", 0u},
    {"Miscl", "2ToGo", 0u}, {"Miscl", "OpenPath", ""}, {"Miscl", "SavePath", ""},
    {"Miscl", "AddRacesPath", ""}, {"Miscl", "SaveHTMLPath", ""}, {"Miscl", "SaveCSVPath", ""},
    {"Miscl", "ExportXML", 0u}, {"Miscl", "SaveWebPath", ""}, {"Miscl", "PrintImagePath", ""},
    {"Miscl", "DorvoDBPath", ""}, {"Miscl", "OrgName", ""}, {"Miscl", "UseDB", 0u},
    {"Miscl", "Sound", 0u}, {"Miscl", "Precision", 3u}, {"Miscl", "PrecisionXML", 3u},
    {"Miscl", "PrecisionRMon", 3u}, {"Miscl", "PrecisionCrossTime", 0u}, {"Miscl", "DisplayMode", 0u},
    {"Miscl", "CountUpTimer", 0u}, {"Miscl", "SendDakSP", 0u}, {"Miscl", "ShowLeadingZeros", 0u},
    {"Miscl", "ShowManualTimes", 0u}, {"Miscl", "EnableFtp", 0u}, {"Miscl", "FtpXmlServer", ""},
    {"Miscl", "FtpXmlServerIP", ""}, {"Miscl", "FtpXmlUsername", ""},
    {"Miscl", "FtpXmlPassword", ""}, {"Miscl", "FtpXmlPath", ""},
    {"Miscl", "FtpXmlUpdateInterval", 5u}, {"Miscl", "TimeCountdown", 0u}, {"Miscl", "UseMac", 0u},
    {"Miscl", "WriteXmlTimes", 0u}, {"Miscl", "WriteFtpXmlTimes", 0u},
    {"RMonitor", "RMonNonStandard", 0u},
    {"Miscl", "FreezePlaceScoredCaution", 0u}, {"Miscl", "ShowCautionTimeSpeed", 0u},
    {"Miscl", "PrintWysiwyg1", 0u}, {"Miscl", "ShowTOD", 0u}, {"Miscl", "GMTTime", 0u},
    {"Miscl", "ShowTODDate", 0u}, {"Miscl", "TimeCorrection", "0"},
};

// Each test writes raw values into the store, runs the loader and then looks at both sides: the
// store, which the loader may correct, and the globals and members that mirror it. A value stored
// after Load reaches its mirror only with the next Load.
class OptionTable : public UiFixture
{
protected:
    void Load() { LoadOptions(); }

    // A call such as Store("DecoderType", 0) lands here and not in the text overload, although 0
    // could also be a null pointer: the conversion between integers ranks above building a
    // std::string.
    void Store(const char *key, std::uint32_t number)
    {
        WriteSettingDword(kSettingsRoot, "Miscl", key, number);
    }
    void Store(const char *key, const std::string &text)
    {
        WriteSettingString(kSettingsRoot, "Miscl", key, text);
    }
};

} // namespace

// The table is checked against the store first. After it come the mirrors, whose values can differ
// from the stored ones because the loader converts them.
TEST_F(OptionTable, AnEmptyStoreGetsEveryOptionWithItsDefault)
{
    Load();
    for (const Default &option : kDefaults) {
        // get_if gives null for a text default, so the std::get in the else branch cannot throw.
        if (const auto *number = std::get_if<std::uint32_t>(&option.value))
            EXPECT_EQ(StoredNumber(option.section, option.key), *number) << option.key;
        else
            EXPECT_EQ(StoredText(option.section, option.key), std::get<const char *>(option.value))
                << option.key;
    }
    // Without a picture to print the image switch is not even read.
    EXPECT_EQ(StoredNumber("Miscl", "PrintImage"), -1);

    CRaceData &race = TheRaceData();
    CDecoderLink &link = TheDecoderLink();
    EXPECT_EQ(link.m_decoderType.load(), 1);
    // The tick rate follows from the decoder type: type 1, the default, gives 65536 ticks a
    // second, while type 0 gives 16000, as the next test shows.
    EXPECT_EQ(g_TicksPerSecond.load(), 65536u);
    EXPECT_EQ(g_DemoMode.load(), 0u);
    EXPECT_EQ(g_Precision.load(), 3u);
    EXPECT_EQ(g_PrecisionXML.load(), 3u);
    EXPECT_EQ(g_PrecisionRMon.load(), 3u);
    EXPECT_EQ(g_PrecisionCrossTime.load(), 0u);
    EXPECT_EQ(race.m_backupIntervalSec.load(), 1u);
    // The interval of 1 second is also held in ticks: 1 * 65536. It therefore depends on the
    // decoder type being loaded as well.
    EXPECT_EQ(race.BackupIntervalTicks(), 65536);
    EXPECT_EQ(g_FtpXmlUpdateInterval.load(), 5u);
    EXPECT_EQ(race.m_bAutoDeleteRestart.load(), 1);
    EXPECT_EQ(race.m_bCautionScore.load(), 0);
    EXPECT_EQ(race.m_bPrintImage.load(), 0u);
    // The engine starts the header extension at 6; "UseMac" 0 takes it away.
    EXPECT_EQ(link.m_headerExtLen.load(), 0);
    EXPECT_EQ(TheSignWriter().m_displayMode, 0);
    EXPECT_TRUE(g_OpenPath.empty());
    EXPECT_TRUE(g_AddRacesPath.empty());
    EXPECT_TRUE(g_FtpXmlPassword.empty());
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// The stored values are chosen so that the mirror differs from its default wherever a conversion
// should show. A mirror left untouched by Load would fail here.
TEST_F(OptionTable, StoredValuesAreConvertedIntoTheirMirrors)
{
    Store("DecoderType", 0);
    Store("MinTime", 10);
    Store("MinPower", 40);
    // Switches are reduced to 0 or 1 in their mirrors: the 7 stored here and the 5 for "UseDB"
    // both have to arrive as 1.
    Store("CountCaution", 7);
    Store("UseDB", 5);
    Store("UseMac", 1);
    Store("DisplayMode", 3);
    Store("OpenPath", "/races/open");
    Store("OrgName", "Speedway Club");
    WriteSettingDword(kSettingsRoot, "RMonitor", "RMonNonStandard", 1);
    // "SavePath" is missing between two stored texts: it takes its own default.
    Store("AddRacesPath", "/races/upload");
    // A text that is no number gives a track length of 0 and does not stop the load; the options
    // after it still get their values.
    Store("TrackLength", "abc");
    Store("TimeCorrection", "0.5");
    Store("SaveWebPath", std::string(300, 'w'));
    Load();

    CRaceData &race = TheRaceData();
    EXPECT_EQ(g_TicksPerSecond.load(), 16000u);
    EXPECT_EQ(TheDecoderLink().m_decoderType.load(), 0);
    // The lap limit is stored in seconds and kept in ticks of the loaded decoder type: 10 s at
    // type 0 is 160000 ticks. With the rate of type 1 it would be 655360.
    EXPECT_EQ(race.MinLapTicks(), 10 * 16000);
    // The power limit is doubled on its way into the mirror, so a stored 40 becomes 80.
    EXPECT_EQ(race.m_minPower.load(), 80);
    EXPECT_EQ(race.m_bCautionScore.load(), 1);
    EXPECT_EQ(g_UseBackOfficeDb.load(), 1u);
    EXPECT_EQ(TheDecoderLink().m_headerExtLen.load(), 6);
    EXPECT_EQ(TheSignWriter().m_displayMode, 3);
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

// Only the mirror borrows the save folder. The store keeps an empty text for "AddRacesPath", so a
// later change of "SavePath" is still followed at the next load.
TEST_F(OptionTable, TheUploadChooserStartsInTheSaveFolderWhenItHasNoneOfItsOwn)
{
    Store("SavePath", "/races/saved");
    Load();
    EXPECT_EQ(g_AddRacesPath, "/races/saved");
    EXPECT_EQ(StoredText("Miscl", "AddRacesPath"), "");
}

// Three loads run on one store: the path names a missing file, then a real file, then a folder.
// The switch is stored as 1 just once, so the second load also proves that the refused first one
// did not clear it.
TEST_F(OptionTable, ThePictureIsPrintedOnlyWhenItIsThere)
{
    Store("PrintImage", 1);
    Store("PrintImagePath", m_dir.File("logo.bmp"));
    Load();
    EXPECT_EQ(TheRaceData().m_bPrintImage.load(), 0u);

    WriteFileBytes(m_dir.File("logo.bmp"), "BM");
    Load();
    EXPECT_EQ(TheRaceData().m_bPrintImage.load(), 1u);

    // A folder is no picture.
    Store("PrintImagePath", m_dir.Path());
    Load();
    EXPECT_EQ(TheRaceData().m_bPrintImage.load(), 0u);
}

// Out-of-range numbers are corrected in the store as well as in the mirror. 0xFFFFFFFF has to end
// at the upper limit, which it would miss if it were read as a signed -1 and raised to the lower
// one.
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
    // The cases share one store, and a key keeps the result of its last row. The mirror checks
    // after the loop depend on that, so a new row at the end of a key's group can change what they
    // must expect.
    for (const Case &c : cases) {
        Store(c.key, c.stored);
        Load();
        EXPECT_EQ(StoredNumber("Miscl", c.key), c.loaded) << c.key << " " << c.stored;
    }
    CRaceData &race = TheRaceData();
    // The limit of 127 leaves room for the doubling: 2 * 127 is 254, which fits the std::uint8_t
    // that a later test copies the limit into, while 2 * 128 would not.
    EXPECT_EQ(race.m_minPower.load(), 254);
    EXPECT_EQ(TheDecoderLink().m_decoderType.load(), 4);
    EXPECT_EQ(g_Precision.load(), 4u);
    EXPECT_EQ(g_PrecisionXML.load(), 4u);
    EXPECT_EQ(g_PrecisionRMon.load(), 4u);
    EXPECT_EQ(g_PrecisionCrossTime.load(), 4u);
    EXPECT_EQ(g_FtpXmlUpdateInterval.load(), 2147483u);
    EXPECT_EQ(TheDecoderLink().m_headerExtLen.load(), 6);

    // The sign positions are read where the sign is set up, into the range its spin offers.
    WriteSettingDword(kSettingsRoot, "Miscl", "NSignPos", 99);
    // Reading a single option corrects it too: 99 comes back as 50, and the 50 replaces it in the
    // store without a call of Load.
    EXPECT_EQ(OptionNumber("Miscl", "NSignPos"), 50u);
    EXPECT_EQ(StoredNumber("Miscl", "NSignPos"), 50);
}

// The Apply functions change the mirror and leave the store alone. They keep to the same range as
// the loader, so an interval of 0 takes effect as 1 while the store still has no entry: -1 for a
// number, "<missing>" for a text.
TEST_F(OptionTable, AnOptionCanBeInEffectBeforeItIsStored)
{
    ASSERT_TRUE(ApplyOptionNumber("Miscl", "FtpXmlUpdateInterval", 0));
    EXPECT_EQ(g_FtpXmlUpdateInterval.load(), 1u);
    ASSERT_TRUE(ApplyOptionText("Miscl", "FtpXmlPath", "/live"));
    EXPECT_EQ(g_FtpXmlPath, "/live");
    EXPECT_EQ(StoredNumber("Miscl", "FtpXmlUpdateInterval"), -1);
    EXPECT_EQ(StoredText("Miscl", "FtpXmlPath"), "<missing>");
    // A text is refused for an option that holds a number, and so is a key that the table does not
    // know. The caller learns of both by the result false.
    EXPECT_FALSE(ApplyOptionText("Miscl", "MinPower", "lots"));
    EXPECT_FALSE(ApplyOptionNumber("Miscl", "NoSuchOption", 1));
}

// Three kinds of stored password are loaded in turn: plain text, a value written by the
// protected-setting service and a protected value that cannot be opened. None of them may raise a
// message box.
TEST_F(OptionTable, TheFeedPasswordIsReadThroughTheSecretService)
{
    // Stored before protection existed: used as it stands.
    Store("FtpXmlPassword", "plain pw");
    Load();
    EXPECT_EQ(g_FtpXmlPassword, "plain pw");

    ASSERT_TRUE(WriteProtectedSetting("Miscl", "FtpXmlPassword", "s3cret"));
    const std::string stored = StoredText("Miscl", "FtpXmlPassword");
    // Checking the mark alone would not be enough, since a marked value could still contain the
    // password in the clear; the search for the plain text rules that out.
    EXPECT_TRUE(SecretProtector::IsProtected(stored));
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    Load();
    EXPECT_EQ(g_FtpXmlPassword, "s3cret");

    // Another user's value does not open: no password, and the stored value is kept.
    Store("FtpXmlPassword", "enc1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    Load();
    EXPECT_EQ(g_FtpXmlPassword, "");
    // Load must not write the empty result back, or the protected value would be lost for the user
    // who can open it.
    EXPECT_EQ(StoredText("Miscl", "FtpXmlPassword"),
              "enc1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(OptionTable, SettingAnOptionMeansWhatLoadingItMeans)
{
    // The same stored number gives the same limit whichever way it came in.
    ASSERT_NE(FindOption("MinPower"), nullptr);
    ASSERT_TRUE(SetOption(*FindOption("MinPower"), "200"));
    EXPECT_EQ(StoredNumber("Miscl", "MinPower"), 127);
    // The limit is copied before the second route runs, because Load overwrites the mirror. Both
    // routes bring 200 down to 127 and double it to 254.
    const std::uint8_t setLimit = TheRaceData().m_minPower;
    Store("MinPower", 200);
    Load();
    EXPECT_EQ(TheRaceData().m_minPower.load(), setLimit);
    EXPECT_EQ(setLimit, 254);

    // Decoder type and minimum lap time meet in the ticks.
    ASSERT_TRUE(SetOptionNumber("Miscl", "MinTime", 4));
    // The order matters here. The lap time is set while the decoder type is still 1, which makes
    // it 4 * 65536 ticks; the change to type 0 then has to work it out again as 64000.
    ASSERT_TRUE(SetOptionNumber("Miscl", "DecoderType", 0));
    EXPECT_EQ(TheRaceData().MinLapTicks(), 4 * 16000);
    ASSERT_TRUE(SetOptionText("Miscl", "TrackLength", "402.5"));
    EXPECT_FLOAT_EQ(TheRaceData().m_defaultTrackLength.load(), 402.5f);

    std::string error;
    EXPECT_FALSE(SetOption(*FindOption("Precision"), "three", &error));
    // The message has to quote the refused text so that the operator can tell which entry was
    // wrong.
    EXPECT_NE(error.find("three"), std::string::npos);
    EXPECT_EQ(FindOption("NoSuchOption"), nullptr);
    // A key of two sections needs its section.
    EXPECT_EQ(FindOption("Port"), nullptr);
    // With the section given the two ports stay apart, each with its own default.
    EXPECT_EQ(OptionNumber("RMonitor", "Port"), 50000u);
    EXPECT_EQ(OptionNumber("Network", "Port"), 6000u);
}

TEST_F(OptionTable, ResetGivesEveryMirrorItsDefault)
{
    Store("DecoderType", 0);
    Store("Precision", 1);
    Store("AutoDeleteRestart", 0);
    Store("OrgName", "Club");
    // The load brings values other than the defaults into the mirrors first, for instance 16000
    // ticks for decoder type 0. Without it the checks after the reset would prove nothing.
    Load();
    ResetOptionsToDefaults();
    EXPECT_EQ(g_TicksPerSecond.load(), 65536u);
    EXPECT_EQ(g_Precision.load(), 3u);
    EXPECT_EQ(TheRaceData().m_bAutoDeleteRestart.load(), 1);
    EXPECT_TRUE(g_OrgName.empty());
    // The store keeps what was stored.
    EXPECT_EQ(StoredNumber("Miscl", "Precision"), 1);
}
