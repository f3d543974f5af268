// The results upload server's settings and its connect, check and reconnect procedures, against
// a real FTP server on 127.0.0.1.

#include "reports/ftp/uploadserver.h"

#include "engine/protectedsettings.h"
#include "reports/ftp/ftpsettings.h"
#include "tests/reports/ftp/ftpfixture.h"

#include <vector>

namespace {

// The login travels through the settings store, as it does from the dialog, while the port and
// time-outs are set on the object itself. As a member of the derived class, m_upload is destroyed
// before the server, the boxes and the store of the base.
class UploadServerTest : public FtpFixture
{
protected:
    void StoreLogin(const std::string &server, const std::string &user,
                    const std::string &password)
    {
        // Goes through the same checks as the dialog's values, so a login with a blank user or
        // password cannot be stored this way. The fatal check leaves only this helper, not the
        // test that called it.
        ASSERT_EQ(StoreUploadSettings(
                      {.server = server, .serverIp = "", .user = user, .password = password}),
                  UploadSettingsProblem::None);
    }

    CUploadServer m_upload;

    UploadServerTest()
    {
        m_upload.SetServerPort(m_server.Port());
        m_upload.SetTimeouts({5000, 5000, 5000});
    }
};

} // namespace

TEST(FtpHost, TheServerPartOfTheHostText)
{
    const struct
    {
        const char *text;
        bool valid;
        const char *server;
    } cases[] = {
        {"ftp.example.org", true, "ftp.example.org"},
        {"ftp.example.org/events/2024", true, "ftp.example.org"},
        {"ftp://timer@ftp.example.org:2121/events", true, "ftp.example.org"},
        {"FTP://Upload.Example.org", true, "Upload.Example.org"},
        {"127.0.0.1", true, "127.0.0.1"},
        {"[::1]:21", true, "::1"},
        {"http://www.example.org", false, ""},
        {"ftp://", false, ""},
        {"", false, ""},
    };
    for (const auto &c : cases) {
        // Starts empty for each case, so a refused text must leave it without a half-parsed name.
        std::string server;
        EXPECT_EQ(ParseFtpHost(c.text, server), c.valid) << c.text;
        EXPECT_EQ(server, c.server) << c.text;
    }
}

TEST_F(UploadServerTest, TheSettingsKeepThePasswordProtected)
{
    // Reading the settings from an empty store gives the default server for display, although the
    // stored server stays empty, as checked below.
    EXPECT_EQ(UploadSettingsForDialog().server, kDefaultUploadServer);
    // A user of blanks only counts as empty, and so does a password made of a space and a tab.
    EXPECT_EQ(StoreUploadSettings({.server = " x ", .serverIp = "", .user = "  ", .password = "p"}),
              UploadSettingsProblem::EmptyUser);
    EXPECT_EQ(StoreUploadSettings(
                  {.server = "x", .serverIp = "", .user = "timer", .password = " \t"}),
              UploadSettingsProblem::EmptyPassword);
    EXPECT_EQ(UploadSettingsMessage(UploadSettingsProblem::EmptyUser), "Username is empty!");
    EXPECT_EQ(UploadSettingsMessage(UploadSettingsProblem::EmptyPassword), "Password is empty!");
    // Refused, nothing was stored (opening the dialog has put the empty defaults there).
    EXPECT_EQ(StoredText("UploadPassword"), "");
    EXPECT_EQ(StoredText("UploadServer"), "");

    ASSERT_EQ(StoreUploadSettings({.server = " results.example.org ",
                                   .serverIp = "0.0.0.0",
                                   .user = " timer ",
                                   .password = std::string(" ") + kPassword + " "}),
              UploadSettingsProblem::None);
    EXPECT_EQ(StoredText("UploadServer"), "results.example.org");
    EXPECT_EQ(StoredText("UploadServerIP"), "");
    EXPECT_EQ(StoredText("UploadUsername"), "timer");
    // The stored text carries the "enc1:" mark in front; ReadProtectedSetting and the dialog's
    // settings both give the plain password back.
    EXPECT_EQ(StoredText("UploadPassword").rfind("enc1:", 0), 0u);
    EXPECT_EQ(ReadProtectedSetting("Miscl", "UploadPassword"), kPassword);
    const FtpServerSettings shown = UploadSettingsForDialog();
    EXPECT_EQ(shown.server, "results.example.org");
    EXPECT_EQ(shown.password, kPassword);

    // Neither the store nor its file holds the password in the clear.
    m_store->Save();
    EXPECT_EQ(ReadFileBytes(m_dir.File("tavrick.QSX")).find("pit lane"), std::string::npos);
    // The records in memory are searched too, whatever their name, so a plain copy under some
    // other key would also be found.
    for (const SettingsRecord &record : m_store->Records())
        EXPECT_EQ(record.text.find("pit lane"), std::string::npos) << record.name;
}

