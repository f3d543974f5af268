// The event management's listings, new events and deletions against a real FTP server on
// 127.0.0.1, the server's folders checked on disk.

#include "tests/upload/eventfixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The base constructor has logged m_upload in as the user who may write before a test body runs,
// so a test can go straight to m_events and check its effects on the server's disk and in m_boxes.
class EventManagementTest : public EventFixture
{
protected:
    // Holds on to the base class's m_upload, which is built before it and destroyed after it. No
    // listener is passed, as these tests let no upload begin.
    CEventManagement m_events{m_upload};
};

EventDate Date(int year, int month, int day)
{
    return {year, month, day};
}

} // namespace

TEST_F(EventManagementTest, NewEventsAreFoldersListedInTextOrder)
{
    // The comparison needs a list that is there but empty; a failed listing gives no list at all
    // and would not be equal.
    EXPECT_EQ(m_events.ListEvents(), std::vector<std::string>{});
    ASSERT_TRUE(m_events.NewEvent(Date(2024, 3, 2), "spring"));
    EXPECT_TRUE(RemoteExists("03-02-2024 SPRING"));
    ASSERT_TRUE(m_events.NewEvent(Date(2023, 11, 5), " Autumn Cup "));
    // An empty name still leaves the blank after the date, so the folder is "03-01-2024 " with a
    // trailing space.
    ASSERT_TRUE(m_events.NewEvent(Date(2024, 3, 1), ""));
    WriteFileBytes(m_server.RootFile("readme.txt"), "not an event");
    // Text order compares the month first: "11-05-2023" comes after "03-02-2024" although its year
    // is earlier. The names come back trimmed and in capitals, and the plain file in the root is
    // left out.
    EXPECT_EQ(m_events.ListEvents(), (std::vector<std::string>{"03-01-2024 ", "03-02-2024 SPRING",
                                                               "11-05-2023 AUTUMN CUP"}));
    EXPECT_TRUE(m_boxes.Texts().empty());

    // The same event again: the server's refusal in the box.
    EXPECT_FALSE(m_events.NewEvent(Date(2024, 3, 2), "SPRING"));
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].caption, "Add Event Error");
    EXPECT_EQ(m_boxes.Boxes()[0].icon, MB_ICONERROR);
    // rfind with position 0 tests only the beginning of the text, so the wording after the
    // server's 550 code is left open.
    EXPECT_EQ(m_boxes.Texts()[0].rfind("An Error Occurred Adding a New Event\r\n\r\nDetails:\r\n550 ", 0),
              0u)
        << m_boxes.Texts()[0];
}

// An event named with a letter outside ASCII is the same folder on the server, read by UTF-8
// or by Latin-1, and is listed and deleted by the name it was given.
TEST_F(EventManagementTest, AnEventNameOutsideAsciiIsTheServersNameAndIsListedBack)
{
    // The name as the program holds it, one byte for the letter in Latin-1; the next string is the
    // same name in UTF-8, as the disk has it in both passes.
    const std::string folder = "03-02-2024 WINTER CUP RD 3 BR\xDCNNHAUSEN";
    const std::string onDisk = "03-02-2024 WINTER CUP RD 3 BR\xC3\x9CNNHAUSEN";
    for (const bool latin1 : {false, true}) {
        SCOPED_TRACE(latin1 ? "a Latin-1 server" : "a UTF-8 server");
        FtpServerPeer server({.users = {{"timer", kPassword}}, .latin1 = latin1});
        ASSERT_TRUE(server.Running());
        CUploadServer upload;
        Login(upload, server.Port(), "timer", kPassword);
        CEventManagement events(upload);
        // The letter is given in lower case (FC) and expected in capitals (DC), so the conversion
        // to capitals has to reach beyond ASCII.
        ASSERT_TRUE(events.NewEvent(Date(2024, 3, 2), "Winter Cup Rd 3 Br\xFCnnhausen"));
        struct stat st {};
        EXPECT_EQ(stat(server.RootFile(onDisk).c_str(), &st), 0);
        // The literal is split because a hex escape takes in each hex digit that follows, and the
        // "A" of "AT" is one.
        WriteFileBytes(server.RootFile(onDisk + "/H\xC3\x89" "AT 1.XML"), "x");
        EXPECT_EQ(events.ListEvents(), std::vector<std::string>{folder});
        EXPECT_EQ(events.ListRaces(folder), (std::vector<RaceEntry>{{"H\xC9" "AT 1", "H\xC9" "AT 1.XML"}}));
        EXPECT_TRUE(events.DeleteEvent(folder));
        EXPECT_NE(stat(server.RootFile(onDisk).c_str(), &st), 0);
        EXPECT_TRUE(m_boxes.Texts().empty()) << m_boxes.Texts()[0];
    }
}

