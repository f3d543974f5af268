// tavrick-sh's back-office commands, run as the operator runs the program, on files it cannot
// use as a back-office database: the messages the Assign page shows, and empty listings.

#include "engine/settingsstore.h"
#include "tests/backoffice/db/jetsamples.h"
#include "tests/support/shellprocess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Command(ShellProcess &shell, const std::string &command, std::size_t lines)
{
    shell.Send(command);
    std::vector<std::string> read;
    for (std::size_t i = 0; i < lines; ++i)
        read.push_back(shell.ReadLine());
    return read;
}

TEST(BackOfficeShell, FilesThatCannotBeUsedAreReportedAndListNothing)
{
    JetSamples samples;
    ASSERT_TRUE(samples.DebianPresent()) << JetSamples::DebianSource() << " is missing";
    const TempDir &dir = samples.Dir();
    WriteFileBytes(dir.File("noise.mdb"), std::string(5000, '\x5a'));
    {
        ShellProcess shell(TAVRICK_SH, dir);
        ASSERT_TRUE(shell.Started());
        using Lines = std::vector<std::string>;
        EXPECT_EQ(Command(shell, "backoffice open Monitor.mdb", 3),
                  (Lines{"BOX no such table: event_data", "BOX Unable to Open Database", "BACKOFFICE open=0 database="}));
        EXPECT_EQ(Command(shell, "backoffice open noise.mdb", 3),
                  (Lines{"BOX Unrecognized database format 'noise.mdb'.", "BOX Unable to Open Database",
                         "BACKOFFICE open=0 database="}));
        EXPECT_EQ(Command(shell, "backoffice open no such file.mdb", 2),
                  (Lines{"BOX Unable to Open Database", "BACKOFFICE open=0 database="}));
        EXPECT_EQ(Command(shell, "backoffice events", 1), Lines{"END count=0"});
        EXPECT_EQ(Command(shell, "backoffice event 5", 1),
                  Lines{"ERROR text=event_5_is_not_in_the_event_list_(backoffice_events_lists_them)"});
        EXPECT_EQ(Command(shell, "backoffice motos", 1), Lines{"END count=0"});
        EXPECT_EQ(Command(shell, "backoffice event", 1), Lines{"ERROR usage=backoffice_open_PATH|events|event_ID|motos"});
        shell.Send("quit");
        EXPECT_EQ(shell.Wait(), 0);
    }
    // The last file chosen is the stored one, as the Assign page's browse control leaves it.
    CSettingsStore settings(dir.File("tavrick.QSX"));
    SetSettingsStore(&settings);
    EXPECT_EQ(ReadSettingString(kSettingsRoot, "Miscl", "DorvoDBPath", "-"), "no such file.mdb");
    SetSettingsStore(nullptr);
}

} // namespace
