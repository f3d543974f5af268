// The web page set for real: the folder the program writes (the pages through the web data
// folder's handler, "racedata.xml" through the live writer) served by php-cli's built-in server
// on 127.0.0.1 and loaded by headless Chromium.

#include "platform/sockets.h"
#include "reports/racedataxml.h"
#include "reports/webpageset.h"
#include "tests/reports/exportfixture.h"
#include "tests/support/freeport.h"

#include <thread>

namespace {

using namespace std::chrono_literals;

class WebPageBrowserTest : public ExportFixture
{
protected:
    void SetUp() override
    {
        for (const char *program : {"php", "chromium"}) {
            if (!ProgramOnPath(program))
                GTEST_SKIP() << program << " is not installed (scripts/install-deps installs it)";
        }
        m_web = m_dir.File("web");
        MakeFolder(m_web);
        m_boxes.Answer(IDYES);
        OnWebDataFolderChanged(1, m_web);
        FillSession();
        race.m_bExportXML = 1;
        ASSERT_TRUE(WriteLiveRaceData(race));
    }

    // php's built-in server on the folder, with a router script when one is given, once it
    // serves this test's folder. The port is free when chosen but may be taken before php
    // listens, by another test's server among them, which would then answer in its place with
    // its own folder: php ends at once when it cannot listen, and another port is tried.
    void StartServer(const std::string &router = {})
    {
        WriteFileBytes(m_web + "/server.txt", m_web);
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_port = FreeTcpPort();
            std::vector<std::string> argv = {"php", "-S", "127.0.0.1:" + std::to_string(m_port), "-t", m_web};
            if (!router.empty())
                argv.push_back(router);
            m_server.emplace(argv, m_dir.File("php.log"));
            ASSERT_TRUE(m_server->Started());
            if (Serves("/server.txt", m_web))
                return;
            m_server.reset();
        }
        FAIL() << "no server of this folder answered: " << ReadFileBytes(m_dir.File("php.log"));
    }

