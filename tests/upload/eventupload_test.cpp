// Races uploaded into an event by the worker thread against a real FTP server on 127.0.0.1:
// the files on the server's disk, the count and the progress the dialog is told, a cancel
// between files on a throttled server, and the errors that end an upload.

#include "tests/support/patience.h"
#include "tests/upload/eventfixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// What the dialog would show, kept in order.
class RecordingListener : public CEventUploadListener
{
public:
    void OnUploadStarted(int count) override
    {
        std::lock_guard lock(m_mutex);
        m_counts.push_back("0 of " + std::to_string(count));
    }
    void OnUploadProgress(std::uint32_t position) override
    {
        std::lock_guard lock(m_mutex);
        m_positions.push_back(position);
    }
    void OnRaceUploaded(int done, int count, const RaceEntry *added) override
    {
        std::lock_guard lock(m_mutex);
        m_counts.push_back(std::to_string(done) + " of " + std::to_string(count));
        if (added)
            m_added.push_back(*added);
    }
    void OnUploadEnded(UploadOutcome outcome, int done, int count) override
    {
        std::lock_guard lock(m_mutex);
        m_outcome = outcome;
        m_ended = std::to_string(done) + " of " + std::to_string(count);
    }

    std::vector<std::string> Counts() const
    {
        std::lock_guard lock(m_mutex);
        return m_counts;
    }
    std::vector<std::uint32_t> Positions() const
    {
        std::lock_guard lock(m_mutex);
        return m_positions;
    }
    std::vector<RaceEntry> Added() const
    {
        std::lock_guard lock(m_mutex);
        return m_added;
    }
    std::string Ended() const
    {
        std::lock_guard lock(m_mutex);
        return m_ended;
    }
    UploadOutcome Outcome() const
    {
        std::lock_guard lock(m_mutex);
        return m_outcome;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_counts;
    std::vector<std::uint32_t> m_positions;
    std::vector<RaceEntry> m_added;
    std::string m_ended = "<running>";
    UploadOutcome m_outcome = UploadOutcome::Completed;
};

constexpr const char *kEvent = "03-02-2024 SPRING";

// Bytes of a results XML file: CR LF lines and a Latin-1 letter, so that any conversion of
// the bytes on the way shows.
std::string XmlBytes(const std::string &name, std::size_t size)
{
    std::string bytes = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<CLASS>" + name +
                        " M\xFCller</CLASS>\r\n";
    while (bytes.size() < size)
        bytes += static_cast<char>('a' + bytes.size() % 26);
    bytes.resize(size);
    return bytes;
}

class EventUploadTest : public EventFixture
{
protected:
    EventUploadTest() { MakeRemoteFolder(kEvent); }

    std::string Remote(const std::string &name) const
    {
        return ReadFileBytes(m_server.RootFile(std::string(kEvent) + "/" + name));
    }

    RecordingListener m_listener;
    CEventManagement m_events{m_upload, &m_listener};
};

} // namespace