TEST_F(EventManagementTest, NamesThatCannotBeSentAreRefusedBeforeAnythingIsSent)
{
    // The login has already logged commands, so the check below compares with this count and not
    // with zero.
    const int before = m_server.Count("CMD ");
    EXPECT_FALSE(m_events.NewEvent(Date(2024, 3, 2), "A/B"));
    // A line break ends an FTP command, so the rest of this name would reach the server as a
    // command of its own.
    EXPECT_FALSE(m_events.NewEvent(Date(2024, 3, 2), "X\r\nDELE readme.txt"));
    EXPECT_FALSE(m_events.DeleteEvent(".."));
    EXPECT_FALSE(m_events.DeleteEvent("a/b"));
    EXPECT_EQ(m_events.DeleteRaces("..", {"RACE1.XML"}), 0);
    EXPECT_EQ(m_events.ListRaces("../etc"), std::vector<RaceEntry>{});
    EXPECT_FALSE(m_events.StartUploadThread("EVENT", {"../RACE1.XML"}));
    EXPECT_FALSE(m_events.StartUploadThread("A/B", {"RACE1.XML"}));
    EXPECT_EQ(m_server.Count("CMD "), before);
    // Eight calls are refused but five boxes come up: not each refusal is told of, and a change to
    // which ones are breaks this count.
    EXPECT_EQ(m_boxes.Texts().size(), 5u);
    EXPECT_EQ(m_boxes.Texts()[0], "The event was not created: The name holds a \"/\".");
}

TEST_F(EventManagementTest, AUserWithoutWriteRightsGetsTheServersRefusal)
{
    // A second connection with its own event management; m_upload stays logged in as the user who
    // may write.
    CUploadServer guest;
    Login(guest, m_server.Port(), "guest", "look");
    CEventManagement events(guest);
    EXPECT_FALSE(events.NewEvent(Date(2024, 3, 2), "SPRING"));
    EXPECT_FALSE(RemoteExists("03-02-2024 SPRING"));
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_NE(m_boxes.Texts()[0].find("Details:\r\n550 Not enough privileges."), std::string::npos)
        << m_boxes.Texts()[0];

    // Made straight on the disk, so the guest's missing rights don't matter here. The inner folder
    // shows that a refused deletion leaves the tree whole.
    MakeRemoteFolder("03-02-2024 SPRING/heat 1");
    EXPECT_FALSE(events.DeleteEvent("03-02-2024 SPRING"));
    EXPECT_TRUE(RemoteExists("03-02-2024 SPRING/heat 1"));
    ASSERT_EQ(m_boxes.Boxes().size(), 2u);
    EXPECT_EQ(m_boxes.Boxes()[1].caption, "Delete Event Error");
    EXPECT_NE(m_boxes.Texts()[1].find("Details:\r\n550 "), std::string::npos) << m_boxes.Texts()[1];
}

TEST_F(EventManagementTest, RacesAreListedByTheirRowsAndDeletedByTheirExactNames)
{
    MakeRemoteFolder("03-02-2024 SPRING/old");
    for (const char *name : {"RACE1.XML", "RACE1.PDF", "race2.xml", "heat.xml.bak", ".XML",
                             "notes.txt"})
        WriteFileBytes(m_server.RootFile(std::string("03-02-2024 SPRING/") + name), "x");
    const std::vector<RaceEntry> races = m_events.ListRaces("03-02-2024 SPRING").value();
    // Rows are the name in capitals up to its first dot, beside the exact file name. The folder
    // "old", "notes.txt" and ".XML", which has nothing before its dot, give no row, while
    // "heat.xml.bak" does.
    EXPECT_EQ(races, (std::vector<RaceEntry>{{"HEAT", "heat.xml.bak"},
                                             {"RACE1", "RACE1.PDF"},
                                             {"RACE1", "RACE1.XML"},
                                             {"RACE2", "race2.xml"}}));
    // The last listing is kept and can be read again without asking the server.
    EXPECT_EQ(m_events.Races(), races);

    // The lower-case file goes by its own name; one that is not there is told of.
    EXPECT_EQ(m_events.DeleteRaces("03-02-2024 SPRING", {"race2.xml", "RACE1.XML", "RACE9.XML"}), 2);
    EXPECT_FALSE(RemoteExists("03-02-2024 SPRING/race2.xml"));
    EXPECT_FALSE(RemoteExists("03-02-2024 SPRING/RACE1.XML"));
    // It shares the row name RACE1 with the deleted file, so deleting by row instead of by file
    // name would have taken it too.
    EXPECT_TRUE(RemoteExists("03-02-2024 SPRING/RACE1.PDF"));
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].caption, "Delete Race Error");
    EXPECT_EQ(m_boxes.Texts()[0].rfind("An Error Occurred Deleting the Race(s): RACE9.XML\r\n\r\n"
                                       "Details:\r\n550 ",
                                       0),
              0u)
        << m_boxes.Texts()[0];
    EXPECT_EQ(m_events.ListRaces("03-02-2024 SPRING"),
              (std::vector<RaceEntry>{{"HEAT", "heat.xml.bak"}, {"RACE1", "RACE1.PDF"}}));
    // A folder that is not there is no empty race list.
    EXPECT_FALSE(m_events.ListRaces("no such event"));
    EXPECT_EQ(m_boxes.Boxes().back().caption, "Race List Error");
    EXPECT_EQ(m_boxes.Texts().back().rfind("An Error Occurred Listing the Races\r\n\r\n"
                                           "Details:\r\n550 ",
                                           0),
              0u)
        << m_boxes.Texts().back();
}

