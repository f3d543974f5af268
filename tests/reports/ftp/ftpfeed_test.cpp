// The periodic FTP feed of the race data against a real FTP server on 127.0.0.1: the uploads at
// the timer's ticks, its statistics, and what it does when the login, the server or a name
// fails it.

#include "reports/ftp/ftpfeed.h"

#include "tests/reports/ftp/ftpfixture.h"
#include "tests/support/patience.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// A race-data document as the feed sends it: ISO-8859-1, one element per line, CR LF.
const std::string kRaceData = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                              "<RACEDATA>\r\n"
                              "\t<SESSION NAME=\"Junior\" LAPS=\"12\"/>\r\n"
                              "\t<CAR POS=\"1\" NUM=\"7\" NAME=\"Lee Ann\" LAPS=\"2\"/>\r\n"
                              "</RACEDATA>\r\n";

// Success of stat is the whole test, so a folder counts as existing just as a file does; the
// line-break test relies on that for its "keep" folder.
bool Exists(const std::string &path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// Members are destroyed in reverse order, so m_feed, declared last, goes before the listener it
// points to and before m_text, which its document source reads. Keep it last.
class FtpFeedTest : public FtpFixture
{
protected:
    FtpFeedTest()
    {
        // The base fixture has already cleared the options and started the server, so only what
        // differs is set here. g_FtpXmlServer stays empty, and the address alone names the server.
        g_EnableFtp = 1;
        g_FtpXmlServerIP = "127.0.0.1";
        g_FtpXmlUsername = "timer";
        g_FtpXmlPassword = kPassword;
        g_FtpXmlPath = "/live";
        g_FtpXmlUpdateInterval = 1;
        MakeRemoteFolder("live");
        m_feed.SetServerPort(m_server.Port());
        // Each time-out is 5 s, well inside the 20 s that Tick allows for a whole cycle.
        m_feed.SetTimeouts({5000, 5000, 5000});
    }

    // Makes the folder straight on the server's disk, not through FTP, so it leaves no command in
    // the server's log. A failed mkdir goes unreported here and shows only in the checks that need
    // the folder.
    void MakeRemoteFolder(const std::string &name) { mkdir(m_server.RootFile(name).c_str(), 0755); }

    // One tick of timer 7011, and the cycle it starts run to its end.
    void Tick(bool timing = true)
    {
        // The first argument says whether timing runs; Tick(false) is a tick after timing has
        // stopped.
        m_feed.OnFtpTimer(timing, false);
        // The deadline turns a worker that hangs into a failed check instead of a test run that
        // does not end.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (m_feed.IsFtpXmlWorkerRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        // A fatal check inside a helper returns from the helper only, so the calling test still
        // runs its remaining lines after this one fails.
        ASSERT_FALSE(m_feed.IsFtpXmlWorkerRunning());
    }

    // Reads the file from the server's own folder, so a check on it proves what arrived, not what
    // the client believes it sent.
    std::string Remote() { return ReadFileBytes(m_server.RootFile("live/racedata.xml")); }

    RecordingFeedListener m_listener;
    std::string m_text = kRaceData;
    // The outer function copies m_text when it is called, and the inner one it returns fills the
    // buffer from that copy. A test can therefore change m_text between ticks without touching a
    // document already handed out.
    CFtpFeed m_feed{[this] { return [text = m_text](std::string &built) { built = text; }; }, &m_listener};
};

} // namespace

TEST(FtpFeedTimer, TheIntervalIsAtLeastOneSecond)
{
    // Zero seconds is raised to one, giving 1000 ms; other values are multiplied by 1000, so 5
    // gives 5000.
    const struct
    {
        std::uint32_t seconds;
        unsigned ms;
    } cases[] = {{0, 1000}, {1, 1000}, {5, 5000}, {3600, 3600000}};
    for (const auto &c : cases) {
        g_FtpXmlUpdateInterval = c.seconds;
        EXPECT_EQ(CFtpFeed::FtpTimerIntervalMs(), c.ms) << c.seconds;
    }
    // A plain TEST has no fixture to reset the options, so the global is put back by hand to 5,
    // the value ResetFeedOptions also uses.
    g_FtpXmlUpdateInterval = 5;
}

TEST(FtpFeedStatsText, ShowsWholeKilobytesAndTheLastError)
{
    // Kilobytes are of 1024 bytes and rounded down: 5000 / 1024 is 4.88 and shows as 4, and 1023
    // bytes show as 0.
    EXPECT_EQ(FormatUploadStats({.bytesTotal = 5000, .bytesLast = 1023, .lastError = ""}),
              "Total Uploaded: 4 KB\r\nLast: 0 KB\r\nLast error: ");
    EXPECT_EQ(FormatUploadStats({.bytesTotal = 10240, .bytesLast = 2048, .lastError = "x"}),
              "Total Uploaded: 10 KB\r\nLast: 2 KB\r\nLast error: x");
}

