// Results and recovery files from outside: random bytes, a spreadsheet's quoted re-save, a
// byte-order mark, copies cut short, an empty file, a named pipe; and a huge notes row, read
// in well under a second without the race data held meanwhile.

#include "engine/resultsfiles.h"
#include "platform/files.h"
#include "tests/engine/resultsfixture.h"
#include "tests/support/messageboxrecorder.h"
#include "tests/support/patience.h"
#include "tests/support/tempdir.h"

#include <atomic>
#include <chrono>
#include <future>
#include <random>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Gives the results reader files that are damaged, altered or no results files at all, and checks
// what it keeps and what it tells the operator. Tests build a race in memory, save it, and mostly
// write a changed copy of those bytes under another name and read that back through the same
// results object. A refused file leaves the session as it was; a partly usable one is read and
// reported in a message box. The recorder's list grows during a test, so loops compare it with its
// length before each read.
class ForeignFiles : public ResultsFixture
{
protected:
    // A race of ten racers, five laps of 31 s each, saved by the system itself.
    std::string SavedRace()
    {
        race.SetFlagState(FlagState::Green);
        race.m_strClass = "Heat 1";
        // Six passes make five timed laps, since a racer's first crossing has no lap behind it;
        // ten racers give the 60 crossings the tests expect. On each pass the racers follow 0.25 s
        // apart: racer 1 first crosses at 10.25 s, racer 10 at 12.5 s, and racer 1 returns at
        // 41.25 s.
        for (int lap = 0; lap <= 5; ++lap)
            for (std::int32_t tx = 1; tx <= 10; ++tx)
                Cross(tx, 10.0 + lap * 31.0 + tx * 0.25);
        race.SetFlagState(FlagState::Stopped);
        // ASSERT_TRUE would not compile here, as it returns no value from a function that must
        // return a string.
        EXPECT_TRUE(files.WriteResultsFile(dir.File("race.csv")));
        return ReadFileBytes(dir.File("race.csv"));
    }

    bool Read(const std::string &name, const std::string &bytes)
    {
        WriteFileBytes(dir.File(name), bytes);
        // ReadResultsFile is given no path and works from this member, so it must be set before
        // the call.
        files.m_strResultsPath = dir.File(name);
        return files.ReadResultsFile(false);
    }

    std::int64_t BestLapOf(std::int32_t tx)
    {
        // Asking for a transponder that is not in the race would add a racer and change the count,
        // so ask just for those of the saved race, 1 to 10.
        return race.m_racers.At(race.FindOrAddRacer(tx)).m_bestLap;
    }

    MessageBoxRecorder boxes;
};