TEST_F(UploadServerTest, ConnectsChecksAndReconnects)
{
    // The folder after the server name is not used; the connection starts at the root.
    StoreLogin("127.0.0.1/events", "timer", kPassword);
    ASSERT_TRUE(m_upload.ConnectUploadServer());
    EXPECT_TRUE(m_boxes.Texts().empty());
    ASSERT_NE(m_upload.UploadConnection(), nullptr);
    EXPECT_EQ(m_upload.UploadConnection()->CurrentFolder(), "/");
    EXPECT_TRUE(m_upload.CheckUploadConnection());
    // This folder stays on the server's disk through the restart below. Finding it in the later
    // listing shows that the new connection really works.
    ASSERT_TRUE(m_upload.UploadConnection()->CreateDirectory("06-01-2024 SPRING"));

    // A dead server: the check drops the connection and a reconnect says it failed.
    m_server.Stop();
    EXPECT_FALSE(m_upload.CheckUploadConnection());
    EXPECT_EQ(m_upload.UploadConnection(), nullptr);
    // A failed reconnect leaves no connection but does not end the session, so the next attempt
    // can succeed without a new ConnectUploadServer.
    EXPECT_FALSE(m_upload.ReconnectUploadServer());
    EXPECT_EQ(m_upload.UploadConnection(), nullptr);
    ASSERT_TRUE(m_server.Start());
    ASSERT_TRUE(m_upload.ReconnectUploadServer());
    std::vector<FtpEntry> events;
    ASSERT_TRUE(m_upload.UploadConnection()->List(events));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "06-01-2024 SPRING");
    // The lost connection and the failed reconnect were told through return values alone; neither
    // put up a box.
    EXPECT_TRUE(m_boxes.Texts().empty());

    // Disconnecting ends the session as well. The reconnect is then refused although the server is
    // running.
    m_upload.DisconnectUploadServer();
    EXPECT_FALSE(m_upload.HasUploadSession());
    EXPECT_FALSE(m_upload.ReconnectUploadServer());
}

TEST_F(UploadServerTest, FailuresTellTheOperatorOnce)
{
    // Nothing has been stored yet, so the missing settings are reported before any server is
    // tried.
    EXPECT_FALSE(m_upload.ConnectUploadServer());
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text,
              "No upload settings! Please use File->Upload Settings to enter credentials.");
    EXPECT_EQ(m_boxes.Boxes()[0].icon, MB_ICONWARNING);

    // A web address is accepted by the store and refused only when the connect parses it.
    StoreLogin("http://127.0.0.1", "timer", kPassword);
    EXPECT_FALSE(m_upload.ConnectUploadServer());
    EXPECT_EQ(m_boxes.Texts().back(), "Invalid FTP URL");

    // Three attempts, one box after the last: the server's answer and the error.
    StoreLogin("127.0.0.1", "timer", "wrong");
    EXPECT_FALSE(m_upload.ConnectUploadServer());
    EXPECT_TRUE(m_server.WaitFor("EVENT LOGIN_FAILED timer", 3));
    EXPECT_EQ(m_server.Count("EVENT LOGIN_FAILED timer"), 3);
    // The boxes add up over the whole test: no settings, a bad address, and one for all three
    // login attempts together.
    ASSERT_EQ(m_boxes.Texts().size(), 3u);
    const std::string box = m_boxes.Texts().back();
    EXPECT_EQ(box.rfind("530 ", 0), 0u) << box;
    EXPECT_NE(box.find("\r\n"), std::string::npos);
    EXPECT_EQ(box.find("wrong"), std::string::npos);
}

// Without upload settings no connection is tried: the box that says so is the only one, with
// no "Connecting..." window behind it (the window's runner is not run).
TEST_F(UploadServerTest, UploadResultsWithoutSettingsTellsOnlyThat)
{
    int runs = 0;
    int connectWindows = 0;
    // The runner is handed the connect step as a function and would call it from its window;
    // counting its calls shows whether that window would have opened.
    m_upload.OnUploadResults(false, [&] { ++runs; }, [&](const std::function<bool()> &connect) {
        ++connectWindows;
        return connect();
    });
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(connectWindows, 0);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{
                                   "No upload settings! Please use File->Upload Settings to enter credentials."});
}

TEST_F(UploadServerTest, UploadResultsRunsTheEventManagementOnlyWhenNotTiming)
{
    StoreLogin("127.0.0.1", "timer", kPassword);
    int runs = 0;
    // While timing runs, the connection is made and kept, but the event management is not started.
    m_upload.OnUploadResults(true, [&] { ++runs; });
    EXPECT_EQ(runs, 0);
    EXPECT_NE(m_upload.UploadConnection(), nullptr);

    // The connection must still be alive inside the callback. Once the callback returns, both
    // connection and session are ended, as the checks after it show.
    m_upload.OnUploadResults(false, [&] {
        ++runs;
        EXPECT_TRUE(m_upload.CheckUploadConnection());
    });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(m_upload.UploadConnection(), nullptr);
    EXPECT_FALSE(m_upload.HasUploadSession());
    EXPECT_TRUE(m_boxes.Texts().empty());

    StoreLogin("127.0.0.1", "timer", "wrong");
    // With the login refused the callback does not run, so runs stays at 1. Only the last box is
    // compared, whatever the failed connect showed before it.
    m_upload.OnUploadResults(false, [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(m_boxes.Texts().back(), "Unable to establish connection with server.");
}
