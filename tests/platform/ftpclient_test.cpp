// The FTP client against a real FTP server on 127.0.0.1.

#include "platform/ftpclient.h"

#include "tests/peers/ftpserverpeer.h"
#include "tests/support/patience.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// Long enough for anything that must happen on a machine many times slower than a quiet one;
// the waits end as soon as what they wait for has happened.

// Far longer than kPatience: an operation that ends within kPatience of its cancel ended
// because of it, not because a time of its own ran out.
constexpr FtpTimeouts kLongTimeouts{.connectMs = 120000, .receiveMs = 120000, .sendMs = 120000};

bool Exists(const std::string &path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

class FtpClientTest : public ::testing::Test
{
protected:
    FtpServerPeer server{{.users = {{"timer", "pit lane"}, {"guest", "look", false}}}};

    FtpEndpoint Endpoint(const std::string &user = "timer",
                         const std::string &password = "pit lane") const
    {
        return {.host = "127.0.0.1", .port = server.Port(), .user = user, .password = password};
    }

    void SetUp() override { ASSERT_TRUE(server.Running()); }
};

} // namespace

TEST_F(FtpClientTest, FoldersFilesAndATypedListing)
{
    FtpClient client;
    ASSERT_TRUE(client.Connect(Endpoint())) << client.ErrorText();
    std::string folder;
    ASSERT_TRUE(client.GetCurrentDirectory(folder));
    EXPECT_EQ(folder, "/");

    ASSERT_TRUE(client.CreateDirectory("Spring Meet")) << client.ErrorText();
    EXPECT_EQ(client.LastResponseCode(), 257);
    ASSERT_TRUE(client.SetCurrentDirectory("Spring Meet"));
    EXPECT_EQ(client.CurrentFolder(), "/Spring Meet");
    ASSERT_TRUE(client.CreateDirectory("heats"));
    // Blanks, '#' and '%' reach the server as they are, not as URL escapes.
    ASSERT_TRUE(client.StoreBytes("RACE 1 #2 100%.XML", "<RACE/>\r\n")) << client.ErrorText();
    EXPECT_EQ(client.LastResponseCode(), 226);
    EXPECT_EQ(ReadFileBytes(server.RootFile("Spring Meet/RACE 1 #2 100%.XML")), "<RACE/>\r\n");

    std::vector<FtpEntry> entries;
    ASSERT_TRUE(client.List(entries)) << client.ErrorText();
    std::sort(entries.begin(), entries.end(),
              [](const FtpEntry &a, const FtpEntry &b) { return a.name < b.name; });
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "RACE 1 #2 100%.XML");
    EXPECT_EQ(entries[0].type, FtpEntryType::File);
    EXPECT_EQ(entries[0].size, 9u);
    EXPECT_EQ(entries[1].name, "heats");
    EXPECT_EQ(entries[1].type, FtpEntryType::Folder);

    // The listing of an empty folder is empty, and one of a folder that is not there fails.
    ASSERT_TRUE(client.List(entries, "heats"));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(client.List(entries, "/nowhere"));
    EXPECT_EQ(client.LastResponseCode(), 550);
    EXPECT_FALSE(client.SetCurrentDirectory("/nowhere"));
    EXPECT_EQ(client.CurrentFolder(), "/Spring Meet");

    ASSERT_TRUE(client.Remove("RACE 1 #2 100%.XML"));
    ASSERT_TRUE(client.SetCurrentDirectory(".."));
    EXPECT_EQ(client.CurrentFolder(), "/");
    EXPECT_FALSE(client.RemoveDirectory("Spring Meet")); // not empty yet
    EXPECT_EQ(client.LastResponseCode(), 550);
    ASSERT_TRUE(client.RemoveDirectory("Spring Meet/heats"));
    ASSERT_TRUE(client.RemoveDirectory("/Spring Meet"));
    EXPECT_FALSE(Exists(server.RootFile("Spring Meet")));
}