TEST_F(EventUploadTest, TheChosenFilesReachTheEventByteForByte)
{
    WriteFileBytes(ScopedDataRoot::UploadFile("race1.xml"), XmlBytes("race1", 300));
    WriteFileBytes(ScopedDataRoot::UploadFile("RACE2.XML"), XmlBytes("RACE2", 9000));
    // One piece of exactly 4096 bytes reaches its whole share of the progress.
    WriteFileBytes(ScopedDataRoot::UploadFile("Heat 3.xml"), XmlBytes("Heat 3", 4096));
    WriteFileBytes(m_server.RootFile(std::string(kEvent) + "/RACE10.XML"), "ten");
    ASSERT_EQ(m_events.ListRaces(kEvent), (std::vector<RaceEntry>{{"RACE10", "RACE10.XML"}}));

    ASSERT_TRUE(m_events.StartUploadThread(kEvent, {"RACE1.XML", "RACE2.XML", "HEAT 3.XML"}));
    m_events.WaitForUpload();
    EXPECT_FALSE(m_events.IsUploading());
    EXPECT_EQ(m_listener.Outcome(), UploadOutcome::Completed);
    EXPECT_EQ(m_listener.Counts(),
              (std::vector<std::string>{"0 of 3", "1 of 3", "2 of 3", "3 of 3"}));
    EXPECT_EQ(m_listener.Ended(), "3 of 3");
    EXPECT_EQ(Remote("RACE1.XML"), XmlBytes("race1", 300));
    EXPECT_EQ(Remote("RACE2.XML"), XmlBytes("RACE2", 9000));
    EXPECT_EQ(Remote("HEAT 3.XML"), XmlBytes("Heat 3", 4096));
    EXPECT_TRUE(m_boxes.Texts().empty());

    // RACE1 is a race of its own beside RACE10.
    EXPECT_EQ(m_listener.Added(), (std::vector<RaceEntry>{{"RACE1", "RACE1.XML"},
                                                          {"RACE2", "RACE2.XML"},
                                                          {"HEAT 3", "HEAT 3.XML"}}));
    EXPECT_EQ(m_events.Races(), (std::vector<RaceEntry>{{"HEAT 3", "HEAT 3.XML"},
                                                        {"RACE1", "RACE1.XML"},
                                                        {"RACE10", "RACE10.XML"},
                                                        {"RACE2", "RACE2.XML"}}));
    // The progress only grows, and each file ends on its share.
    const std::vector<std::uint32_t> positions = m_listener.Positions();
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    for (std::uint32_t end : {100u, 200u, 300u})
        EXPECT_NE(std::find(positions.begin(), positions.end(), end), positions.end()) << end;
    EXPECT_EQ(positions.back(), 300u);

    // Uploaded again: the list has the row already.
    ASSERT_TRUE(m_events.StartUploadThread(kEvent, {"RACE1.XML"}));
    m_events.WaitForUpload();
    EXPECT_EQ(m_listener.Added().size(), 3u);
    EXPECT_EQ(m_events.Races().size(), 4u);
}

