// tavrick-sh's event management and results conversion against a real FTP server on 127.0.0.1,
// run as the operator runs the shell, the server's files checked on disk.

#include "tests/peers/ftpserverpeer.h"
#include "tests/upload/uploadfixture.h"
#include "tests/support/scopedenv.h"
#include "tests/support/shellprocess.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// Each Run starts a new shell in the same folder and against the same server, so the converted
// files and the remote folders of one script are there for the next.
class EventShellTest : public ::testing::Test
{
protected:
    // Comes before m_config, whose initializer reads this folder's path; members are built in the
    // order they are declared.
    TempDir m_dir;
    ScopedEnv m_config{"XDG_CONFIG_HOME", (m_dir.Path() + "/config").c_str()};
    FtpServerPeer m_server{{.users = {{"timer", "pit lane"}}}};

    void SetUp() override
    {
        ASSERT_TRUE(m_server.Running());
        mkdir(m_dir.File("results").c_str(), 0755);
        // The two good files differ in the case of name and ending, and the third has no results
        // in it, so a conversion finds 3 files and writes 2.
        WriteFileBytes(m_dir.File("results/race1.csv"), ResultsText("Pro"));
        WriteFileBytes(m_dir.File("results/RACE2.CSV"), ResultsText("Junior"));
        WriteFileBytes(m_dir.File("results/race3.csv"), "not results\r\n");
    }

    std::vector<std::string> Run(const std::string &script)
    {
        // The password holds a space, so the login has to take the rest of its line as the
        // password. Port and login come first because the event commands in the script need the
        // server.
        return RunShellScript(TAVRICK_SH, m_dir,
                              "ftp port " + std::to_string(m_server.Port()) +
                                  "\nftp login 127.0.0.1 timer pit lane\n" + script);
    }

    bool RemoteExists(const std::string &name) const
    {
        // Looks at the server's folder on disk instead of asking over FTP; stat finds folders as
        // well as files.
        struct stat st {};
        return stat(m_server.RootFile(name).c_str(), &st) == 0;
    }
};

} // namespace

TEST_F(EventShellTest, ConvertsUploadsListsAndDeletes)
{
    // The event is typed both with an underscore and with a space, and the races with and without
    // their ending; each form has to reach the same folder and files.
    const std::vector<std::string> lines = Run("convert-results results\n"
                                               "event new 2024-03-02 spring\n"
                                               "event list\n"
                                               "event upload 03-02-2024_SPRING race1 RACE2.xml\n"
                                               "event races 03-02-2024 SPRING\n");
    const std::string box = "BOX \"" + m_dir.File("results/race3.csv") +
                            "\" is not a results file: it does not begin as one.\\nIt was not "
                            "read, and the session in memory is unchanged.";
    // The whole output is compared, so order matters and an extra line fails. RACE2 is converted
    // before race1, as capitals sort first by byte value. The upload prints done=0 before the
    // first file and then a line after each, which makes three lines for two races.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         box,
                         "CONVERTED xml=RACE2.xml",
                         "CONVERTED xml=race1.xml",
                         "CONVERSION found=3 written=2",
                         "EVENTNEW ok=1 name=03-02-2024_SPRING",
                         "EVENT name=03-02-2024_SPRING",
                         "EVENTS count=1",
                         "UPLOAD done=0 of=2",
                         "UPLOAD done=1 of=2 added=RACE1",
                         "UPLOAD done=2 of=2 added=RACE2",
                         "UPLOADED result=completed done=2 of=2",
                         "RACE row=RACE1 file=RACE1.XML",
                         "RACE row=RACE2 file=RACE2.XML",
                         "RACES event=03-02-2024_SPRING count=2",
                     }));
    EXPECT_EQ(ReadFileBytes(m_server.RootFile("03-02-2024 SPRING/RACE1.XML")),
              ReadFileBytes(m_dir.File("UploadXML/race1.xml")));
    EXPECT_EQ(ReadFileBytes(m_server.RootFile("03-02-2024 SPRING/RACE2.XML")),
              ReadFileBytes(m_dir.File("UploadXML/RACE2.xml")));
    // A file that cannot be read gives empty bytes, and two of those would compare equal; finding
    // the class shows that RACE2 was really converted.
    EXPECT_NE(ReadFileBytes(m_dir.File("UploadXML/RACE2.xml")).find("<CLASS>Junior</CLASS>"),
              std::string::npos);
    EXPECT_FALSE(RemoteExists("03-02-2024 SPRING/RACE3.XML"));

    const std::vector<std::string> later =
        Run("event delete-races 03-02-2024_SPRING RACE1.XML NOPE.XML\n"
            "event races 03-02-2024_SPRING\n"
            "event upload 03-02-2024_SPRING gone\n"
            "event new 2024-03-02 a/b\n"
            "event delete ..\n"
            "event delete 03-02-2024 SPRING\n"
            "event list\n");
    // One of two deletions fails, hence count=1 of=2, and the work goes on with the next command
    // after each error. RACE2 is still in the event when it is deleted, so the deletion has to
    // cope with a folder that is not empty.
    EXPECT_EQ(later, (std::vector<std::string>{
                         "BOX An Error Occurred Deleting the Race(s): NOPE.XML\\n\\nDetails:\\n"
                         "550 No such file or directory.",
                         "RACESDELETED count=1 of=2",
                         "RACE row=RACE2 file=RACE2.XML",
                         "RACES event=03-02-2024_SPRING count=1",
                         "UPLOAD done=0 of=1",
                         "BOX Upload error!\\n\\nDetails:\\nGONE.XML: the file could not be read: "
                         "The file could not be located.",
                         "UPLOADED result=failed done=0 of=1",
                         "BOX The event was not created: The name holds a \"/\".",
                         "EVENTNEW ok=0 name=03-02-2024_A/B",
                         "ERROR text=no_event_..",
                         "EVENTDELETE ok=1 name=03-02-2024_SPRING",
                         "EVENTS count=0",
                     }));
    EXPECT_FALSE(RemoteExists("03-02-2024 SPRING"));
    // Counted over both runs: "spring" made the one folder, and "a/b" was refused without a MKD
    // being sent.
    EXPECT_EQ(m_server.Count("CMD MKD"), 1);
}