TEST_F(FtpFeedTest, EveryTickWritesTheRaceDataOverOneConnection)
{
    // The text differs at each tick, so a file left by the tick before cannot pass for a new
    // upload.
    for (int tick = 0; tick < 3; ++tick) {
        m_text = kRaceData + "<!-- " + std::to_string(tick) + " -->\r\n";
        if (tick > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(CFtpFeed::FtpTimerIntervalMs()));
        Tick();
        EXPECT_EQ(Remote(), m_text);
    }
    // Needs xmllint on the machine's path. The comment added after the root element is still
    // well-formed XML, so the exit code is 0.
    const std::string check = "xmllint --noout '" + m_server.RootFile("live/racedata.xml") + "'";
    EXPECT_EQ(std::system(check.c_str()), 0);
    // The server logs a file once it has it, which may come after the client's answer.
    EXPECT_TRUE(m_server.WaitFor("EVENT RECEIVED", 3));
    // The wait lets the third log line arrive; the exact count then shows there was no fourth. One
    // CONNECT for three files means the connection was kept between ticks.
    EXPECT_EQ(m_server.Count("EVENT RECEIVED"), 3);
    EXPECT_EQ(m_server.Count("EVENT CONNECT"), 1);
    EXPECT_EQ(m_listener.Count(FtpFeedEvent::Kind::Uploaded), 3);
    EXPECT_EQ(m_listener.LastText(FtpFeedEvent::Kind::Uploaded), "racedata.xml");
    const FtpFeedStats stats = m_feed.Stats();
    EXPECT_EQ(stats.bytesLast, m_text.size());
    // The marks for ticks 0, 1 and 2 are equally long, 12 bytes each, so the total is three
    // documents plus 36 bytes.
    EXPECT_EQ(stats.bytesTotal, 3 * kRaceData.size() + 3 * std::string("<!-- 0 -->\r\n").size());
    EXPECT_EQ(stats.lastError, "");
    EXPECT_TRUE(m_boxes.Texts().empty());
    EXPECT_TRUE(m_feed.HasFtpXmlConnection());

    // A reset clears the size of the last upload but keeps the running total.
    m_feed.ResetStats();
    EXPECT_EQ(m_feed.Stats().bytesLast, 0u);
    EXPECT_EQ(m_feed.Stats().bytesTotal, stats.bytesTotal);
}

TEST_F(FtpFeedTest, AfterStopOneMoreUploadThenQuietUntilAskedAgain)
{
    // With timing stopped and no upload owed, a tick does not even connect.
    Tick(false);
    EXPECT_EQ(m_server.Count("EVENT CONNECT"), 0);

    // The pending flag buys exactly one upload while timing is stopped: the next tick sends the
    // file and clears the flag, and the tick after that finds nothing to do.
    m_feed.SetFtpUploadPending(true);
    Tick(false);
    EXPECT_FALSE(m_feed.IsFtpUploadPending());
    EXPECT_EQ(Remote(), kRaceData);
    EXPECT_TRUE(m_server.WaitFor("EVENT RECEIVED", 1));
    Tick(false);
    EXPECT_EQ(m_server.Count("EVENT RECEIVED"), 1);

    // Switched off: the connection stays until a tick finds the close asked for.
    g_EnableFtp = 0;
    // Timing is on here, so it is the option alone that holds back the upload. The close is
    // carried out by the tick that follows the request, not by RequestFtpClose itself.
    Tick(true);
    EXPECT_TRUE(m_feed.HasFtpXmlConnection());
    m_feed.RequestFtpClose();
    Tick(true);
    EXPECT_FALSE(m_feed.HasFtpXmlConnection());
    EXPECT_EQ(m_server.Count("EVENT RECEIVED"), 1);
}

TEST_F(FtpFeedTest, WhileHeldNoTickUploadsOrClosesAndTheOwedUploadWaits)
{
    // Both reasons to upload are tried under the hold, timing and an owed upload. Neither
    // connects, and the owed upload must not be used up by a held tick.
    m_feed.SetFtpUploadPending(true);
    m_feed.HoldUploads(true);
    Tick(true);
    Tick(false);
    EXPECT_EQ(m_server.Count("EVENT CONNECT"), 0);
    EXPECT_TRUE(m_feed.IsFtpUploadPending());

    // Timing is off in this tick, so the upload can only be the one owed from before the hold.
    m_feed.HoldUploads(false);
    Tick(false);
    EXPECT_EQ(Remote(), kRaceData);
    EXPECT_FALSE(m_feed.IsFtpUploadPending());
}