TEST_F(FtpClientTest, StoresALocalFileReportingItsProgress)
{
    TempDir local;
    const std::string bytes(100000, 'x');
    WriteFileBytes(local.File("results.xml"), bytes);
    FtpClient client;
    ASSERT_TRUE(client.Connect(Endpoint()));
    std::uint64_t lastSent = 0;
    std::uint64_t lastTotal = 0;
    ASSERT_TRUE(client.StoreFile(local.File("results.xml"), "/RESULTS.XML",
                                 [&](std::uint64_t sent, std::uint64_t total) {
                                     EXPECT_GE(sent, lastSent);
                                     lastSent = sent;
                                     lastTotal = total;
                                 }));
    EXPECT_EQ(lastSent, bytes.size());
    EXPECT_EQ(lastTotal, bytes.size());
    EXPECT_EQ(ReadFileBytes(server.RootFile("RESULTS.XML")), bytes);

    EXPECT_FALSE(client.StoreFile(local.File("missing.xml"), "/MISSING.XML"));
    EXPECT_FALSE(client.ErrorText().empty());
    EXPECT_FALSE(Exists(server.RootFile("MISSING.XML")));
}

TEST_F(FtpClientTest, AWrongPasswordGivesTheServersAnswerAfterEveryAttempt)
{
    FtpClient client;
    EXPECT_FALSE(client.Connect(Endpoint("timer", "wrong"), 3));
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(client.LastResponseCode(), 530);
    EXPECT_FALSE(client.ErrorText().empty());
    EXPECT_EQ(client.ErrorText().find("wrong"), std::string::npos);
    EXPECT_TRUE(server.WaitFor("EVENT LOGIN_FAILED timer", 3));
    EXPECT_EQ(server.Count("EVENT LOGIN_FAILED timer"), 3);
    // The password never appears in anything the server logged.
    for (const std::string &line : server.Log())
        EXPECT_EQ(line.find("wrong"), std::string::npos) << line;
}

TEST_F(FtpClientTest, AUserWithoutWriteRightsGetsTheServersRefusal)
{
    FtpClient client;
    ASSERT_TRUE(client.Connect(Endpoint("guest", "look")));
    EXPECT_FALSE(client.StoreBytes("racedata.xml", "<RACEDATA/>"));
    EXPECT_EQ(client.LastResponseCode(), 550);
    EXPECT_NE(client.LastResponse().find("550"), std::string::npos);
    EXPECT_FALSE(client.CreateDirectory("live"));
    EXPECT_EQ(client.LastResponseCode(), 550);
    EXPECT_FALSE(Exists(server.RootFile("racedata.xml")));
    EXPECT_FALSE(Exists(server.RootFile("live")));
    // The connection is still good for what the user may do.
    std::vector<FtpEntry> entries;
    EXPECT_TRUE(client.List(entries));
}

TEST_F(FtpClientTest, ANameWithALineBreakOrNulSendsNothing)
{
    FtpClient client;
    ASSERT_TRUE(client.Connect(Endpoint()));
    const int before = static_cast<int>(server.Log().size());
    const std::string bad[] = {"x\r\nDELE keep.xml", "x\nRMD keep", "x\rMKD evil",
                               std::string("x\0MKD evil", 10)};
    for (const std::string &name : bad) {
        std::vector<FtpEntry> entries;
        EXPECT_FALSE(client.CreateDirectory(name));
        EXPECT_FALSE(client.RemoveDirectory(name));
        EXPECT_FALSE(client.Remove(name));
        EXPECT_FALSE(client.SetCurrentDirectory(name));
        EXPECT_FALSE(client.List(entries, name));
        EXPECT_FALSE(client.StoreBytes(name, "bytes"));
        EXPECT_FALSE(client.StoreFile("/etc/hostname", name));
        EXPECT_FALSE(client.ErrorText().empty());
    }
    EXPECT_EQ(static_cast<int>(server.Log().size()), before);
    EXPECT_FALSE(Exists(server.RootFile("evil")));
    EXPECT_FALSE(Exists(server.RootFile("x")));

    // Nor does a login whose user name or password would carry a second command.
    FtpClient other;
    const int connects = server.Count("EVENT CONNECT");
    EXPECT_FALSE(other.Connect(Endpoint("timer\r\nMKD evil", "pit lane")));
    EXPECT_FALSE(other.Connect(Endpoint("timer", "pit lane\r\nMKD evil")));
    EXPECT_EQ(server.Count("EVENT CONNECT"), connects);
    EXPECT_FALSE(Exists(server.RootFile("evil")));
}

