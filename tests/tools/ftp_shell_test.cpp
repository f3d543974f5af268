// tavrick-sh's feed and upload-server commands against a real FTP server on 127.0.0.1, run as
// the operator runs the shell.

#include "engine/settingsstore.h"
#include "tests/peers/ftpserverpeer.h"
#include "tests/support/patience.h"
#include "tests/support/scopedenv.h"
#include "tests/support/shellprocess.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

class FtpShellTest : public ::testing::Test
{
protected:
    TempDir m_dir;
    ScopedEnv m_config{"XDG_CONFIG_HOME", (m_dir.Path() + "/config").c_str()};
    FtpServerPeer m_server{{.users = {{"timer", "pit lane"}}}};

    void SetUp() override
    {
        ASSERT_TRUE(m_server.Running());
        mkdir(m_server.RootFile("live").c_str(), 0755);
    }

    std::string Port() const { return std::to_string(m_server.Port()); }

    // The feed set up for the folder "/live" every second and switched on in a timed session.
    void StartFeed(ShellProcess &shell, const std::string &password)
    {
        shell.Send("feed port " + Port() + "\nfeed login 127.0.0.1 timer " + password + "\n" +
                   "set Miscl FtpXmlPath /live\nsetnum Miscl FtpXmlUpdateInterval 1\n" +
                   "flag green\nfeed start");
        EXPECT_EQ(shell.ReadLine(), "FEED state=on interval=1");
    }

    // "FEED sent=racedata.xml bytes=N total=T": a whole race-data document, the total the sum
    // of every send so far.
    static void ExpectSent(const std::string &line, std::size_t &total)
    {
        const std::string head = "FEED sent=racedata.xml bytes=";
        ASSERT_EQ(line.rfind(head, 0), 0u) << line;
        const std::size_t bytes = std::stoul(line.substr(head.size()));
        EXPECT_GT(bytes, 100u) << line;
        total += bytes;
        EXPECT_EQ(line.substr(line.find(" total=")), " total=" + std::to_string(total)) << line;
    }

    // Lines up to and including the first that begins with the text; empty lines in the
    // result mean it did not come in time.
    static std::vector<std::string> ReadUntil(ShellProcess &shell, const std::string &prefix,
                                              std::chrono::milliseconds timeout = kPatience)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < 100; ++i) {
            const std::string line = shell.ReadLine(timeout);
            lines.push_back(line);
            if (line.empty() || line.rfind(prefix, 0) == 0)
                break;
        }
        return lines;
    }

    bool RemoteExists(const std::string &name) const
    {
        struct stat st {};
        return stat(m_server.RootFile(name).c_str(), &st) == 0;
    }

    // The settings file after the shell has ended: the raw bytes and the store's own reading.
    void ExpectNoPasswordInTheClear()
    {
        EXPECT_EQ(ReadFileBytes(m_dir.File("tavrick.QSX")).find("pit lane"), std::string::npos);
        CSettingsStore store(m_dir.File("tavrick.QSX"));
        ASSERT_EQ(store.Load(), 0);
        for (const SettingsRecord &record : store.Records())
            EXPECT_EQ(record.text.find("pit lane"), std::string::npos) << record.name;
    }
};

} // namespace

TEST_F(FtpShellTest, TheUploadSessionCommands)
{
    WriteFileBytes(m_dir.File("RACE1.XML"), "<RESULTS/>\r\n");
    {
        ShellProcess shell(TAVRICK_SH, m_dir);
        ASSERT_TRUE(shell.Started());
        shell.Send("ftp port " + Port() + "\nftp login 127.0.0.1 timer pit lane");
        shell.Send("ftp mkd 06-01-2024 SPRING");
        EXPECT_EQ(shell.ReadLine().rfind("FTP ok=1 response=257", 0), 0u);
        shell.Send("ftp cd 06-01-2024 SPRING\nftp put RACE1.XML RACE1.XML\nftp ls");
        EXPECT_EQ(shell.ReadLine().rfind("FTP ok=1 folder=/06-01-2024_SPRING ", 0), 0u);
        EXPECT_EQ(shell.ReadLine().rfind("FTP ok=1 response=226", 0), 0u);
        EXPECT_EQ(shell.ReadLine(), "FTPENTRY name=RACE1.XML type=file size=12");
        EXPECT_EQ(shell.ReadLine().rfind("FTP ok=1 ", 0), 0u);
        EXPECT_EQ(ReadFileBytes(m_server.RootFile("06-01-2024 SPRING/RACE1.XML")),
                  "<RESULTS/>\r\n");

        shell.Send("ftp dele RACE1.XML\nftp cd /\nftp rmd 06-01-2024 SPRING\nftp rmd nothing");
        EXPECT_EQ(shell.ReadLine().rfind("FTP ok=1 response=250", 0), 0u);
        EXPECT_EQ(shell.ReadLine().rfind("FTP ok=1 folder=/ ", 0), 0u);
        EXPECT_EQ(shell.ReadLine().rfind("FTP ok=1 response=250", 0), 0u);
        const std::string refused = shell.ReadLine();
        EXPECT_EQ(refused.rfind("FTP ok=0 error=", 0), 0u) << refused;
        EXPECT_NE(refused.find("response=550"), std::string::npos) << refused;
        shell.Send("quit");
        EXPECT_EQ(shell.Wait(), 0);
    }
    EXPECT_FALSE(RemoteExists("06-01-2024 SPRING"));
    ExpectNoPasswordInTheClear();
}

