// A race after STOP through tavrick-sh: the flag commands, which the function keys run whatever
// the buttons show, leave it as it is, and STOP saves it once more as it stands; and
// "save-results" and "save-results-as", the File menu's two saves run through the results
// commands: a name chosen makes the results file and its XML copy in "UploadXML", and saving
// again after a correction rewrites both, so that the upload sends what the file holds.

#include "tests/support/shellprocess.h"
#include "tests/support/tempdir.h"

#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class StoppedRaceShell : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_shell.Started()); }

    // The lines of a command up to the one that starts with the key.
    std::string Until(const std::string &command, const std::string &key)
    {
        m_shell.Send(command);
        for (std::string line = m_shell.ReadLine();; line = m_shell.ReadLine()) {
            if (line.empty() || line.rfind(key, 0) == 0)
                return line;
        }
    }

    std::string File(const std::string &name) { return ReadFileBytes(m_dir.Path() + "/" + name); }
    std::size_t Count(const std::string &folder)
    {
        std::size_t files = 0;
        for (const auto &entry : std::filesystem::directory_iterator(m_dir.Path() + "/" + folder))
            files += entry.is_regular_file();
        return files;
    }

    TempDir m_dir;
    ShellProcess m_shell{TAVRICK_SH, m_dir};
};

} // namespace

TEST_F(StoppedRaceShell, SavingAgainRewritesTheCopyTheUploadSends)
{
    // STOP's chooser is cancelled: only the autosave copy, which has no XML copy.
    EXPECT_EQ(Until("class Heat\nassign 11 7 Lee Ann - -\nassign 12 8 Roe Bo - -\nflag green\n"
                    "x 1 11 10\nx 2 12 11\nx 3 11 70\nx 4 12 72\nflag stopped",
                    "CHOOSER"),
              "CHOOSER kind=save path=./Results/Heat");
    EXPECT_EQ(Until("save-results-as Results/race1.csv", "SAVED"), "SAVED written=1 path=./Results/race1.csv");
    ASSERT_EQ(Count("UploadXML"), 1u);
    EXPECT_NE(File("UploadXML/race1.xml").find("<LASTNAME>Lee</LASTNAME>"), std::string::npos);

    // The name corrected after the race, then Save Results: no chooser, both files rewritten.
    EXPECT_EQ(Until("assign 11 7 Leigh Ann - -\nsave-results", "SAVED"), "SAVED written=1 path=./Results/race1.csv");
    EXPECT_NE(File("Results/race1.csv").find("Leigh,Ann"), std::string::npos);
    const std::string xml = File("UploadXML/race1.xml");
    EXPECT_NE(xml.find("<LASTNAME>Leigh</LASTNAME>"), std::string::npos);
    EXPECT_EQ(xml.find("<LASTNAME>Lee</LASTNAME>"), std::string::npos);
    EXPECT_EQ(Count("UploadXML"), 1u);
    EXPECT_EQ(Count("AutoSave"), 1u);

    // Save Results As asks even with a file in hand; the new name has its own copy.
    EXPECT_EQ(Until("save-results-as", "ERROR"), "ERROR usage=save-results-as_PATH");
    m_shell.Send("save-results-as Results/race2.csv");
    EXPECT_EQ(m_shell.ReadLine(), "CHOOSER kind=save path=./Results/race1");
    EXPECT_EQ(m_shell.ReadLine(), "SAVED written=1 path=./Results/race2.csv");
    EXPECT_EQ(Count("UploadXML"), 2u);
}

TEST_F(StoppedRaceShell, WithoutAFileInHandSaveResultsAsksForOne)
{
    EXPECT_EQ(Until("class Heat\nassign 11 7 Lee Ann - -\nflag green\nx 1 11 10\nx 2 11 70\nsave-results",
                    "CHOOSER"),
              "CHOOSER kind=save path=./Results");
    EXPECT_EQ(m_shell.ReadLine(), "SAVED written=0 path=");
    EXPECT_FALSE(FileExists(m_dir.Path() + "/UploadXML"));
    EXPECT_EQ(Until("save-results Results/heat.csv", "SAVED"), "SAVED written=1 path=./Results/heat.csv");
    EXPECT_TRUE(FileExists(m_dir.Path() + "/UploadXML/heat.xml"));
}

TEST_F(StoppedRaceShell, TheFlagCommandsLeaveItAsItIs)
{
    const std::string race = "opt AutoCaution 1\nopt AutoDeleteRestart 1\nclass Heat\nassign 11 7 Lee Ann - -\n"
                             "assign 12 8 Roe Bo - -\nflag green\nx 1 11 10\nx 2 12 11\nx 3 11 70\nx 4 12 72\n"
                             "flag stopped";
    EXPECT_EQ(Until(race, "CHOOSER"), "CHOOSER kind=save path=./Results/Heat");
    const auto dump = [this] {
        m_shell.Send("dump log\ndump standings\nstates");
        std::string lines;
        for (std::string line = m_shell.ReadLine(); !line.empty(); line = m_shell.ReadLine()) {
            lines += line + "\n";
            if (line.rfind("STATES", 0) == 0)
                break;
        }
        return lines;
    };
    const std::string stopped = dump();
    const std::string recovery = File("recovery.csv");
    m_shell.Send("flag caution\nflag cautionscore\nflag red\nflag finish");
    EXPECT_EQ(dump(), stopped);
    EXPECT_EQ(File("recovery.csv"), recovery);
    EXPECT_EQ(Count("AutoSave"), 1u);

    // STOP saves the stopped session again as it stands, and asks for its name once more.
    EXPECT_EQ(Until("flag stopped", "CHOOSER"), "CHOOSER kind=save path=./Results/Heat");
    EXPECT_EQ(dump(), stopped);
    EXPECT_EQ(File("recovery.csv"), recovery);
    EXPECT_EQ(Count("AutoSave"), 2u);
    EXPECT_FALSE(FileExists(m_dir.Path() + "/UploadXML"));
}

TEST_F(StoppedRaceShell, BeforeAnySessionStopSavesNothing)
{
    m_shell.Send("class Heat\nflag stopped\nstates");
    for (std::string line = m_shell.ReadLine(); line.rfind("STATES", 0) != 0; line = m_shell.ReadLine()) {
        ASSERT_FALSE(line.empty()) << "no STATES line";
        EXPECT_NE(line.rfind("CHOOSER", 0), 0u) << line;
    }
    EXPECT_FALSE(FileExists(m_dir.Path() + "/AutoSave"));
}

