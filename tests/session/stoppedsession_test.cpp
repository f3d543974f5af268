// What goes out after the race is what the desk shows: a penalty given after STOP reaches the
// official results of the saved file and of the upload's copy (the order stays the operator's,
// and the core tells when it is not the computed one); the next START keeps an edit no save
// wrote in "AutoSave", knowing of every edit from what the save took of the session, without
// reading the file, and of a file that another program changed; a results file opened gives
// its speeds with the default track length; a save over the file in hand and its copy takes
// their names by an exchange and removes the old files after it.

#include "tests/session/sessionfixture.h"

#include "backoffice/assignracer.h"
#include "core/crossingedits.h"
#include "core/officialresults.h"
#include "core/resultsfilecommands.h"
#include "engine/resultsfiles.h"
#include "engine/resultsfiletext.h"
#include "links/decoderlink.h"
#include "platform/files.h"
#include "platform/laterremovals.h"
#include "reports/resultsxml.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// The names of the files removed from the folders watched since it was made.
class RemovedFiles
{
public:
    explicit RemovedFiles(const std::vector<std::string> &folders) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        for (const std::string &folder : folders)
            inotify_add_watch(m_fd, folder.c_str(), IN_DELETE);
    }
    ~RemovedFiles() { close(m_fd); }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = read(m_fd, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                names.emplace_back(event->len > 0 ? event->name : "");
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return names;
    }

private:
    int m_fd;
};

class StoppedSessionTest : public SessionFixture
{
protected:
    StoppedSessionTest() { UseAssignments("Heat A", {{1, "7", "Ann", "Lee"}, {2, "12", "Bo", "Ray"}, {3, "77", "Rui", "Silva"}}); }

    // A session of four crossings each, 3 always first, then 1, then 2; stopped.
    void RaceAndStop(bool start = true)
    {
        if (start)
            Run(SessionCommand::Start);
        for (double at : {10.0, 70.0, 130.0, 190.0}) {
            Cross(3, m_now + at);
            Cross(1, m_now + at + 1);
            Cross(2, m_now + at + 2);
        }
        m_now += 300;
        Run(SessionCommand::Stop);
        ASSERT_TRUE(TheSession().WaitForXmlCopies(kPatience));
    }

    std::vector<std::int32_t> Official()
    {
        std::lock_guard lock(Race().Mutex());
        std::vector<std::int32_t> order;
        for (const RacerRecord &racer : Race().m_officialList)
            order.push_back(racer.m_txId);
        return order;
    }

    static std::vector<std::string> AutoSaved()
    {
        std::vector<std::string> files;
        if (std::filesystem::is_directory(g_WorkingDir + "/AutoSave"))
            for (const auto &entry : std::filesystem::directory_iterator(g_WorkingDir + "/AutoSave"))
                files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        return files;
    }

    // The rows of a section of a results file ("Place,..." rows after its title line).
    static std::vector<std::string> SectionRows(const std::string &text, const std::string &title)
    {
        std::vector<std::string> rows;
        std::size_t at = title.empty() ? text.find("\r\nPlace,") : text.find("\r\n" + title + "\r\n");
        if (at == std::string::npos)
            return rows;
        if (!title.empty())
            at = text.find("\r\nPlace,", at + 2);
        for (at = text.find("\r\n", at + 2); at != std::string::npos;) {
            const std::size_t end = text.find("\r\n", at + 2);
            const std::string row = text.substr(at + 2, end - at - 2);
            if (row.empty() || !std::isdigit(static_cast<unsigned char>(row[0])))
                break;
            rows.push_back(row);
            at = end;
        }
        return rows;
    }

    // Each car's position, transponder, laps and speeds as an XML results file lists them.
    static std::vector<std::string> XmlCars(const std::string &xml)
    {
        const std::regex car(R"(<CAR>\s*<POSITION>(\d+)</POSITION>[\s\S]*?<TXID>(\d+)</TXID>\s*<LAPS>(\d+)</LAPS>)");
        std::vector<std::string> listed;
        for (auto match = std::sregex_iterator(xml.begin(), xml.end(), car); match != std::sregex_iterator(); ++match)
            listed.push_back((*match)[1].str() + " " + (*match)[2].str() + " " + (*match)[3].str());
        return listed;
    }
    static std::vector<std::string> XmlSpeeds(const std::string &xml)
    {
        const std::regex speed(R"(<SPEED>([^<]*)</SPEED>)");
        std::vector<std::string> speeds;
        for (auto match = std::sregex_iterator(xml.begin(), xml.end(), speed); match != std::sregex_iterator(); ++match)
            speeds.push_back((*match)[1].str());
        return speeds;
    }