    // Waits until the server answers the target with the bytes: false when it has ended first
    // (it could not listen) or has not answered so within the patience.
    bool Serves(const std::string &target, const std::string &bytes)
    {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < end) {
            if (Get(target) == bytes)
                return true;
            if (m_server->Wait(0ms) >= 0)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // The body of a GET to the server, or empty.
    std::string Get(const std::string &target)
    {
        const SocketHandle socket = CreateSocket(kFamilyIPv4, kSocketStream);
        std::string response;
        if (ConnectSocket(socket, 0x7F000001, static_cast<std::uint16_t>(m_port), 1000) == 0) {
            const std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
            SendSocket(socket, request.data(), request.size());
            char buffer[4096];
            for (int reads = 0; reads < 1000 && WaitSocketReadable(socket, 2000) == 1; ++reads) {
                const long got = ReceiveSocket(socket, buffer, sizeof buffer);
                if (got <= 0)
                    break;
                response.append(buffer, static_cast<std::size_t>(got));
            }
        }
        CloseSocket(socket);
        const std::size_t body = response.find("\r\n\r\n");
        return body == std::string::npos ? std::string() : response.substr(body + 4);
    }

    // The page as Chromium has it after the time given (in the page's own time).
    std::string LoadPage(int budgetMs, const std::string &page = "index.html")
    {
        TempDir profile;
        const ProgramResult result = RunProgram(
            {"chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
             "--no-first-run", "--disable-background-networking", "--disable-component-update",
             "--disable-sync", "--user-data-dir=" + profile.Path(),
             "--virtual-time-budget=" + std::to_string(budgetMs), "--dump-dom",
             "http://127.0.0.1:" + std::to_string(m_port) + "/" + page},
            90s);
        EXPECT_EQ(result.status, 0) << result.output;
        return result.output;
    }

    std::string m_web;
    int m_port = 0;
    std::optional<BackgroundProgram> m_server;
};

TEST_F(WebPageBrowserTest, PageShowsTheEntriesTheRaceStatusAndTheRacers)
{
    StartServer();
    EXPECT_EQ(Get("/racedata.php?q=FLAG"), "Green");
    EXPECT_EQ(Get("/racedata.php?q=ENTRIES"), "4");
    EXPECT_EQ(Get("/racedata.php?q=SESSION"), "");

    const std::string page = LoadPage(2000);
    EXPECT_NE(page.find("Total Entries: <b id=\"entries\">4</b>"), std::string::npos) << page;
    EXPECT_NE(page.find("RACE STATUS: <b>Green Flag</b> <img src=\"green.jpg\""), std::string::npos);
    EXPECT_NE(page.find("<b>CLASS: </b>"), std::string::npos);
    for (const char *row : {"<td>1</td><td>ID=102</td><td>N/A</td><td>3</td><td>00.000</td>",
                            "<td>2</td><td>7</td><td>Ann &amp; Co Smith, Jr</td><td>2</td><td>-1 Laps</td>",
                            "<td>3</td><td>5/B</td><td>Bo Lee</td>", "<td>4</td><td>3</td><td>Cy Dee</td>"})
        EXPECT_NE(page.find(row), std::string::npos) << row;
}

TEST_F(WebPageBrowserTest, QualifyingTableHasNoGapAndNamesTheRacerNumber)
{
    race.m_bQualify = 1;
    ASSERT_TRUE(WriteLiveRaceData(race));
    StartServer();
    const std::string table = Get("/racedata.php?curPos=1&endPos=3&maxPerPage=1");
    EXPECT_NE(table.find("<th>Racer No.</th>"), std::string::npos) << table;
    EXPECT_EQ(table.find("<th>Gap</th>"), std::string::npos);
    EXPECT_NE(table.find("<td>2</td><td>7</td><td>Ann &amp; Co Smith, Jr</td><td>2</td><td>38.000</td>"),
              std::string::npos);
    EXPECT_EQ(table.find("Bo Lee"), std::string::npos) << "one racer per page";
}

// The script's reading of the page's fields: the first position at least 1, a last position of
// 0 meaning 999, and a page time outside 1 to 9.9 seconds taken as 1 second (3 without the
// field). A page of the test's own calls the script's reader on fields set as it likes.
TEST_F(WebPageBrowserTest, PageFieldsAreReadWithinTheirLimits)
{
    struct Case
    {
        const char *fields;
        const char *settings;
    };
    const Case cases[] = {
        {"<input id=maxPerPage value=10><input id=startPos value=0><input id=endPos value=0>"
         "<input id=rate value=15>",
         "10,1,999,1000"},
        {"<input id=maxPerPage value=5><input id=startPos value=3><input id=endPos value=20>"
         "<input id=rate value=4>",
         "5,3,20,4000"},
        {"<input id=maxPerPage value=5><input id=startPos value=1><input id=endPos value=20>", "5,1,20,3000"},
    };
    StartServer();
    for (const Case &c : cases) {
        const std::string fields =
            std::string("<html><head><script src=\"racedata.js\"></script></head><body>") + c.fields +
            "<div id=out></div><script>var s = readSettings();"
            "document.getElementById('out').textContent = "
            "[s.perPage, s.first, s.last, s.pageMs].join(',');</script></body></html>";
        WriteFileBytes(m_web + "/fields.html", fields);
        ASSERT_TRUE(Serves("/fields.html", fields)) << ReadFileBytes(m_dir.File("php.log"));
        const std::string page = LoadPage(100, "fields.html");
        EXPECT_NE(page.find(std::string("<div id=\"out\">") + c.settings + "</div>"), std::string::npos)
            << c.fields << page;
    }
}

// The data file goes empty after the page has shown its first table, as if the program were
// replacing it: the server program answers "BAD" and the page keeps what it showed.
TEST_F(WebPageBrowserTest, AnEmptyDataFileIsBadAndThePageKeepsItsTable)
{
    const std::string answered = m_dir.File("answered-after");
    const std::string router = m_dir.File("router.php");
    WriteFileBytes(router,
                   "<?php\n"
                   "// Empties the data file once the first table has been served.\n"
                   "$shown = '" + m_dir.File("table-shown") + "';\n"
                   "if (parse_url($_SERVER['REQUEST_URI'], PHP_URL_PATH) === '/racedata.php') {\n"
                   "    if (file_exists($shown)) {\n"
                   "        file_put_contents('" + m_web + "/racedata.xml', '');\n"
                   "        file_put_contents('" + answered + "', 'x', FILE_APPEND);\n"
                   "    }\n"
                   "    if (isset($_GET['curPos']))\n"
                   "        touch($shown);\n"
                   "}\n"
                   "return false;\n");
    StartServer(router);

    const std::string page = LoadPage(6000);
    EXPECT_GE(ReadFileBytes(answered).size(), 2u) << "the page asked again while the file was empty";
    EXPECT_EQ(Get("/racedata.php?q=FLAG"), "BAD");
    EXPECT_EQ(Get("/racedata.php?curPos=0"), "BAD");
    EXPECT_NE(page.find("Total Entries: <b id=\"entries\">4</b>"), std::string::npos) << page;
    EXPECT_NE(page.find("RACE STATUS: <b>Green Flag</b>"), std::string::npos);
    EXPECT_NE(page.find("<td>Bo Lee</td>"), std::string::npos);
}

} // namespace