TEST_F(FtpShellTest, TheFeedSendsAtTheIntervalAndReportsEachSendAndReconnect)
{
    ShellProcess shell(TAVRICK_SH, m_dir);
    ASSERT_TRUE(shell.Started());
    StartFeed(shell, "pit lane");
    const auto first = std::chrono::steady_clock::now();
    std::size_t total = 0;
    ExpectSent(ReadUntil(shell, "FEED").back(), total);
    ExpectSent(ReadUntil(shell, "FEED").back(), total);
    // One upload a second, not one per turn of the shell's loop.
    EXPECT_GE(std::chrono::steady_clock::now() - first, 1500ms);
    const std::string check = "xmllint --noout '" + m_server.RootFile("live/racedata.xml") + "'";
    EXPECT_EQ(std::system(check.c_str()), 0);

    // STOP owes one more upload, of the final state; after it, while no session is timed, the
    // ticks send nothing. The server restarts between two such ticks: the next upload finds
    // the connection lost and makes it again.
    shell.Send("flag stopped");
    ExpectSent(ReadUntil(shell, "FEED").back(), total);
    m_server.Stop();
    ASSERT_TRUE(m_server.Start());
    shell.Send("flag green");
    EXPECT_EQ(ReadUntil(shell, "FEED").back(), "FEED reconnect=1");
    ExpectSent(ReadUntil(shell, "FEED").back(), total);
    EXPECT_NE(ReadFileBytes(m_server.RootFile("live/racedata.xml")).find("<RACEDATA"), std::string::npos);

    shell.Send("feed stop\nquit");
    EXPECT_EQ(ReadUntil(shell, "FEED state=").back(), "FEED state=off");
    EXPECT_EQ(shell.Wait(), 0);
    ExpectNoPasswordInTheClear();
}

TEST_F(FtpShellTest, AfterStopExactlyOneMoreUploadCarriesTheFinalState)
{
    ShellProcess shell(TAVRICK_SH, m_dir);
    ASSERT_TRUE(shell.Started());
    // Ticks 2 s apart: STOP, sent as soon as the first upload is reported, comes well before
    // the next tick of the timed session.
    shell.Send("feed port " + Port() + "\nfeed login 127.0.0.1 timer pit lane\n" +
               "set Miscl FtpXmlPath /live\nsetnum Miscl FtpXmlUpdateInterval 2\n" +
               "class Heat 3\nassign 11 7 Lee Ann - -\nflag green\nx 1 11 10\nx 2 11 70\n" +
               "feed start");
    EXPECT_EQ(ReadUntil(shell, "FEED").back(), "FEED state=on interval=2");
    std::size_t total = 0;
    ExpectSent(ReadUntil(shell, "FEED").back(), total);
    const std::string remote = m_server.RootFile("live/racedata.xml");
    EXPECT_NE(ReadFileBytes(remote).find("<FLAG>Green</FLAG>"), std::string::npos);

    shell.Send("flag stopped\nstates");
    ReadUntil(shell, "STATES");
    EXPECT_EQ(m_server.Count("CMD STOR"), 1) << "nothing was sent while STOP ran";
    ExpectSent(ReadUntil(shell, "FEED").back(), total);
    // The last document on the server is the session as it stopped, as the feed text of the
    // stopped session reads.
    shell.Send("export feed final.xml");
    EXPECT_EQ(ReadUntil(shell, "EXPORTED").back(), "EXPORTED kind=feed path=final.xml files=1");
    const std::string sent = ReadFileBytes(remote);
    EXPECT_NE(sent.find("<FLAG>Stop</FLAG>"), std::string::npos) << sent;
    EXPECT_EQ(sent, ReadFileBytes(m_dir.File("final.xml")));
    // Two more ticks go by with nothing owed: nothing more is sent.
    for (const std::string &line : ReadUntil(shell, "FEED", 4500ms))
        EXPECT_EQ(line.rfind("FEED", 0), std::string::npos) << line;
    EXPECT_EQ(m_server.Count("CMD STOR"), 2);
    shell.Send("quit");
    EXPECT_EQ(shell.Wait(), 0);
}

TEST_F(FtpShellTest, AWrongPasswordIsShownAndSwitchesTheFeedOff)
{
    {
        ShellProcess shell(TAVRICK_SH, m_dir);
        ASSERT_TRUE(shell.Started());
        StartFeed(shell, "wrong");
        std::vector<std::string> lines;
        for (int i = 0; i < 5; ++i)
            lines.push_back(shell.ReadLine());
        auto has = [&lines](const std::string &prefix) {
            for (const std::string &line : lines)
                if (line.rfind(prefix, 0) == 0)
                    return true;
            return false;
        };
        EXPECT_TRUE(has("BOX 530 Authentication failed.\\nAccess denied: 530"));
        EXPECT_TRUE(has("FEED error=Access_denied:_530"));
        EXPECT_TRUE(has("FEED error=FTP_connection_error:_Access_denied:_530"));
        EXPECT_TRUE(has("BOX FTP connection error: Access denied: 530"));
        EXPECT_TRUE(has("FEED state=off"));
        shell.Send("quit");
        EXPECT_EQ(shell.Wait(), 0);
    }
    EXPECT_EQ(m_server.Count("EVENT LOGIN_FAILED timer"), 3);
    EXPECT_FALSE(RemoteExists("live/racedata.xml"));
    CSettingsStore store(m_dir.File("tavrick.QSX"));
    ASSERT_EQ(store.Load(), 0);
    store.OpenKey(kSettingsRoot, "Miscl");
    std::uint32_t enabled = 1;
    EXPECT_EQ(store.QueryDword(enabled, "EnableFtp"), 0);
    EXPECT_EQ(enabled, 0u);
}