TEST_F(FtpClientTest, AConnectionLostToARestartIsReportedAndMadeAgain)
{
    FtpClient client;
    ASSERT_TRUE(client.Connect(Endpoint()));
    ASSERT_TRUE(client.CreateDirectory("live"));
    ASSERT_TRUE(client.SetCurrentDirectory("live"));
    server.Stop();
    ASSERT_TRUE(server.Start());
    std::string folder;
    EXPECT_FALSE(client.GetCurrentDirectory(folder));
    ASSERT_TRUE(client.Connect(Endpoint()));
    ASSERT_TRUE(client.GetCurrentDirectory(folder));
    EXPECT_EQ(folder, "/");
}

// A server that takes UTF-8 names is told so once on each connection, before the first
// command that names a folder or a file: on the connection of the login, and on the one the
// library makes again after the server restarted (no new Connect), and never again on either.
TEST_F(FtpClientTest, AUtf8ServerIsToldOnceOnEachConnection)
{
    FtpClient client;
    ASSERT_TRUE(client.Connect(Endpoint()));
    ASSERT_TRUE(client.NamesInUtf8());
    ASSERT_TRUE(client.CreateDirectory("Spring Meet"));
    ASSERT_TRUE(client.SetCurrentDirectory("Spring Meet"));
    ASSERT_TRUE(client.StoreBytes("RACE 1.XML", "<RACE/>"));
    std::vector<FtpEntry> entries;
    ASSERT_TRUE(client.List(entries));
    server.Stop();
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(client.CreateDirectory("/Fall Meet")) << client.ErrorText();
    ASSERT_TRUE(client.StoreBytes("RACE 2.XML", "<RACE/>")) << client.ErrorText();
    EXPECT_EQ(ReadFileBytes(server.RootFile("Spring Meet/RACE 2.XML")), "<RACE/>");

    // The commands of each connection, as the server logged them.
    std::vector<std::vector<std::string>> connections;
    for (const std::string &line : server.Log()) {
        if (line.rfind("EVENT CONNECT", 0) == 0)
            connections.emplace_back();
        else if (line.rfind("CMD ", 0) == 0 && !connections.empty())
            connections.back().push_back(line.substr(4));
    }
    int naming = 0;
    for (std::size_t c = 0; c < connections.size(); ++c) {
        int told = 0;
        for (const std::string &command : connections[c]) {
            if (command == "OPTS UTF8 ON") {
                ++told;
                continue;
            }
            const std::string verb = command.substr(0, command.find(' '));
            for (const char *names : {"MKD", "CWD", "STOR", "LIST", "MLSD", "NLST", "RMD", "DELE"})
                if (verb == names) {
                    EXPECT_EQ(told, 1) << command << " on connection " << c;
                    ++naming;
                }
        }
        EXPECT_LE(told, 1) << "connection " << c;
    }
    EXPECT_GE(naming, 6);
}

// Names outside ASCII reach a server in the form it reads (UTF-8 when its FEAT offers it,
// Latin-1 bytes otherwise) and come back as the program's Latin-1 text; on its disk they are
// the same names either way.
TEST(FtpClientNames, LettersOutsideAsciiGoInTheServersFormAndComeBackTheSame)
{
    const std::string event = "03-02-2024 BR\xDCNNHAUSEN";
    const std::string race = "R\xC9SULTAT 1.XML";
    for (const bool latin1 : {false, true}) {
        SCOPED_TRACE(latin1 ? "a Latin-1 server" : "a UTF-8 server");
        FtpServerPeer server({.users = {{"timer", "pit lane"}}, .latin1 = latin1});
        ASSERT_TRUE(server.Running());
        FtpClient client;
        ASSERT_TRUE(client.Connect({.host = "127.0.0.1", .port = server.Port(), .user = "timer",
                                    .password = "pit lane"}))
            << client.ErrorText();
        EXPECT_EQ(client.NamesInUtf8(), !latin1);
        ASSERT_TRUE(client.CreateDirectory(event)) << client.LastResponse();
        EXPECT_NE(client.LastResponse().find(event), std::string::npos) << client.LastResponse();
        ASSERT_TRUE(client.SetCurrentDirectory(event));
        ASSERT_TRUE(client.StoreBytes(race, "<RACE/>")) << client.ErrorText();
        EXPECT_EQ(ReadFileBytes(server.RootFile("03-02-2024 BR\xC3\x9CNNHAUSEN/R\xC3\x89SULTAT 1.XML")),
                  "<RACE/>");

        std::vector<FtpEntry> entries;
        ASSERT_TRUE(client.List(entries, "/"));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].name, event);
        ASSERT_TRUE(client.List(entries));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].name, race);
        EXPECT_TRUE(client.LeftOut().empty());

        ASSERT_TRUE(client.Remove(race));
        ASSERT_TRUE(client.SetCurrentDirectory("/"));
        ASSERT_TRUE(client.RemoveDirectory(event));
        EXPECT_FALSE(Exists(server.RootFile("03-02-2024 BR\xC3\x9CNNHAUSEN")));
    }
}

