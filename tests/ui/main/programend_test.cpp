// The program's end on the real program, however it comes: SIGTERM (a logout, a shutdown, a
// kill) right after a save of a long race ends it as File > Exit does, the file and its copy
// for the upload whole on the disk; Exit ends the process and lets its lock files go; a second
// copy started in the same folder says so in one box and ends without timing; a printout under
// way never holds a shutdown, and Exit asks whether to wait for it.

#include "engine/settingsstore.h"
#include "platform/files.h"
#include "tests/print/pdffile.h"
#include "tests/support/patience.h"
#include "tests/support/resultsfiletext.h"
#include "tests/support/scopedenv.h"
#include "tests/support/shellprocess.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>

namespace {

class ProgramEnd : public ::testing::Test
{
protected:
    ProgramEnd() : m_platform("QT_QPA_PLATFORM", "offscreen"), m_config("XDG_CONFIG_HOME", m_dir.File("config").c_str())
    {
        CSettingsStore store(m_dir.File("tavrick.QSX"));
        SetSettingsStore(&store);
        WriteSettingDword(kSettingsRoot, "Miscl", "DemoMode", 1);
        SetSettingsStore(nullptr);
    }

    std::unique_ptr<ShellProcess> Launch()
    {
        auto program = std::make_unique<ShellProcess>(TAVRICK_DRIVER, m_dir);
        EXPECT_TRUE(program->Started());
        return program;
    }
    // The first line the command prints that starts with the key.
    static std::string Command(ShellProcess &program, const std::string &command, const std::string &key)
    {
        program.Send(command);
        return Awaited(program, key);
    }
    // The next line the program prints that starts with the key.
    static std::string Awaited(ShellProcess &program, const std::string &key)
    {
        for (int i = 0; i < 100; ++i) {
            const std::string line = program.ReadLine();
            if (line.empty() || line.starts_with(key))
                return line;
        }
        return {};
    }
    bool Exists(const std::string &name) const { return FileExists(m_dir.File(name)); }
    // The race of the file opened, the Timing page shown.
    void OpenRace(ShellProcess &program, int crossings)
    {
        WriteFileBytes(m_dir.File("race.csv"), LongRaceText(crossings));
        program.Send("chooser race.csv");
        ASSERT_EQ(Command(program, "menu open", "MENU"), "MENU name=open");
        ASSERT_EQ(Command(program, "tab 2", "TAB"), "TAB n=2");
    }
    // Nothing half written in the data folder.
    void ExpectNoTemporaryFiles() const
    {
        for (const auto &entry : std::filesystem::recursive_directory_iterator(m_dir.Path()))
            EXPECT_EQ(entry.path().filename().string().find(".~"), std::string::npos) << entry.path();
    }

    TempDir m_dir;
    ScopedEnv m_platform;
    ScopedEnv m_config;
};

} // namespace

TEST_F(ProgramEnd, SigtermRightAfterASaveOfALongRaceLeavesItsFilesWhole)
{
    WriteFileBytes(m_dir.File("long.csv"), LongRaceText(300000));
    auto program = Launch();
    program->Send("chooser long.csv");
    ASSERT_EQ(Command(*program, "menu open", "MENU"), "MENU name=open");
    // The session saved under one name and waited for, then under another and ended at once.
    program->Send("chooser first.csv");
    ASSERT_EQ(Command(*program, "menu saveas", "MENU"), "MENU name=saveas");
    ASSERT_EQ(Command(*program, "saved", "SAVED"), "SAVED written=1");
    program->Send("chooser second.csv");
    ASSERT_EQ(Command(*program, "menu saveas", "MENU"), "MENU name=saveas");
    program->Terminate();
    EXPECT_EQ(program->Wait(), 0);

    const std::string first = ReadFileBytes(m_dir.File("first.csv"));
    ASSERT_GT(first.size(), 300000u * 40);
    const std::string second = ReadFileBytes(m_dir.File("second.csv"));
    EXPECT_TRUE(second == first) << "second.csv holds " << second.size() << " bytes of " << first.size();
    // Its copy for the upload lists every car.
    const std::string copy = ReadFileBytes(m_dir.File("UploadXML/second.xml"));
    std::size_t cars = 0;
    for (auto at = copy.find("<CAR>"); at != std::string::npos; at = copy.find("<CAR>", at + 1))
        ++cars;
    EXPECT_EQ(cars, 200u);
    EXPECT_TRUE(copy.ends_with("</RACEDATA>\r\n"));
    // Nothing half written beside them, and the files of the running program gone with it.
    for (const auto &entry : std::filesystem::directory_iterator(m_dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".~"), std::string::npos) << entry.path();
    EXPECT_FALSE(Exists("tavrick.QSX.lock"));
    EXPECT_FALSE(Exists("recovery.csv.lock"));
}

