// The recovery file's journal where disks and folders fail it: a disk that fills up while the
// file grows, a rewrite cut short between its two writes and then read by every reader (Open
// Results, the recovery in a copy of the folder, a read-only folder), and something else at
// the journal's name. The file always reads as a state the session passed through, its counter
// that of the rows it holds.

#include "engine/options.h"
#include "engine/racedata.h"
#include "engine/resultsfiles.h"
#include "engine/resultsfiletext.h"
#include "platform/files.h"
#include "platform/patchedfile.h"
#include "tests/engine/fakeresultspage.h"
#include "tests/support/messageboxrecorder.h"
#include "tests/support/smallfilesystem.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kRacers = 12;

class RecoveryJournal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedWorkingDir = g_WorkingDir;
        m_savedTicks = g_TicksPerSecond;
    }
    void TearDown() override
    {
        g_WorkingDir = m_savedWorkingDir;
        g_TicksPerSecond = m_savedTicks;
    }

    // A timed session of named racers (names of one length, so that the lines before the rows
    // keep theirs) with the laps given; the decoder's counter is the count of crossings.
    static void StartSession(CRaceData &race, FakeResultsPage &page, int laps)
    {
        for (int r = 0; r < kRacers; ++r) {
            RacerRecord racer;
            racer.m_txId = 100 + r;
            racer.m_carNo = std::to_string(10 + r);
            racer.m_lastName = "Driver" + std::to_string(10 + r);
            racer.m_notes = "pit\r\nfuel";
            race.m_racers.AddTail(racer);
        }
        race.m_bTiming = 1;
        for (int lap = 0; lap < laps; ++lap)
            Lap(race, page);
    }

    static void Lap(CRaceData &race, FakeResultsPage &page)
    {
        std::lock_guard lock(race.Mutex());
        for (int r = 0; r < kRacers; ++r) {
            const std::size_t n = race.m_crossings.size();
            CrossingRecord c;
            c.m_txId = 100 + r;
            c.m_time = 65536 + static_cast<std::int64_t>(n) * 3000;
            c.m_hits = 50;
            c.m_power = 90;
            c.m_bMinTimeOk = c.m_bMinPowerOk = 1;
            c.m_seq = static_cast<std::uint32_t>(n + 1);
            race.m_crossings.push_back(c);
        }
        page.sequence = static_cast<std::uint32_t>(race.m_crossings.size());
    }

    static std::string RecoveryText(const CRaceData &race, const FakeResultsPage &page)
    {
        std::lock_guard lock(race.Mutex());
        return BuildRecoveryText(race, page.decoderType, page.sequence, page.firstSequence);
    }

    // The file read back as Open Results or the recovery reads it: the count of its crossings,
    // -1 when it was not read. Whatever it holds must be a state the session passed through.
    static long ReadBack(const std::string &path, std::uint32_t *nextSeq = nullptr)
    {
        CRaceData race;
        FakeResultsPage page;
        CResultsFiles files(page, race);
        files.m_strResultsPath = path;
        if (!files.ReadResultsFile(false))
            return -1;
        const auto crossings = static_cast<long>(race.m_crossings.size());
        EXPECT_EQ(race.m_nextSeq, static_cast<std::uint32_t>(crossings + 1))
            << "the counter is not that of the rows";
        EXPECT_EQ(crossings % kRacers, 0) << "a part of a lap";
        EXPECT_EQ(race.m_racers.GetCount(), static_cast<std::size_t>(kRacers));
        if (nextSeq)
            *nextSeq = race.m_nextSeq;
        return crossings;
    }

private:
    std::string m_savedWorkingDir;
    std::uint32_t m_savedTicks = 0;
};

} // namespace