std::string RandomBytes(std::size_t size)
{
    // The seed is fixed and the standard defines the output of mt19937, so each run tests the same
    // bytes.
    std::mt19937 generator(23);
    std::string bytes(size, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// Every field in double quotes, as a spreadsheet saves a CSV file again.
std::string Quoted(const std::string &text)
{
    std::string out = "\"";
    // The carriage return is dropped and written again at the line feed, so a line end is not
    // doubled: a,b and its line end become "a","b" and one line end, followed by the opening quote
    // of the next line.
    for (const char c : text) {
        if (c == ',')
            out += "\",\"";
        else if (c == '\r')
            continue;
        else if (c == '\n')
            out += "\"\r\n\"";
        else
            out += c;
    }
    return out;
}

std::string RefusedText(const std::string &path)
{
    return "\"" + path +
           "\" is not a results file: it does not begin as one.\nIt was not read, and the "
           "session in memory is unchanged.";
}

} // namespace

TEST_F(ForeignFiles, FilesThatAreNoResultsFileAreRefusedAndTheSessionStays)
{
    // Saving leaves the race in memory, and that is the session each refused file must not
    // disturb.
    const std::string saved = SavedRace();
    const struct
    {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"random.csv", RandomBytes(1024 * 1024)},
        {"quoted.csv", Quoted(saved)},
        {"empty.csv", ""},
        {"text.csv", "Dear race director,\r\nthe results follow.\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t crossings = race.m_crossings.size();
        const std::size_t before = boxes.Texts().size();
        EXPECT_FALSE(Read(c.name, c.bytes));
        ASSERT_EQ(boxes.Texts().size(), before + 1);
        EXPECT_EQ(boxes.Texts().back(), RefusedText(dir.File(c.name)));
        EXPECT_EQ(race.m_crossings.size(), crossings);
        EXPECT_EQ(race.m_racers.GetCount(), 10u);
        EXPECT_EQ(race.m_strClass, "Heat 1");
        // The page counts calls to SessionReplaced, so a refused read must stop before it
        // announces a new session.
        EXPECT_EQ(page.sessionReplaced, 0);
    }
}

TEST_F(ForeignFiles, ByteOrderMarkIsSkippedAndTheDecoderTypeRead)
{
    const std::string saved = SavedRace();
    const std::int64_t best = BestLapOf(3);
    // Guards the comparison further down: a best lap of zero could match a racer who has no lap at
    // all.
    ASSERT_GT(best, 0);
    race.Reset();
    // Set to a rate other than the saved one, so that 65536 after the read shows the decoder type
    // was taken from the file despite the mark before it.
    g_TicksPerSecond = 16000;
    ASSERT_TRUE(Read("bom.csv", "\xEF\xBB\xBF" + saved));
    EXPECT_EQ(g_TicksPerSecond, 65536u);
    EXPECT_EQ(BestLapOf(3), best);
    EXPECT_EQ(race.m_crossings.size(), 60u);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(ForeignFiles, CopyCutShortIsReadAsFarAsItGoesAndTheOperatorTold)
{
    const std::string saved = SavedRace();
    const std::size_t rows = saved.find("Crossing Records");
    const std::size_t notes = saved.find("Car,ID,Notes");
    ASSERT_NE(rows, std::string::npos);
    // A cut inside the standings, just after a crossing row, inside one, and in the notes.
    const std::size_t afterRows = saved.find("\r\n", saved.find("\r\n", rows) + 2) + 2;
    // Steps over ten line ends from the first crossing row, so a cut here keeps exactly ten whole
    // rows. Seven characters more leave a piece of the eleventh, which must not become a crossing.
    std::size_t tenRows = afterRows;
    for (int i = 0; i < 10; ++i)
        tenRows = saved.find("\r\n", tenRows) + 2;
    const struct
    {
        std::size_t length;
        int crossings;
        bool told;
    } cuts[] = {
        {rows / 2, 0, true},
        {tenRows, 10, true},
        {tenRows + 7, 10, true},
        {notes + 20, 60, false},
    };
    for (const auto &cut : cuts) {
        SCOPED_TRACE(cut.length);
        const std::size_t before = boxes.Texts().size();
        ASSERT_TRUE(Read("cut.csv", saved.substr(0, cut.length)));
        EXPECT_EQ(race.m_crossings.size(), static_cast<std::size_t>(cut.crossings));
        if (cut.told) {
            ASSERT_EQ(boxes.Texts().size(), before + 1);
            EXPECT_EQ(boxes.Texts().back(), "The file \"" + dir.File("cut.csv") +
                                                "\" ends early, inside a section: " +
                                                std::to_string(cut.crossings) + " of its crossings read.");
        } else {
            EXPECT_EQ(boxes.Texts().size(), before);
        }
    }
}

TEST_F(ForeignFiles, RowsThatCannotBeACrossingOrARacerAreLeftOutAndCounted)
{
    const std::string saved = SavedRace();
    // The line after the first line that begins with the text, and its fields.
    auto rowAfter = [&saved](const std::string &header) {
        // The header text may be just the start of its line: the search goes on to that line's end
        // and steps over its two characters.
        return saved.find("\r\n", saved.find(header) + header.size()) + 2;
    };
    // Fields count from 0, so field 2 of a row 1,5,101,x is 101. The commas are counted without
    // regard to line ends, so the field must exist in that row.
    auto withField = [&saved](std::size_t line, int field, const std::string &value) {
        std::string text = saved;
        std::size_t start = line;
        for (int i = 0; i < field; ++i)
            start = text.find(',', start) + 1;
        // Stopping at a comma or a carriage return keeps the line end when the field is the last
        // in its row.
        text.replace(start, text.find_first_of(",\r", start) - start, value);
        return text;
    };
    const std::size_t crossing = rowAfter("Tx ID,Time,");
    const std::size_t standing = rowAfter("Place,Car No.");
    // The column heading alone would find its first occurrence, in the standings, so the title
    // line above it is needed to reach the official table.
    const std::size_t official = rowAfter("Official Results\r\nPlace,Car No.");
    // Ends the copy at a line end at least 200 characters past the start of the refused row, so
    // the file has both a bad row and an early end.
    const std::string cut = withField(crossing, 0, "0").substr(0, saved.find("\r\n", crossing + 200));
    const struct
    {
        const char *what;
        std::string bytes;
        int refused;
        std::size_t crossings;
        std::size_t official;
        bool cut;
    } cases[] = {
        {"a crossing of transponder 0", withField(crossing, 0, "0"), 1, 59, 10, false},
        {"a crossing of transponder \"-\"", withField(crossing, 0, "-"), 1, 59, 10, false},
        {"a crossing of transponder -1", withField(crossing, 0, "-1"), 1, 59, 10, false},
        {"a crossing whose transponder is too long", withField(crossing, 0, "99999999999"), 1, 59, 10, false},
        {"a crossing whose transponder is no whole number", withField(crossing, 0, "2.5"), 1, 59, 10, false},
        {"a crossing whose transponder has a letter after it", withField(crossing, 0, "101x"), 1, 59, 10, false},
        {"a crossing whose transponder has a plus sign", withField(crossing, 0, "+101"), 1, 59, 10, false},
        {"a crossing whose transponder has a blank before it", withField(crossing, 0, " 101"), 1, 59, 10, false},
        {"a crossing whose transponder has an exponent", withField(crossing, 0, "1e3"), 1, 59, 10, false},
        {"a standings row of transponder 0", withField(standing, 2, "0"), 1, 60, 10, false},
        {"an official row of transponder -1", withField(official, 2, "-1"), 1, 60, 9, false},
        {"a notes row of no transponder", saved + "---,abc,a note\r\n", 1, 60, 10, false},
        {"a crossing refused in a copy cut short", cut, 1, 0, 10, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = boxes.Texts().size();
        ASSERT_TRUE(Read("damaged.csv", c.bytes));
        // How many rows fit into the cut copy depends on their length, so its 0 in the table is a
        // filler and is not compared.
        if (!c.cut) {
            EXPECT_EQ(race.m_crossings.size(), c.crossings);
        }
        EXPECT_EQ(race.m_officialList.GetCount(), c.official);
        EXPECT_EQ(race.m_racers.GetCount(), 10u);
        for (std::size_t i = 0; i < race.m_racers.GetCount(); ++i)
            EXPECT_GT(race.m_racers[i].m_txId, 0);
        // A file that is both cut short and holds a refused row still gives a single box, which
        // must carry both messages.
        ASSERT_EQ(boxes.Texts().size(), before + 1);
        const std::string told = boxes.Texts().back();
        EXPECT_EQ(told.find("ends early") != std::string::npos, c.cut) << told;
        EXPECT_NE(told.find("\"" + dir.File("damaged.csv") + "\" holds " +
                            std::to_string(c.refused) + " row that cannot be a crossing or a racer"),
                  std::string::npos)
            << told;
    }
}

TEST_F(ForeignFiles, NamedPipeIsRefusedWithoutWaitingForAWriter)
{
    // The saved bytes are not needed; the call fills the session whose 60 crossings are checked at
    // the end.
    SavedRace();
    const std::string pipe = dir.File("pipe.csv");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    files.m_strResultsPath = pipe;
    // Opening a pipe for reading can block until a writer opens it, so the read runs on its own
    // thread and the wait has a limit. Without the async policy the call might be deferred and
    // never start during wait_for.
    auto reading = std::async(std::launch::async, [this] { return files.ReadResultsFile(false); });
    ASSERT_EQ(reading.wait_for(kPatience), std::future_status::ready);
    EXPECT_FALSE(reading.get());
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "\"" + pipe +
                                    "\" is not a file that can be read (a pipe or a device).\nThe "
                                    "session in memory is unchanged.");
    EXPECT_EQ(race.m_crossings.size(), 60u);
}

TEST_F(ForeignFiles, HugeNotesRowIsReadWithoutHoldingTheRaceDataWhileParsed)
{
    std::string saved = SavedRace();
    std::string notes;
    for (int i = 0; notes.size() < 3 * 1024 * 1024; ++i)
        notes += "piece " + std::to_string(i) + ",";
    notes += "end";
    // The notes heading begins the last section, so a row added at the end of the file is a notes
    // row, here for car 1 with transponder 1.
    saved += "1,1," + notes + "\r\n";

    // Another thread takes the race data again and again while the file is read: the parse, most
    // of the read, leaves it free, so that thread gets it many times; a read that held it from
    // the start would let it in at most once, before the read took it.
    std::atomic<bool> reading{true};
    std::atomic<int> taken{0};
    std::thread watcher([&] {
        while (reading) {
            {
                // The inner block frees the lock before the sleep; otherwise this thread would
                // hold the race data nearly all the time and stall the read.
                std::lock_guard lock(race.Mutex());
                ++taken;
            }
            std::this_thread::sleep_for(1ms);
        }
    });
    // Waits until the watcher has had the lock once, so its start-up does not eat into the time
    // being measured.
    const int takenBefore = [&] {
        while (taken == 0)
            std::this_thread::yield();
        return taken.load();
    }();
    const auto start = Clock::now();
    const bool read = Read("notes.csv", saved);
    const auto took = Clock::now() - start;
    // The watcher loops until this is false, so it must come before the join. Both must come
    // before the assertions: leaving the test with the thread still joinable would end the
    // program.
    reading = false;
    watcher.join();

    ASSERT_TRUE(read);
    // A parse that copied the row for every piece would take hours.
    EXPECT_LT(took, kPatience);
    EXPECT_GE(taken - takenBefore, 3) << "the race data was free while the row was parsed";
    const std::string &kept = race.m_racers.At(race.FindOrAddRacer(1)).m_notes;
    EXPECT_GT(kept.size(), 3u * 1024 * 1024);
    // The commas between the pieces come back as line ends. Two pieces of 7 characters with 2 for
    // each line end make the 18 compared here.
    EXPECT_EQ(kept.substr(0, 18), "piece 0\r\npiece 1\r\n");
    EXPECT_EQ(kept.substr(kept.size() - 5), "\r\nend");
}