TEST_F(ProgramEnd, ExitEndsTheProgramAndLetsItsFilesGo)
{
    auto program = Launch();
    ASSERT_EQ(Command(*program, "tab 2", "TAB"), "TAB n=2");
    ASSERT_TRUE(Exists("tavrick.QSX.lock"));
    ASSERT_TRUE(Exists("recovery.csv.lock"));
    ASSERT_EQ(Command(*program, "menu exit", "MENU"), "MENU name=exit");
    EXPECT_EQ(program->Wait(), 0);
    EXPECT_FALSE(Exists("tavrick.QSX.lock"));
    EXPECT_FALSE(Exists("recovery.csv.lock"));
}

TEST_F(ProgramEnd, ASecondCopyInTheSameFolderSaysSoAndEnds)
{
    auto first = Launch();
    ASSERT_EQ(Command(*first, "tab 2", "TAB"), "TAB n=2");
    auto second = Launch();
    const std::string box = second->ReadLine();
    EXPECT_TRUE(box.starts_with("BOX Tavrick is already running in the data folder \"" + m_dir.Path() + "\" (process "))
        << box;
    EXPECT_EQ(second->Wait(), 3);
    // The first copy times on, its files its own.
    EXPECT_EQ(Command(*first, "press green", "PRESSED"), "PRESSED name=green enabled=1");
    EXPECT_TRUE(Exists("recovery.csv.lock"));
}

// A logout or a shutdown while the printouts of a long race are laid out: both are given up and
// the program ends as it ends at once, the operator's file under a printout's name as it was
// and nothing half written beside it.
TEST_F(ProgramEnd, SigtermDuringPrintoutsOfALongRaceGivesThemUpAndEnds)
{
    const std::string operatorsFile = "%PDF-1.4\n% the operator's own file\n";
    WriteFileBytes(m_dir.File("all.pdf"), operatorsFile);
    auto program = Launch();
    OpenRace(*program, 300000);
    ASSERT_EQ(Command(*program, "print all all.pdf", "PRINTING"), "PRINTING name=all");
    ASSERT_EQ(Command(*program, "print grid grid.pdf", "PRINTING"), "PRINTING name=grid");
    program->Terminate();
    EXPECT_EQ(program->Wait(), 0);
    EXPECT_EQ(ReadFileBytes(m_dir.File("all.pdf")), operatorsFile);
    EXPECT_FALSE(Exists("grid.pdf"));
    ExpectNoTemporaryFiles();
    EXPECT_FALSE(Exists("tavrick.QSX.lock"));
}

// File > Exit during a printout asks whether to wait for it: No gives it up and ends at once,
// Yes ends once the file has the printout and the operator has been told so.
TEST_F(ProgramEnd, ExitDuringAPrintoutAsksWhetherToWaitForIt)
{
    const std::string question = "BOX A printout is still being made.  Wait for it before Tavrick ends?\\n\\n"
                                 "Yes waits for the printout; No cancels it.";
    for (const bool wait : {false, true}) {
        SCOPED_TRACE(wait ? "wait" : "cancel");
        const std::string pdf = wait ? "waited.pdf" : "cancelled.pdf";
        auto program = Launch();
        // Long enough to be under way at the Exit, short enough to be waited for.
        OpenRace(*program, wait ? 5000 : 300000);
        ASSERT_EQ(Command(*program, "print all " + pdf, "PRINTING"), "PRINTING name=all");
        program->Send(wait ? "answer yes" : "answer no");
        ASSERT_EQ(Command(*program, "menu exit", "BOX"), question);
        if (wait) {
            EXPECT_EQ(Awaited(*program, "BOX"), "BOX The printout is in " + m_dir.File(pdf) + ".");
        }
        EXPECT_EQ(program->Wait(), 0);
        EXPECT_EQ(Exists(pdf), wait);
        if (wait) {
            EXPECT_GT(ReadPdf(m_dir.File(pdf)).pages, 50);
        }
        ExpectNoTemporaryFiles();
    }
}