    double m_now = 0;
};

TEST_F(StoppedSessionTest, APenaltyAfterStopReachesTheOfficialResultsAndTheUploadCopy)
{
    const std::string chosen = g_WorkingDir + "/heat a.csv";
    m_choosers.Choose({chosen});
    RaceAndStop();
    ASSERT_EQ(Official(), (std::vector<std::int32_t>{3, 1, 2}));
    EXPECT_FALSE(OfficialOrderDiffersFromComputed(Race(), false));

    // Notes on 3 with adjust -1: he is third in the standings, still first in the official
    // order, which the operator is shown.
    ASSERT_TRUE(Commands().StoreRacerNotes(3, -1, "jump start"));
    EXPECT_EQ(Standings().back().first, 3);
    ASSERT_EQ(Official(), (std::vector<std::int32_t>{3, 1, 2}));
    EXPECT_TRUE(OfficialOrderDiffersFromComputed(Race(), false));

    ASSERT_TRUE(TheSession().FileCommands().OnSaveResults());
    ASSERT_TRUE(TheSession().FileCommands().FinishSave());
    ASSERT_TRUE(TheSession().WaitForXmlCopies(kPatience));
    const std::string saved = ReadFileBytes(chosen);
    const std::vector<std::string> official = SectionRows(saved, "Official Results");
    ASSERT_EQ(official.size(), 3u) << saved;
    EXPECT_EQ(official[0].rfind("1,77,3,Silva,Rui,-1,", 0), 0u) << official[0];
    EXPECT_EQ(official[1].rfind("2,7,1,Lee,Ann,0,", 0), 0u) << official[1];
    EXPECT_EQ(SectionRows(saved, "")[2].rfind("3,77,3,Silva,Rui,-1,", 0), 0u);
    // The upload's copy: the official order, each with his laps as the standings give them.
    EXPECT_EQ(XmlCars(ReadFileBytes(g_WorkingDir + "/UploadXML/heat a.xml")),
              (std::vector<std::string>{"1 3 2", "2 1 3", "3 2 3"}));

    // The computed order back, the file and its copy follow at the next save.
    RestoreComputedOrder(Race(), false);
    EXPECT_EQ(Official(), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_FALSE(OfficialOrderDiffersFromComputed(Race(), false));
    ASSERT_TRUE(TheSession().FileCommands().OnSaveResults());
    ASSERT_TRUE(TheSession().FileCommands().FinishSave());
    ASSERT_TRUE(TheSession().WaitForXmlCopies(kPatience));
    EXPECT_EQ(XmlCars(ReadFileBytes(g_WorkingDir + "/UploadXML/heat a.xml")),
              (std::vector<std::string>{"1 1 3", "2 2 3", "3 3 2"}));
    EXPECT_TRUE(m_boxes.Texts().empty()) << ::testing::PrintToString(m_boxes.Texts());
}

// A START once the file the session was saved to has gone, or another program wrote to it, keeps
// the session in a copy: no file holds it as it is.
TEST_F(StoppedSessionTest, StartAfterTheSavedFileWentOrChangedKeepsTheSessionInAutoSave)
{
    const struct {
        const char *file;
        std::function<void(const std::string &)> touch;
    } cases[] = {
        {"gone", [](const std::string &path) { std::filesystem::remove(path); }},
        {"written to", [](const std::string &path) { std::ofstream(path, std::ios::app) << "\r\n"; }},
    };
    bool start = true;
    for (const auto &c : cases) {
        const std::vector<std::string> before = AutoSaved();
        RaceAndStop(start);
        start = false;
        const std::vector<std::string> saved = AutoSaved();
        ASSERT_EQ(saved.size(), before.size() + 1) << c.file;
        const auto stopCopy = std::find_if(saved.begin(), saved.end(), [&](const std::string &path) {
            return std::find(before.begin(), before.end(), path) == before.end();
        });
        c.touch(*stopCopy);
        const std::size_t left = AutoSaved().size();
        Run(SessionCommand::Start);
        EXPECT_EQ(AutoSaved().size(), left + 1) << c.file;
    }
    EXPECT_TRUE(m_boxes.Texts().empty()) << ::testing::PrintToString(m_boxes.Texts());
}

// What STOP's file took of the session tells every edit after it that changes what a save would
// write, none of them read from the file: the standings, the official order, a racer's texts
// (one without a lap too, whose misc text only his crossing rows carry), the log, the session's
// kind, the rules of counting and the decoder the times are of; and a session left as it was.
TEST_F(StoppedSessionTest, WhatTheFileTookTellsEveryEditAfterStop)
{
    const auto names = [](const char *misc) { return RacerNames{"12", "Bo", "Ray", misc}; };
    const auto penalty = [this] { Commands().StoreRacerNotes(3, -1, "jump start"); };
    const bool countFirstCross = Option::CountFirstCross.Get();
    const int decoderType = TheSession().Link().m_decoderType;
    const struct {
        const char *edit;
        bool changes;
        std::function<void()> before;
        std::function<void()> run;
    } cases[] = {
        {"nothing", false, {}, [] {}},
        {"the same penalty again", false, penalty, penalty},
        {"a penalty", true, {}, penalty},
        {"an official entry moved", true, {}, [this] { MoveOfficialEntry(Race(), ListMove::Down, 1); }},
        {"a racer's misc text", true, {}, [&] { WriteRacerNames(Race(), 2, names("Am")); }},
        {"the misc text of a racer without a lap", true,
         [this] {
             for (const int row : {3, 6, 9, 12})
                 Commands().DeleteCrossings(row, row);
         },
         [&] { WriteRacerNames(Race(), 2, names("Am")); }},
        {"a crossing deleted", true, {}, [this] { Commands().DeleteCrossings(5, 5); }},
        {"a crossing put in by hand", true, {}, [this] { Commands().InsertManualCrossing(4, 1); }},
        {"crossings re-tagged", true, {}, [this] { Commands().TagCrossings(CrossingTag::Caution, 4, 6); }},
        {"the finish flag put in", true, {}, [this] { Commands().InsertFinishFlag(9); }},
        {"the qualifying view", true, {}, [this] { Commands().ShowQualifying(true); }},
        {"the first crossing counted", true, {},
         [&] {
             Option::CountFirstCross.SetOn(!countFirstCross);
             TheSession().FollowOption(Option::CountFirstCross);
         }},
        {"the decoder kind", true, {}, [&] { TheSession().Link().m_decoderType = decoderType == 0 ? 1 : 0; }},
    };
    CResultsFiles &files = TheSession().Files();
    const auto text = [this] {
        std::lock_guard lock(Race().Mutex());
        return BuildResultsText(Race(), TheSession().Link().m_decoderType);
    };
    bool first = true;
    for (const auto &c : cases) {
        RaceAndStop(std::exchange(first, false));
        if (c.before)
            c.before();
        const ResultsFileStamp stamp = files.StampSession();
        const std::string taken = text();
        c.run();
        ASSERT_EQ(text() != taken, c.changes) << c.edit;
        EXPECT_EQ(files.SessionIsAsStamped(stamp), !c.changes) << c.edit;
        Commands().ShowQualifying(false);
        Option::CountFirstCross.SetOn(countFirstCross);
        TheSession().Link().m_decoderType = decoderType;
        Run(SessionCommand::Start);
    }
}

// The chooser of STOP cancelled: only the autosave copy holds the session. A START straight
// after it loses nothing and writes nothing more; one after a penalty keeps it in a copy.
TEST_F(StoppedSessionTest, StartAfterAnEditKeepsTheStoppedSessionInAutoSave)
{
    RaceAndStop();
    ASSERT_EQ(AutoSaved().size(), 1u);
    Run(SessionCommand::Start);
    EXPECT_EQ(AutoSaved().size(), 1u) << "nothing was changed since the autosave";

    RaceAndStop(false);
    ASSERT_EQ(AutoSaved().size(), 2u);
    const std::vector<std::string> before = AutoSaved();
    ASSERT_TRUE(Commands().StoreRacerNotes(3, -1, "jump start"));
    Run(SessionCommand::Start);
    const std::vector<std::string> after = AutoSaved();
    ASSERT_EQ(after.size(), 3u);
    std::string kept;
    for (const std::string &file : after)
        if (std::find(before.begin(), before.end(), file) == before.end())
            kept = ReadFileBytes(file);
    const std::vector<std::string> standings = SectionRows(kept, "");
    ASSERT_EQ(standings.size(), 3u) << kept;
    EXPECT_EQ(standings[2].rfind("3,77,3,Silva,Rui,-1,", 0), 0u) << standings[2];
    EXPECT_NE(kept.find("jump start"), std::string::npos);
    EXPECT_TRUE(m_boxes.Texts().empty()) << ::testing::PrintToString(m_boxes.Texts());
}

// The results file keeps no track length: opened, it is given the default of the Setup page,
// and every output of the session read shows speeds again.
TEST_F(StoppedSessionTest, AResultsFileOpenedTakesTheDefaultTrackLength)
{
    const std::string chosen = g_WorkingDir + "/heat a.csv";
    m_choosers.Choose({chosen});
    RaceAndStop();
    TheSession().FileCommands().OnCloseResults();
    Race().m_trackLength = 0.0f;
    ASSERT_TRUE(Option::TrackLength.Set("0.5"));

    m_choosers.Choose({chosen});
    ASSERT_TRUE(TheSession().FileCommands().OnOpenResults());
    EXPECT_FLOAT_EQ(Race().m_trackLength.load(), 0.5f);
    // A lap of 60 seconds on half a mile.
    std::string exported;
    {
        std::lock_guard lock(Race().Mutex());
        exported = BuildResultsXml(Race(), true, false);
    }
    const std::vector<std::string> speeds = XmlSpeeds(exported);
    ASSERT_FALSE(speeds.empty());
    EXPECT_NE(std::find(speeds.begin(), speeds.end(), "30.000"), speeds.end()) << exported;
    EXPECT_EQ(std::count(speeds.begin(), speeds.end(), "0.000"), 0) << exported;

    ASSERT_TRUE(TheSession().FileCommands().OnSaveResults());
    ASSERT_TRUE(TheSession().FileCommands().FinishSave());
    ASSERT_TRUE(TheSession().WaitForXmlCopies(kPatience));
    EXPECT_EQ(XmlSpeeds(ReadFileBytes(g_WorkingDir + "/UploadXML/heat a.xml")), speeds);
    EXPECT_TRUE(m_boxes.Texts().empty()) << ::testing::PrintToString(m_boxes.Texts());
}


// A save over the files in hand does not wait for their old blocks to be freed: each new file
// takes its name by an exchange with the old one, which is then removed under the new file's
// temporary name, after the save.
TEST_F(StoppedSessionTest, ASaveOverTheFilesInHandRemovesTheOldOnesAfterIt)
{
    const std::string chosen = g_WorkingDir + "/heat a.csv";
    m_choosers.Choose({chosen});
    RaceAndStop();
    ASSERT_TRUE(TheSession().FileCommands().FinishSave());
    WaitForLaterRemovals();
    const RemovedFiles removed({g_WorkingDir, g_WorkingDir + "/UploadXML"});
    ASSERT_TRUE(Commands().StoreRacerNotes(3, -1, "jump start"));
    ASSERT_TRUE(TheSession().FileCommands().OnSaveResults());
    ASSERT_TRUE(TheSession().FileCommands().FinishSave());
    ASSERT_TRUE(TheSession().WaitForXmlCopies(kPatience));
    WaitForLaterRemovals();

    std::vector<std::string> names = removed.Names();
    ASSERT_EQ(names.size(), 2u) << ::testing::PrintToString(names);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names[0].rfind("heat a.csv.~", 0), 0u) << names[0];
    EXPECT_EQ(names[1].rfind("heat a.xml.~", 0), 0u) << names[1];
    EXPECT_NE(ReadFileBytes(chosen).find("jump start"), std::string::npos);
    EXPECT_EQ(XmlCars(ReadFileBytes(g_WorkingDir + "/UploadXML/heat a.xml")),
              (std::vector<std::string>{"1 3 2", "2 1 3", "3 2 3"}));
    EXPECT_TRUE(m_boxes.Texts().empty()) << ::testing::PrintToString(m_boxes.Texts());
}

} // namespace