TEST_F(EventManagementTest, DeletingAnEventRemovesItsWholeTree)
{
    MakeRemoteFolder("03-02-2024 SPRING/heats/final");
    MakeRemoteFolder("03-02-2024 SPRING/empty");
    MakeRemoteFolder("04-06-2024 SUMMER");
    WriteFileBytes(m_server.RootFile("03-02-2024 SPRING/RACE1.XML"), "1");
    WriteFileBytes(m_server.RootFile("03-02-2024 SPRING/heats/HEAT1.XML"), "h");
    WriteFileBytes(m_server.RootFile("03-02-2024 SPRING/heats/final/FINAL.XML"), "f");
    // Fills the kept race list, so that finding it empty after the deletion proves that the
    // deletion cleared it. The two subfolders are not counted as races.
    ASSERT_EQ(m_events.ListRaces("03-02-2024 SPRING").value().size(), 1u);

    ASSERT_TRUE(m_events.DeleteEvent("03-02-2024 SPRING"));
    EXPECT_FALSE(RemoteExists("03-02-2024 SPRING"));
    EXPECT_TRUE(RemoteExists("04-06-2024 SUMMER"));
    EXPECT_TRUE(m_events.Races().empty());
    EXPECT_EQ(m_events.ListEvents(), std::vector<std::string>{"04-06-2024 SUMMER"});
    EXPECT_TRUE(m_boxes.Texts().empty());
    // Depth first: the innermost folder went before the one holding it.
    const std::vector<std::string> log = m_server.Log();
    // The position of a line's first appearance. A line that is not in the log gives the log's
    // size, so a missing deletion of "heats/final" fails the comparison.
    const auto at = [&log](const std::string &line) {
        return std::find(log.begin(), log.end(), line) - log.begin();
    };
    EXPECT_LT(at("CMD RMD /03-02-2024 SPRING/heats/final"), at("CMD RMD /03-02-2024 SPRING/heats"));
}

TEST_F(EventManagementTest, TheDeletionStopsAtTheDepthLimit)
{
    // Folders d1/d2/... down to the level given.
    const auto chain = [](int levels) {
        // Each level brings its own slash, so chain(2) is "/d1/d2" and can be added straight to an
        // event's name.
        std::string path;
        for (int level = 1; level <= levels; ++level)
            path += "/d" + std::to_string(level);
        return path;
    };
    // One level more than the limit: with 16 allowed, the folders under DEEP go down to d17.
    const std::string deep = "DEEP" + chain(CEventManagement::kMaxTreeDepth + 1);
    MakeRemoteFolder(deep);
    WriteFileBytes(m_server.RootFile("DEEP/RACE1.XML"), "1");

    EXPECT_FALSE(m_events.DeleteEvent("DEEP"));
    EXPECT_TRUE(RemoteExists(deep));
    // What was deleted on the way down stays deleted.
    EXPECT_FALSE(RemoteExists("DEEP/RACE1.XML"));
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0], "An Error Occurred Deleting the Event\r\n\r\nDetails:\r\nThe "
                                  "event holds folders more than 16 deep; the deletion stopped "
                                  "there.");

    // Exactly at the limit, d1 to d16, the whole event still goes.
    MakeRemoteFolder("SHALLOW" + chain(CEventManagement::kMaxTreeDepth));
    EXPECT_TRUE(m_events.DeleteEvent("SHALLOW"));
    EXPECT_FALSE(RemoteExists("SHALLOW"));
}

TEST_F(EventManagementTest, ADeadServerIsToldOfNotShownAsEmptyLists)
{
    // Made before the stop, so the lists that fail below would not have been empty.
    MakeRemoteFolder("03-02-2024 SPRING");
    m_server.Stop();
    EXPECT_FALSE(m_events.ListEvents());
    EXPECT_FALSE(m_events.ListRaces("03-02-2024 SPRING"));
    EXPECT_FALSE(m_events.NewEvent(Date(2024, 3, 2), "SPRING"));
    // Three calls failed but only the two listings raised a box; the new event reports its failure
    // by its result alone.
    ASSERT_EQ(m_boxes.Boxes().size(), 2u);
    EXPECT_EQ(m_boxes.Boxes()[0].caption, "Event List Error");
    EXPECT_EQ(m_boxes.Boxes()[1].caption, "Race List Error");
    // Why no connection could be made again, as the connect tells it.
    EXPECT_NE(m_boxes.Texts()[0].find("Details:\r\n"), std::string::npos);
    // Without its first letter the word matches in either case.
    EXPECT_NE(m_boxes.Texts()[0].find("onnect"), std::string::npos) << m_boxes.Texts()[0];
    // Back again: the next listing makes the connection again.
    ASSERT_TRUE(m_server.Start());
    // The same call that gave no list while the server was down now gives an empty one: the event
    // is there and holds no races.
    EXPECT_EQ(m_events.ListRaces("03-02-2024 SPRING"), std::vector<RaceEntry>{});
    EXPECT_EQ(m_events.ListEvents(), std::vector<std::string>{"03-02-2024 SPRING"});
}
