// The event management against a real FTP server whose listings carry names that are no plain
// names of the folder listed (and 10 000 real entries), and one that never answers a listing:
// what is on the server's disk is compared before and after.

#include "platform/cformat.h"
#include "platform/ftplisting.h"
#include "tests/support/patience.h"
#include "tests/upload/eventfixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>

namespace {

using namespace std::chrono_literals;

constexpr const char *kGone = "02-02-2024 GONE";
constexpr const char *kKeep = "01-03-2024 KEEP";
constexpr int kManyEvents = 10000;

// Every name a hostile or broken listing may carry in place of a plain name: names that lead
// elsewhere, line breaks and other control characters, a name too long for any disk.
std::vector<FtpServerPeer::ListedEntry> HostileNames(const std::string &folder)
{
    const std::string keep = kKeep;
    return {{folder, "../" + keep, true},
            {folder, "/" + keep, true},
            {folder, "..\\" + keep, true},
            {folder, "../KEEP/RACE1.XML", false},
            {folder, "../ROOT.XML", false},
            {folder, "/ROOT.XML", false},
            {folder, "RACE\n4.XML", false},
            {folder, "RACE\r5.XML", false},
            {folder, "..", true},
            {folder, "03-02-2024 BELL\aCUP", true},
            {folder, "ZRACE\b6.XML", false},
            {folder, "ZPAGE\f7.XML", false},
            {folder, "ZRACE\x7F" "8.XML", false},
            {folder, std::string(300, 'L') + ".XML", false}};
}

// Each path under the root with a file's bytes, or "<folder>".
std::map<std::string, std::string> Snapshot(const std::string &root)
{
    std::map<std::string, std::string> found;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string path = entry.path().string().substr(root.size());
        found[path] = entry.is_directory() ? "<folder>" : ReadFileBytes(entry.path().string());
    }
    return found;
}

class HostileListingTest : public EventFixture
{
protected:
    void SetUp() override
    {
        EventFixture::SetUp();
        ASSERT_TRUE(m_hostileServer.Running());
        const std::string root = m_hostileServer.Root();
        for (const std::string &folder : {std::string(kKeep) + "/heats", std::string("KEEP"),
                                          std::string(kGone) + "/sub"})
            std::filesystem::create_directories(root + "/" + folder);
        WriteFileBytes(root + "/ROOT.XML", "root");
        WriteFileBytes(root + "/KEEP/RACE1.XML", "keep 1");
        WriteFileBytes(root + "/" + kKeep + "/RACE1.XML", "event keep 1");
        WriteFileBytes(root + "/" + kKeep + "/heats/H1.XML", "heat 1");
        for (const char *name : {"RACE1.XML", "RACE2.XML", "sub/S1.XML"})
            WriteFileBytes(root + "/" + kGone + "/" + name, name);
        for (int i = 0; i < kManyEvents; ++i)
            std::filesystem::create_directory(root + "/" + FormatC("12-31-2023 E%05d", i));
        Login(m_hostile, m_hostileServer.Port(), "timer", kPassword);
    }

    static std::vector<FtpServerPeer::ListedEntry> Listed()
    {
        std::vector<FtpServerPeer::ListedEntry> listed = HostileNames("/");
        for (const std::string &folder :
             {"/" + std::string(kGone), "/" + std::string(kGone) + "/sub"})
            for (const FtpServerPeer::ListedEntry &entry : HostileNames(folder))
                listed.push_back(entry);
        return listed;
    }

    // The boxes that told of names left out.
    int LeftOutBoxes() const
    {
        int count = 0;
        for (const MessageBoxRequest &box : m_boxes.Boxes())
            count += box.caption == "Names Left Out" ? 1 : 0;
        return count;
    }

    FtpServerPeer m_hostileServer{{.users = {{"timer", kPassword}}, .listed = Listed()}};
    CUploadServer m_hostile;
    CEventManagement m_events{m_hostile};
};

} // namespace