TEST_F(EventUploadTest, ACancelTakesEffectWhenTheFileBeingSentIsComplete)
{
    // The server holds a transfer back once it has taken twice its rate: the third file is
    // large enough to take it two seconds, and the cancel comes while it is sent.
    constexpr int kThrottle = 4000;
    const auto size = [](int i) { return i == 3 ? std::size_t{10000} : std::size_t{3000}; };
    FtpServerPeer throttled{{.users = {{"timer", kPassword}}, .throttle = kThrottle}};
    ASSERT_TRUE(throttled.Running());
    ASSERT_EQ(mkdir(throttled.RootFile(kEvent).c_str(), 0755), 0);
    CUploadServer upload;
    Login(upload, throttled.Port(), "timer", kPassword);
    RecordingListener listener;
    CEventManagement events(upload, &listener);
    std::vector<std::string> names;
    for (int i = 1; i <= 5; ++i) {
        const std::string name = "RACE" + std::to_string(i) + ".XML";
        WriteFileBytes(ScopedDataRoot::UploadFile(name), XmlBytes(name, size(i)));
        names.push_back(name);
    }

    ASSERT_TRUE(events.StartUploadThread(kEvent, names));
    ASSERT_TRUE(throttled.WaitFor("CMD STOR", 3, kPatience));
    EXPECT_EQ(throttled.Count("EVENT RECEIVED"), 2);
    // While it runs the connection is the worker's: nothing else is asked of the server.
    EXPECT_TRUE(events.IsUploading());
    EXPECT_FALSE(events.StartUploadThread(kEvent, names));
    EXPECT_EQ(events.ListEvents(), std::vector<std::string>{});
    EXPECT_FALSE(events.NewEvent({2024, 3, 3}, "OTHER"));
    int served = 0;
    events.CancelUpload([&served] { ++served; });

    EXPECT_FALSE(events.IsUploading());
    EXPECT_GT(served, 0);
    EXPECT_EQ(listener.Outcome(), UploadOutcome::Cancelled);
    EXPECT_EQ(listener.Counts().back(), "3 of 5");
    EXPECT_EQ(listener.Ended(), "3 of 5");
    for (int i = 1; i <= 3; ++i) {
        const std::string name = "RACE" + std::to_string(i) + ".XML";
        EXPECT_EQ(ReadFileBytes(throttled.RootFile(std::string(kEvent) + "/" + name)),
                  XmlBytes(name, size(i)))
            << name;
    }
    struct stat st {};
    EXPECT_NE(stat(throttled.RootFile(std::string(kEvent) + "/RACE4.XML").c_str(), &st), 0);
    EXPECT_NE(stat(throttled.RootFile(std::string(kEvent) + "/RACE5.XML").c_str(), &st), 0);
    EXPECT_EQ(throttled.Count("CMD STOR"), 3);
    EXPECT_EQ(throttled.Count("CMD MKD"), 0);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(EventUploadTest, AnUploadThatFailsSaysSoAndKeepsItsCount)
{
    WriteFileBytes(ScopedDataRoot::UploadFile("RACE1.XML"), XmlBytes("RACE1", 100));
    WriteFileBytes(ScopedDataRoot::UploadFile("RACE3.XML"), XmlBytes("RACE3", 100));

    // The second file is no longer in "UploadXML".
    ASSERT_TRUE(m_events.StartUploadThread(kEvent, {"RACE1.XML", "RACE2.XML", "RACE3.XML"}));
    m_events.WaitForUpload();
    EXPECT_EQ(m_listener.Outcome(), UploadOutcome::Failed);
    EXPECT_EQ(m_listener.Ended(), "1 of 3");
    EXPECT_EQ(m_listener.Counts().back(), "1 of 3");
    EXPECT_EQ(Remote("RACE1.XML"), XmlBytes("RACE1", 100));
    EXPECT_FALSE(RemoteExists(std::string(kEvent) + "/RACE2.XML"));
    EXPECT_FALSE(RemoteExists(std::string(kEvent) + "/RACE3.XML"));
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].icon, MB_ICONWARNING);
    EXPECT_EQ(m_boxes.Texts()[0], "Upload error!\r\n\r\nDetails:\r\nRACE2.XML: the file could "
                                  "not be read: The file could not be located.");

    // An event folder that cannot be entered ends the upload as an error too.
    ASSERT_TRUE(m_events.StartUploadThread("05-05-2024 GONE", {"RACE1.XML"}));
    m_events.WaitForUpload();
    EXPECT_EQ(m_listener.Outcome(), UploadOutcome::Failed);
    EXPECT_EQ(m_listener.Ended(), "0 of 1");
    ASSERT_EQ(m_boxes.Texts().size(), 2u);
    EXPECT_EQ(m_boxes.Texts()[1].rfind("Upload error!\r\n\r\nDetails:\r\nRACE1.XML: the event's "
                                       "folder could not be entered: 550 ",
                                       0),
              0u)
        << m_boxes.Texts()[1];
}

TEST_F(EventUploadTest, AUserWithoutWriteRightsCannotUpload)
{
    WriteFileBytes(ScopedDataRoot::UploadFile("RACE1.XML"), XmlBytes("RACE1", 100));
    CUploadServer guest;
    Login(guest, m_server.Port(), "guest", "look");
    RecordingListener listener;
    CEventManagement events(guest, &listener);
    ASSERT_TRUE(events.StartUploadThread(kEvent, {"RACE1.XML"}));
    events.WaitForUpload();
    EXPECT_EQ(listener.Outcome(), UploadOutcome::Failed);
    EXPECT_EQ(listener.Ended(), "0 of 1");
    EXPECT_FALSE(RemoteExists(std::string(kEvent) + "/RACE1.XML"));
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_NE(m_boxes.Texts()[0].find("RACE1.XML: "), std::string::npos);
    EXPECT_NE(m_boxes.Texts()[0].find("550 Not enough privileges."), std::string::npos)
        << m_boxes.Texts()[0];
}