// A name a UTF-8 server lists that Latin-1 has no letter for cannot be sent back as it is:
// it is left out and told of, never turned into another name.
TEST(FtpClientNames, ANameBeyondLatin1IsLeftOut)
{
    FtpServerPeer server({.users = {{"timer", "pit lane"}}});
    ASSERT_TRUE(server.Running());
    ASSERT_EQ(mkdir(server.RootFile("\xC5\x81\xC3\xB3" "d\xC5\xBA").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(server.RootFile("K\xC3\xB6ln").c_str(), 0755), 0);
    FtpClient client;
    ASSERT_TRUE(client.Connect({.host = "127.0.0.1", .port = server.Port(), .user = "timer",
                                .password = "pit lane"}));
    std::vector<FtpEntry> entries;
    ASSERT_TRUE(client.List(entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "K\xF6ln");
    EXPECT_EQ(client.LeftOut(), std::vector<std::string>{"?\xF3" "d?"});
}

TEST(FtpClientCancel, ASilentServerHoldsNothingOnceTheWaitIsCancelled)
{
    FtpServerPeer silent({.users = {}, .silent = true});
    ASSERT_TRUE(silent.Running());
    FtpCancel cancel;
    FtpClient client(&cancel);
    client.SetTimeouts(kLongTimeouts);
    auto connecting = std::async(std::launch::async, [&] {
        return client.Connect({.host = "127.0.0.1", .port = silent.Port(), .user = "u",
                               .password = "p"},
                              3);
    });
    // The server never greets: the connect waits until it is cancelled.
    EXPECT_EQ(connecting.wait_for(300ms), std::future_status::timeout);
    cancel.Request();
    ASSERT_EQ(connecting.wait_for(kPatience), std::future_status::ready);
    EXPECT_FALSE(connecting.get());
    EXPECT_TRUE(client.Cancelled());
}

TEST(FtpClientCancel, AnUploadToASlowServerEndsWhenCancelled)
{
    FtpServerPeer slow({.users = {{"timer", "pit lane"}}, .throttle = 4096});
    ASSERT_TRUE(slow.Running());
    FtpCancel cancel;
    FtpClient client(&cancel);
    client.SetTimeouts(kLongTimeouts);
    ASSERT_TRUE(client.Connect({.host = "127.0.0.1", .port = slow.Port(), .user = "timer",
                                .password = "pit lane"}));
    std::promise<void> started;
    bool told = false;
    auto uploading = std::async(std::launch::async, [&] {
        return client.StoreBytes("big.xml", std::string(4 << 20, 'x'),
                                 [&](std::uint64_t sent, std::uint64_t) {
                                     if (sent > 0 && !told) {
                                         told = true;
                                         started.set_value();
                                     }
                                 });
    });
    // Four megabytes at four kilobytes a second would take a quarter of an hour.
    ASSERT_EQ(started.get_future().wait_for(kPatience), std::future_status::ready);
    cancel.Request();
    ASSERT_EQ(uploading.wait_for(kPatience), std::future_status::ready);
    EXPECT_FALSE(uploading.get());
    EXPECT_TRUE(client.Cancelled());
    EXPECT_FALSE(client.IsConnected());
}