TEST_F(FtpFeedTest, AnEmptyFolderSettingConnectsAndSendsNothing)
{
    // The login still takes place, but without a folder no STOR follows, and neither an event nor
    // a message box reports it.
    g_FtpXmlPath.clear();
    Tick();
    EXPECT_TRUE(m_feed.HasFtpXmlConnection());
    EXPECT_EQ(m_server.Count("CMD STOR"), 0);
    EXPECT_TRUE(m_listener.Events().empty());
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(FtpFeedTest, AWrongPasswordIsShownWithTheServersAnswerAndSwitchesTheFeedOff)
{
    g_FtpXmlPassword = "wrong";
    // The stored option starts at 1 so that the 0 read back later proves the feed wrote it. That
    // read defaults to 1, so a missing value would fail as well.
    WriteSettingDword(kSettingsRoot, "Miscl", "EnableFtp", 1);
    Tick();
    // The connect tried three times before it gave up.
    EXPECT_TRUE(m_server.WaitFor("EVENT LOGIN_FAILED timer", 3));
    EXPECT_EQ(m_server.Count("EVENT LOGIN_FAILED timer"), 3);
    const std::vector<std::string> boxes = m_boxes.Texts();
    // Three failed logins give a single pair of boxes: first the server's own reply, with FTP code
    // 530 for a refused login, then the feed's error text. The second is also kept as the last
    // error.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].rfind("530 ", 0), 0u) << boxes[0];
    EXPECT_EQ(boxes[1].rfind("FTP connection error: ", 0), 0u) << boxes[1];
    for (const std::string &box : boxes)
        EXPECT_EQ(box.find("wrong"), std::string::npos);
    EXPECT_EQ(g_EnableFtp, 0u);
    EXPECT_EQ(ReadSettingDword(kSettingsRoot, "Miscl", "EnableFtp", 1), 0u);
    EXPECT_EQ(m_listener.Count(FtpFeedEvent::Kind::SwitchedOff), 1);
    EXPECT_EQ(m_feed.Stats().lastError, boxes[1]);
    EXPECT_FALSE(m_feed.HasFtpXmlConnection());

    // Switched on again with the right password, the next tick connects and sends.
    g_FtpXmlPassword = kPassword;
    g_EnableFtp = 1;
    Tick();
    EXPECT_EQ(Remote(), kRaceData);
}

TEST_F(FtpFeedTest, AServerThatRestartsIsReportedOnceAndTheFeedGoesOn)
{
    Tick();
    ASSERT_EQ(Remote(), kRaceData);
    // The stop leaves the feed holding a connection that is dead. Its port is not set again, so
    // the server has to come back on the same one.
    m_server.Stop();
    ASSERT_TRUE(m_server.Start());
    m_text = kRaceData + "<!-- after -->\r\n";
    // This one tick has to notice the loss, reconnect and still deliver the new text. The tick
    // after it shows that the reconnect is not reported a second time.
    Tick();
    EXPECT_EQ(Remote(), m_text);
    Tick();
    const std::vector<FtpFeedEvent> events = m_listener.Events();
    int reconnects = 0;
    for (const FtpFeedEvent &event : events) {
        if (event.kind == FtpFeedEvent::Kind::Reconnected) {
            ++reconnects;
            EXPECT_TRUE(event.connected);
        }
        EXPECT_NE(event.kind, FtpFeedEvent::Kind::Failed) << event.text;
    }
    EXPECT_EQ(reconnects, 1);
    // One upload before the restart and two after it make three, so no tick was lost to the
    // reconnect.
    EXPECT_EQ(m_listener.Count(FtpFeedEvent::Kind::Uploaded), 3);
    EXPECT_EQ(g_EnableFtp, 1u);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(FtpFeedTest, AReconnectToADeadServerSaysSoAndSwitchesTheFeedOffForThisRun)
{
    WriteSettingDword(kSettingsRoot, "Miscl", "EnableFtp", 1);
    Tick();
    ASSERT_TRUE(m_feed.HasFtpXmlConnection());
    m_server.Stop();
    // Tick has waited for the worker to end, so these calls run on the test's thread with no cycle
    // beside them. The check drops the dead connection, and the reconnect then fails.
    EXPECT_FALSE(m_feed.CheckFtpXmlConnection());
    EXPECT_FALSE(m_feed.HasFtpXmlConnection());
    EXPECT_FALSE(m_feed.ReconnectFtpXml());
    EXPECT_FALSE(m_feed.HasFtpXmlConnection());
    const std::vector<FtpFeedEvent> events = m_listener.Events();
    // Event 0 is the upload of the first tick; the failed reconnect adds the other three, in this
    // order.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].kind, FtpFeedEvent::Kind::Reconnected);
    EXPECT_FALSE(events[1].connected);
    EXPECT_EQ(events[2].kind, FtpFeedEvent::Kind::Failed);
    EXPECT_EQ(events[2].text.rfind("FTP connection error: \r\n", 0), 0u) << events[2].text;
    EXPECT_EQ(events[3].kind, FtpFeedEvent::Kind::SwitchedOff);
    EXPECT_EQ(g_EnableFtp, 0u);
    // Only the option in memory goes to 0. The stored one keeps its 1, unlike after a refused
    // login, where the store is changed too. The default of 0 makes a missing value fail.
    EXPECT_EQ(ReadSettingDword(kSettingsRoot, "Miscl", "EnableFtp", 0), 1u);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(FtpFeedTest, AUserWithoutWriteRightsSeesTheRefusalAndTheFeedStaysOn)
{
    g_FtpXmlUsername = "guest";
    g_FtpXmlPassword = "look";
    Tick();
    EXPECT_FALSE(Exists(m_server.RootFile("live/racedata.xml")));
    const std::string error = m_listener.LastText(FtpFeedEvent::Kind::Failed);
    // A refused upload has a bare line feed after the colon, where the failed reconnect has CR LF.
    EXPECT_EQ(error.rfind("FTP connection error: \n", 0), 0u) << error;
    // 550 is the server's refusal of this one file, not of the login, so the connection and the
    // option both stay as they were.
    EXPECT_NE(error.find("550"), std::string::npos) << error;
    EXPECT_EQ(m_feed.Stats().lastError, error);
    EXPECT_EQ(g_EnableFtp, 1u);
    EXPECT_TRUE(m_boxes.Texts().empty());
    EXPECT_TRUE(m_feed.HasFtpXmlConnection());
}

TEST_F(FtpFeedTest, AFolderWithALineBreakSendsNothing)
{
    MakeRemoteFolder("keep");
    // FTP ends a command at CR LF, so this text sent as it stands would make RMD /keep a command
    // of its own. The folder really exists, so that its removal would show.
    g_FtpXmlPath = "/live\r\nRMD /keep";
    Tick();
    EXPECT_TRUE(Exists(m_server.RootFile("keep")));
    EXPECT_FALSE(Exists(m_server.RootFile("live/racedata.xml")));
    EXPECT_EQ(m_server.Count("CMD RMD"), 0);
    // Not even the part before the line break is used: no change of folder is sent.
    EXPECT_EQ(m_server.Count("CMD CWD"), 0);
    EXPECT_EQ(m_server.Count("CMD STOR"), 0);
}

TEST_F(FtpFeedTest, NoServerSetSwitchesTheFeedOffWithoutConnecting)
{
    // With both the address and the name empty there is nothing to connect to. The single box ends
    // after its prefix, as no server gave an answer to add.
    g_FtpXmlServerIP.clear();
    g_FtpXmlServer.clear();
    Tick();
    EXPECT_EQ(m_server.Count("EVENT CONNECT"), 0);
    EXPECT_EQ(g_EnableFtp, 0u);
    EXPECT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0], "FTP connection error: ");
}

TEST_F(FtpFeedTest, ASilentServerNeverHoldsUpTheCaller)
{
    // This peer is local to the test and is destroyed before the fixture's feed, so the worker has
    // to be stopped within the test body.
    FtpServerPeer silent({.users = {}, .silent = true});
    ASSERT_TRUE(silent.Running());
    m_feed.SetServerPort(silent.Port());
    m_feed.SetTimeouts({120000, 120000, 120000});
    // The window's thread ticks as its timer would while the worker waits for a greeting
    // that never comes. A tick or a close that waited on the server would wait out its 120 s
    // time-out; how long they really take is measured by bench/ftpfeed_bench.
    for (int tick = 0; tick < 20; ++tick) {
        const auto before = std::chrono::steady_clock::now();
        m_feed.OnFtpTimer(true, false);
        ASSERT_LT(std::chrono::steady_clock::now() - before, kPatience) << "a tick waited on the server";
        // Twenty pauses of 50 ms keep the ticks coming for at least a second, so all but the first
        // meet a worker that is already busy.
        std::this_thread::sleep_for(50ms);
    }
    // Shows that the quick ticks above really were measured while a cycle was stuck on the server.
    EXPECT_TRUE(m_feed.IsFtpXmlWorkerRunning());
    // Closing the window: the worker is told to stop and is joined.
    const auto closing = std::chrono::steady_clock::now();
    // The worker is stopped first, so that no cycle is still using the connection when it is
    // closed.
    m_feed.StopFtpXmlWorker();
    m_feed.DisconnectFtpXml();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, kPatience) << "the close waited on the server";
    EXPECT_FALSE(m_feed.IsFtpXmlWorkerRunning());
    // A stopped cycle tells the operator nothing and leaves the feed on.
    EXPECT_TRUE(m_listener.Events().empty());
    EXPECT_TRUE(m_boxes.Texts().empty());
    EXPECT_EQ(g_EnableFtp, 1u);
}