// The disk fills while the session runs, with as many pages left as each round gives: the
// journal of a rewrite may fit where the file's growth does not. The file stays at the last
// state that was written whole, through the patches and the whole rewrites that fail after
// it, and one box tells of it; with room again it catches up.
TEST_F(RecoveryJournal, AFillingDiskLeavesTheFileAtAStateTheSessionPassedThrough)
{
    for (long pagesLeft = 0; pagesLeft <= 12; ++pagesLeft) {
        SCOPED_TRACE("pages left " + std::to_string(pagesLeft));
        SmallFileSystem disk(2 << 20);
        if (!disk.Unavailable().empty())
            GTEST_SKIP() << disk.Unavailable();
        g_WorkingDir = disk.Path();
        MessageBoxRecorder boxes;
        CRaceData race;
        FakeResultsPage page;
        CResultsFiles files(page, race);
        StartSession(race, page, 40);
        files.WriteRecoveryFile();
        long onDisk = ReadBack(RecoveryFilePath());
        ASSERT_EQ(onDisk, 40 * kRacers);

        ASSERT_TRUE(disk.Fill());
        const std::string filler = disk.File("filler");
        ASSERT_EQ(truncate(filler.c_str(), static_cast<off_t>(std::filesystem::file_size(filler)) -
                                               pagesLeft * 4096),
                  0);
        for (int lap = 0; lap < 30; ++lap) {
            Lap(race, page);
            files.WriteRecoveryFile();
            const long read = ReadBack(RecoveryFilePath());
            ASSERT_GE(read, onDisk) << "after lap " << lap;
            ASSERT_LE(read, static_cast<long>(race.m_crossings.size()));
            onDisk = read;
        }
        EXPECT_LE(boxes.Texts().size(), 1u);
        for (const std::string &text : boxes.Texts())
            EXPECT_EQ(text, "Recovery File - File Open Error.\n\"recovery.csv\" in the data folder was not "
                            "brought up to date.");

        std::filesystem::remove(filler);
        Lap(race, page);
        files.WriteRecoveryFile();
        EXPECT_EQ(ReadBack(RecoveryFilePath()), static_cast<long>(race.m_crossings.size()));
        EXPECT_TRUE(ReadFileBytes(RecoveryFilePath()) == RecoveryText(race, page));
    }
}