TEST_F(HostileListingTest, DeletingAnEventLeavesEveryOtherFolderAndFileAsItWas)
{
    const std::optional<std::vector<std::string>> events = m_events.ListEvents();
    ASSERT_TRUE(events);
    // The real folders, and none of the names that are not plain ones.
    EXPECT_EQ(events->size(), static_cast<std::size_t>(kManyEvents + 3));
    EXPECT_EQ(std::count(events->begin(), events->end(), kGone), 1);
    for (const std::string &event : *events)
        EXPECT_TRUE(IsPlainFtpName(event)) << event;
    ASSERT_EQ(LeftOutBoxes(), 1);
    const std::string told = m_boxes.Boxes().back().text;
    EXPECT_NE(told.find("\"../01-03-2024 KEEP\""), std::string::npos) << told;
    EXPECT_NE(told.find("\"RACE<LF>4.XML\""), std::string::npos) << told;
    // The library has made the CR a line break as well.
    EXPECT_NE(told.find("\"RACE<LF>5.XML\""), std::string::npos) << told;
    EXPECT_NE(told.find("\"03-02-2024 BELL<07>CUP\""), std::string::npos) << told;

    std::map<std::string, std::string> expected = Snapshot(m_hostileServer.Root());
    std::erase_if(expected, [](const auto &entry) {
        return entry.first.rfind("/" + std::string(kGone), 0) == 0;
    });
    ASSERT_TRUE(m_events.DeleteEvent(kGone));
    EXPECT_EQ(Snapshot(m_hostileServer.Root()), expected);
    // Every deletion named a path inside the event.
    for (const std::string &line : m_hostileServer.Log()) {
        if (line.rfind("CMD DELE", 0) == 0 || line.rfind("CMD RMD", 0) == 0) {
            EXPECT_NE(line.find(" /" + std::string(kGone)), std::string::npos) << line;
        }
    }
    // The names were told of once: the event's listings left out the same ones again.
    EXPECT_EQ(LeftOutBoxes(), 1);
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
}

TEST_F(HostileListingTest, RacesAreListedAndDeletedInTheirOwnFolderOnly)
{
    const std::optional<std::vector<RaceEntry>> races = m_events.ListRaces(kGone);
    ASSERT_TRUE(races);
    EXPECT_EQ(*races, (std::vector<RaceEntry>{{"RACE1", "RACE1.XML"}, {"RACE2", "RACE2.XML"}}));
    EXPECT_EQ(LeftOutBoxes(), 1);

    std::map<std::string, std::string> expected = Snapshot(m_hostileServer.Root());
    expected.erase("/" + std::string(kGone) + "/RACE1.XML");
    expected.erase("/" + std::string(kGone) + "/RACE2.XML");
    // The names a listing left out cannot be asked for either.
    EXPECT_EQ(m_events.DeleteRaces(kGone, {"RACE1.XML", "RACE2.XML", "../ROOT.XML",
                                           "../KEEP/RACE1.XML", "..\\ROOT.XML"}),
              2);
    EXPECT_EQ(Snapshot(m_hostileServer.Root()), expected);
}

TEST_F(HostileListingTest, AListingTheServerNeverAnswersIsAnErrorNotAnEmptyList)
{
    FtpServerPeer stalling{{.users = {{"timer", kPassword}}, .unansweredListing = "STALL"}};
    ASSERT_TRUE(stalling.Running());
    std::filesystem::create_directories(stalling.Root() + "/03-03-2024 STALL");
    WriteFileBytes(stalling.Root() + "/03-03-2024 STALL/RACE1.XML", "1");
    CUploadServer upload;
    Login(upload, stalling.Port(), "timer", kPassword);
    upload.SetTimeouts({5000, 1000, 1000});
    ASSERT_TRUE(upload.ConnectUploadServer());
    CEventManagement events(upload);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(events.ListRaces("03-03-2024 STALL"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, kPatience) << "given up, not hung";
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].caption, "Race List Error");
    // The server's last reply was a good one; the error says what went wrong.
    const std::string text = m_boxes.Texts()[0];
    const std::string details = text.substr(text.find("Details:\r\n") + 10);
    const std::size_t lineBreak = details.find("\r\n");
    ASSERT_NE(lineBreak, std::string::npos) << text;
    EXPECT_EQ(details.substr(0, 1), "2") << text;
    EXPECT_FALSE(details.substr(lineBreak + 2).empty()) << text;

    // Nor is an event whose listing never comes deleted as if it were empty.
    EXPECT_FALSE(events.DeleteEvent("03-03-2024 STALL"));
    EXPECT_EQ(ReadFileBytes(stalling.Root() + "/03-03-2024 STALL/RACE1.XML"), "1");
}