// A rewrite in place killed between its two writes: the head of the new state is in the file,
// its rows are not yet. Whoever reads the file, wherever, reads the new state, or refuses the
// file with a box when the journal fits it no more.
TEST_F(RecoveryJournal, ARewriteCutBetweenItsWritesIsCompletedByEveryReader)
{
    CRaceData race;
    FakeResultsPage page;
    StartSession(race, page, 250); // 3000 crossings
    // Notes of some length, so that the new rows are written over more than a page of them.
    for (std::size_t r = 0; r < race.m_racers.GetCount(); ++r)
        race.m_racers[r].m_notes = std::string(500, 'n');
    const std::string before = RecoveryText(race, page);
    for (int lap = 0; lap < 8; ++lap) // 3096
        Lap(race, page);
    const std::string after = RecoveryText(race, page);
    std::string head;
    {
        std::lock_guard lock(race.Mutex());
        AppendRecoveryHead(head, race, page.decoderType, page.sequence, page.firstSequence);
    }
    ASSERT_EQ(head.size(), before.find("\r\n", before.find("Tx ID,Time,")) + 2);
    // The rows rewritten from a block's start, well before the end of the old rows.
    const std::size_t restAt = before.find("\r\n100,", before.size() - 15000) + 2;
    ASSERT_EQ(before.substr(head.size(), restAt - head.size()),
              after.substr(head.size(), restAt - head.size()));
    const std::vector<FilePatch> patches = {{0, head}, {restAt, std::string_view(after).substr(restAt)}};
    const std::string cut = head + before.substr(head.size());
    // The write of the rows ended short by the kill, at a page of the file: over the notes the
    // file had, and past its old end.
    constexpr std::size_t kPage = 4096;
    const std::size_t overOldNotes = (before.find("Car,ID,Notes") / kPage + 1) * kPage;
    const std::size_t pastOldEnd = (before.size() / kPage + 1) * kPage;
    ASSERT_LT(overOldNotes, before.size());
    ASSERT_LT(pastOldEnd, after.size());
    const std::string cutOverOldNotes = after.substr(0, overOldNotes) + before.substr(overOldNotes);
    const std::string cutPastOldEnd = after.substr(0, pastOldEnd);

    // The file in the folder as the kill left it; the folder given.
    auto leaveCutFile = [&](const std::string &folder, const std::string &fileBytes) {
        const std::string path = folder + "/recovery.csv";
        WriteFileBytes(path, before);
        FileStamp stamp;
        ASSERT_TRUE(GetFileStamp(path, stamp));
        WriteFileBytes(PatchJournalPath(path),
                       PatchJournalText(patches, after.size(), stamp.device, stamp.inode, before));
        ASSERT_EQ(truncate(path.c_str(), 0), 0);
        std::FILE *file = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(fileBytes.data(), 1, fileBytes.size(), file), fileBytes.size());
        std::fclose(file);
        FileStamp same;
        ASSERT_TRUE(GetFileStamp(path, same));
        ASSERT_EQ(same.inode, stamp.inode);
    };
    const long whole = static_cast<long>(race.m_crossings.size());
    MessageBoxRecorder boxes;

    const struct
    {
        const char *what;
        const std::string &file;
    } states[] = {
        {"cut between the writes", cut},
        {"cut over the lines the file had", cutOverOldNotes},
        {"cut past the file's old end", cutPastOldEnd},
        {"cut before the file was touched", before},
    };
    for (const auto &state : states) {
        SCOPED_TRACE(state.what);
        {
            SCOPED_TRACE("Open Results of the file where it is");
            TempDir dir;
            leaveCutFile(dir.Path(), state.file);
            std::uint32_t nextSeq = 0;
            EXPECT_EQ(ReadBack(dir.File("recovery.csv"), &nextSeq), whole);
            EXPECT_EQ(nextSeq, static_cast<std::uint32_t>(whole + 1));
            EXPECT_TRUE(ReadFileBytes(dir.File("recovery.csv")) == after);
            EXPECT_FALSE(FileExists(PatchJournalPath(dir.File("recovery.csv"))));
        }
        for (const char *command : {"cp -a", "cp -r"}) {
            SCOPED_TRACE(std::string("the folder copied with ") + command);
            TempDir original;
            leaveCutFile(original.Path(), state.file);
            TempDir copy;
            ASSERT_EQ(std::system((std::string(command) + " '" + original.Path() + "/.' '" +
                                   copy.Path() + "'").c_str()),
                      0);
            g_WorkingDir = copy.Path();
            const auto recoveryHead = ReadRecoveryFileHead(RecoveryFilePath());
            ASSERT_TRUE(recoveryHead);
            EXPECT_EQ(recoveryHead->sequence, static_cast<std::uint32_t>(whole));
            EXPECT_EQ(ReadBack(RecoveryFilePath()), whole);
            EXPECT_TRUE(ReadFileBytes(copy.File("recovery.csv")) == after);
        }
    }
    {
        SCOPED_TRACE("a read-only folder");
        SmallFileSystem disk(1 << 20);
        if (disk.Unavailable().empty()) {
            leaveCutFile(disk.Path(), cut);
            ASSERT_TRUE(disk.MakeReadOnly());
            g_WorkingDir = disk.Path();
            EXPECT_EQ(ReadBack(RecoveryFilePath()), whole);
            EXPECT_EQ(ReadBack(RecoveryFilePath()), whole);
            EXPECT_TRUE(ReadFileBytes(disk.File("recovery.csv")) == cut) << "nothing could be written";
        }
    }
    EXPECT_TRUE(boxes.Texts().empty());

    {
        SCOPED_TRACE("a copy changed since: the journal fits it no more");
        TempDir original;
        leaveCutFile(original.Path(), cut);
        TempDir copy;
        std::filesystem::copy(original.Path(), copy.Path(), std::filesystem::copy_options::recursive |
                                                                std::filesystem::copy_options::overwrite_existing);
        std::string changed = cut;
        changed[restAt + 10] = changed[restAt + 10] == '1' ? '2' : '1';
        WriteFileBytes(copy.File("recovery.csv"), changed);
        EXPECT_EQ(ReadBack(copy.File("recovery.csv")), -1);
        ASSERT_EQ(boxes.Texts().size(), 1u);
        EXPECT_EQ(boxes.Texts()[0],
                  "\"" + copy.File("recovery.csv") + "\" was not read: \"" +
                      copy.File("recovery.csv.journal") +
                      "\" beside it holds a rewrite of it that was cut short, and the file is in "
                      "no state of that rewrite (it was changed since, or the journal is "
                      "damaged). The file may be a mix of two states; it is kept as it is, with "
                      "the journal.\nThe session in memory is unchanged.");
        EXPECT_TRUE(FileExists(copy.File("recovery.csv.journal")));
        EXPECT_TRUE(ReadFileBytes(copy.File("recovery.csv")) == changed);
        g_WorkingDir = copy.Path();
        EXPECT_FALSE(ReadRecoveryFileHead(RecoveryFilePath()));
    }
}

// A link, a second name of another file, a journal of another account and a folder at the
// journal's name: nothing is written through them, and the file is current after every write.
// What the writer cannot remove (the folder) is told once, and the file written whole.
TEST_F(RecoveryJournal, SomethingElseAtTheJournalsNameIsNeverWrittenThrough)
{
    const struct
    {
        const char *what;
        std::function<void(const std::string &journal, const std::string &precious)> place;
        bool told;
    } cases[] = {
        {"a link to another file",
         [](const std::string &journal, const std::string &precious) {
             ASSERT_EQ(symlink(precious.c_str(), journal.c_str()), 0);
         },
         false},
        {"a second name of another file",
         [](const std::string &journal, const std::string &precious) {
             ASSERT_EQ(link(precious.c_str(), journal.c_str()), 0);
         },
         false},
        {"a journal of another account",
         [](const std::string &journal, const std::string &) {
             WriteFileBytes(journal, "");
             ASSERT_EQ(chmod(journal.c_str(), 0600), 0);
             if (chown(journal.c_str(), 4242, 4242) != 0)
                 GTEST_SKIP() << "a file cannot be given to another account here";
         },
         false},
        {"a folder",
         [](const std::string &journal, const std::string &) {
             ASSERT_EQ(mkdir(journal.c_str(), 0755), 0);
             WriteFileBytes(journal + "/inside", "x");
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        g_WorkingDir = dir.Path();
        MessageBoxRecorder boxes;
        CRaceData race;
        FakeResultsPage page;
        CResultsFiles files(page, race);
        StartSession(race, page, 30);
        files.WriteRecoveryFile();
        const std::string path = dir.File("recovery.csv");
        const std::string journal = PatchJournalPath(path);
        const std::string precious = dir.File("precious.txt");
        WriteFileBytes(precious, "kept as it is");
        c.place(journal, precious);
        for (int lap = 0; lap < 4; ++lap) {
            Lap(race, page);
            files.WriteRecoveryFile();
            EXPECT_TRUE(ReadFileBytes(path) == RecoveryText(race, page)) << "after lap " << lap;
        }
        EXPECT_EQ(ReadFileBytes(precious), "kept as it is");
        struct stat st {};
        EXPECT_EQ(lstat(journal.c_str(), &st), 0);
        if (c.told) {
            EXPECT_EQ(boxes.Texts(),
                      std::vector<std::string>{"Recovery File - \"" + journal +
                                               "\" is in the way of the file's journal and cannot "
                                               "be removed: the recovery file is written whole "
                                               "every time instead."});
        } else {
            EXPECT_TRUE(boxes.Texts().empty());
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_uid, geteuid());
            EXPECT_EQ(st.st_nlink, 1u);
        }
        EXPECT_EQ(ReadBack(path), static_cast<long>(race.m_crossings.size()));
    }
}
