// The results and recovery files: their exact bytes against files written by hand, a session
// saved and read back, the reader's tolerance of what other writers and editors leave, and
// the recovery writer's timing and failure handling.

#include "engine/resultsfiles.h"
#include "engine/resultsfiletext.h"
#include "platform/cformat.h"
#include "platform/files.h"
#include "tests/engine/resultsfixture.h"
#include "tests/support/localtime.h"
#include "tests/support/messageboxrecorder.h"
#include "tests/support/tempdir.h"

#include <clocale>
#include <filesystem>
#include <ctime>
#include <functional>
#include <mutex>
#include <ostream>
#include <sys/stat.h>
#include <thread>

namespace {

// TAVRICK_ENGINE_TEST_DATA names the folder of the hand-written files. The two golden tests
// compare against these bytes, and the test of older recovery files edits the head line of the
// recovery file in memory, so a change to that file touches both.
std::string GoldenFile(const char *name)
{
    return ReadFileBytes(std::string(TAVRICK_ENGINE_TEST_DATA) + "/" + name);
}

// The helpers put racers and crossings straight into the race and bypass scoring. A test thereby
// decides the exact figures a writer meets, including some that live scoring would hardly leave
// behind.
class ResultsFileTest : public ResultsFixture
{
protected:
    // Built from local calendar fields rather than a fixed number of seconds, so that the date and
    // time text expected in the files does not hang on the time zone of the machine.
    static RaceDateTime June1At235Pm() { return {true, LocalTimeOf(2024, 6, 1, 14, 35)}; }

    // Returns a reference to the record stored in the list, not to the local one, so that a caller
    // can go on to set notes, adjustment or qualifying time. The callers here finish with one
    // reference before they add the next racer.
    RacerRecord &AddRacer(std::int32_t tx, const std::string &carNo, const std::string &last,
                          const std::string &first, const std::string &misc, int valid)
    {
        RacerRecord racer;
        racer.m_txId = tx;
        racer.m_carNo = carNo;
        racer.m_lastName = last;
        racer.m_firstName = first;
        racer.m_misc = misc;
        racer.m_validCrossings = valid;
        return race.m_racers.At(race.m_racers.AddTail(racer));
    }

    // tx, time, hits, power, then the flags by letter (C caution, t minimum time not met,
    // R restart, M manual, P pre-start, S caution-score, D deleted, B battery, F force count),
    // loop, lap, counted, sequence number.
    void AddCrossing(std::int32_t tx, std::int64_t time, int hits, int power, const std::string &flags,
                     int loop, std::uint32_t lap, bool counted, std::uint32_t seq)
    {
        CrossingRecord c;
        c.m_txId = tx;
        c.m_time = time;
        c.m_hits = hits;
        c.m_power = power;
        // Turns a letter's presence into 1 or 0, as the record's flag fields hold it. An empty
        // string therefore gives a plain passing with no flag set.
        const auto has = [&](char letter) -> std::uint8_t { return flags.find(letter) != std::string::npos; };
        c.m_bCaution = has('C');
        // The one inverted letter: 't' clears the flag, so a crossing meets the minimum time
        // unless the test says otherwise.
        c.m_bMinTimeOk = !has('t');
        c.m_bMinPowerOk = 1;
        c.m_bRestart = has('R');
        c.m_bManual = has('M');
        c.m_bPreStart = has('P');
        c.m_bCautionScore = has('S');
        c.m_bDeleted = has('D');
        c.m_bBattery = has('B');
        c.m_bForceCount = has('F');
        c.m_loop = loop;
        c.m_lap = lap;
        c.m_bCounted = counted;
        c.m_seq = seq;
        // Appended as it comes, without sorting, scoring or a check for repeats, so the order of
        // the calls is the order of the log.
        race.m_crossings.push_back(c);
    }

    // The session of the golden files, its figures set as scoring would have left them.
    void FillGoldenSession()
    {
        race.m_strClass = "Heat 3";
        race.m_raceDate = June1At235Pm();
        race.m_elapsed = 125.5;
        race.m_startTime = 10.25;
        race.m_startTimeDec = 10.25;
        // The name holds the single byte 0xFC, which is not valid UTF-8. It shows that the writer
        // passes bytes through even when the process runs in a UTF-8 locale.
        RacerRecord &ann = AddRacer(101, "7", "M\xFCller", "Ann", "Pro", 3);
        ann.m_qualifyTime = (std::int64_t{1} << 32) + 70000; // only the low 32 bits are written
        // A line break inside, blanks at a line's end and a break at the very end: the three
        // things about notes that a writer could lose or double.
        ann.m_notes = "Fast\r\nrookie  \r\n";
        RacerRecord &baker = AddRacer(102, "", "Baker", "", "", 2);
        baker.m_adjust = 1;
        // The low half is 0xFFFFFFFB, which is -5 as a signed 32-bit number and 4294967291 as an
        // unsigned one. The golden file thereby fixes which of the two is written, and that the 3
        // above it is dropped.
        baker.m_qualifyTime = (std::int64_t{3} << 32) | 0xFFFFFFFB;
        // A racer with no valid crossing and no texts. The official list stops in front of this
        // row, which is why the golden test counts two entries for three racers.
        AddRacer(103, "", "", "", "", 0);

        // Times are 65536 ticks to the second: the log starts at 1 s (65536), has the second
        // passing of car 101 at 62 s (4063232) and ends at 126 s (8257536).
        AddCrossing(103, 65536, 50, 120, "P", 1, 1, false, 1);
        AddCrossing(101, 131072, 100, 300, "B", 2, 1, true, 2);
        AddCrossing(102, 196608, 100, 120, "", 1, 1, true, 3);
        AddCrossing(kCounterMarkerTx, 1966080, 255, 0, "M", 0, 0, false, 0);
        AddCrossing(101, 4063232, 100, 120, "", 1, 3, true, 4);
        AddCrossing(102, 4128768, 100, 120, "C", 1, 2, false, 5);
        AddCrossing(101, 4194304, 100, 120, "t", 1, 3, false, 6);
        // The marker carries time 0 although it stands among crossings of more than 60 s, so the
        // golden files also show that a writer keeps the log's order and does not sort by time.
        AddCrossing(kFinishMarkerTx, 0, 255, 0, "M", 0, 0, false, 0);
        AddCrossing(101, 8126464, 100, 120, "", 1, 4, true, 7);
        AddCrossing(102, 8192000, 100, 120, "DF", 1, 2, false, 8);
        AddCrossing(102, 8257536, 255, 200, "M", 1, 3, true, 0);
    }

    // The reader takes its path from m_strResultsPath and not from an argument, so the path has to
    // be set first. Without merge the session is replaced; with merge the file is added to it.
    bool Read(const std::string &path, bool merge = false)
    {
        files.m_strResultsPath = path;
        return files.ReadResultsFile(merge);
    }
};

// Both files byte for byte, whatever the user's locale.
class GoldenFileTest : public ResultsFileTest, public ::testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        ResultsFileTest::SetUp();
        // Called with a null pointer, setlocale only reports the current name. The name is copied
        // into a string because the next setlocale call may overwrite the buffer it points to.
        m_previousLocale = std::setlocale(LC_ALL, nullptr);
        // A failed setlocale leaves the locale as it was. The test is then skipped, because it
        // would otherwise pass without having tried the locale it is named after.
        if (!std::setlocale(LC_ALL, GetParam()))
            GTEST_SKIP() << GetParam() << " is not installed (scripts/install-deps makes it)";
    }
    void TearDown() override
    {
        // The locale belongs to the whole process, so it is put back before other tests format or
        // parse numbers.
        std::setlocale(LC_ALL, m_previousLocale.c_str());
        ResultsFileTest::TearDown();
    }

private:
    std::string m_previousLocale;
};

INSTANTIATE_TEST_SUITE_P(Locales, GoldenFileTest, ::testing::Values("C", "de_DE.UTF-8"));

TEST_P(GoldenFileTest, ResultsFileIsWrittenByteForByte)
{
    FillGoldenSession();
    ASSERT_TRUE(files.WriteResultsFile(dir.File("Heat 3.csv")));
    EXPECT_EQ(ReadFileBytes(dir.File("Heat 3.csv")), GoldenFile("results_golden.csv"));
    // The empty official list was built for the file, up to the first racer without a valid
    // crossing.
    EXPECT_EQ(race.m_officialList.GetCount(), 2u);
}

TEST_P(GoldenFileTest, RecoveryFileIsWrittenByteForByte)
{
    FillGoldenSession();
    // Unlike the results file, the recovery file does not build the official list. One entry is
    // put in by hand so that the section has a row to compare.
    race.m_officialList.AddTail(race.m_racers[0]);
    // Without this WriteRecoveryFile would write nothing.
    race.m_bTiming = 1;
    // Caution, the race parameters and the two sequence numbers all go into the head line, as
    // "SEQ_NUM,8,FIRST,5,FLAGS,C,LAPS,30,LENGTH,402.500,DURATION,12.500,BREAKOUT,1.250". The
    // fractions are exact in binary, so three decimals show them without rounding.
    race.m_bCaution = 1;
    race.m_raceLaps = 30;
    race.m_trackLength = 402.5f;
    race.m_raceDuration = 12.5f;
    race.m_breakoutSec = 1.25f;
    page.sequence = 8;
    page.firstSequence = 5;
    files.WriteRecoveryFile();
    EXPECT_EQ(ReadFileBytes(dir.File("recovery.csv")), GoldenFile("recovery_golden.csv"));
}

TEST_F(ResultsFileTest, DecoderLineFollowsTheDecoderType)
{
    race.m_bQualify = 1;
    race.m_strClass = "Q1";
    AddCrossing(5, 100, 1, 1, "", 1, 1, true, 1);
    race.m_bTiming = 1;
    // With this type the recovery file starts at SEQ_NUM with no decoder line, while the results
    // file names HXA. The class line differs too: only the results file adds QUALIFY.
    page.decoderType = 0;
    page.sequence = 1;
    files.WriteRecoveryFile();
    ASSERT_TRUE(files.WriteResultsFile(dir.File("q.csv")));
    EXPECT_TRUE(ReadFileBytes(dir.File("recovery.csv")).starts_with("SEQ_NUM,1,FIRST,0,FLAGS,-,LAPS,0,LENGTH,0.000,DURATION,0.000,BREAKOUT,0.000\r\n"
                                                                     "Class,Q1\r\n"));
    EXPECT_TRUE(ReadFileBytes(dir.File("q.csv")).starts_with("DECODER_TYPE,HXA\r\nClass,Q1,QUALIFY\r\n"));
}

TEST_F(ResultsFileTest, SessionWithoutRacersKeepsEverySection)
{
    // A finish marker is the only row, so every other section shows what it looks like empty.
    AddCrossing(kFinishMarkerTx, 0, 255, 0, "M", 0, 0, false, 0);
    ASSERT_TRUE(files.WriteResultsFile(dir.File("empty.csv")));
    // An empty class is written as XXXX and an invalid date as "---" in both the date and the time
    // line. The column headings stay even when no row follows them.
    const std::string expected =
        "DECODER_TYPE,ZARN\r\nClass,XXXX\r\nDate,---\r\nTime,---\r\nElapsed,0.000000\r\n"
        "StartTime,0.000000\r\nStartTimeDec,0.000000\r\nFinishTime,0.000000\r\n"
        "Place,Car No.,Tx ID,Last Name,First Name,Adj,Misc\r\nOfficial Results\r\n"
        "Place,Car No.,Tx ID,Last Name,First Name,Adj,Misc\r\nCrossing Records\r\n";
    const std::string written = ReadFileBytes(dir.File("empty.csv"));
    EXPECT_TRUE(written.starts_with(expected)) << written;
    // The marker row, field by field: transponder 20000001, time 0, hits 255, power 0, caution 0,
    // minimum time and power 1, restart 0, manual 1, five more flags at 0, loop 0, and "---" for
    // the lap it does not have.
    EXPECT_TRUE(written.ends_with(
        "(1=TRUE),Loop,Lap,Misc\r\n20000001,0,255,0,0,1,1,0,1,0,0,0,0,0,0,---\r\n\r\nCar,ID,Notes\r\n"))
        << written;

    ASSERT_TRUE(Read(dir.File("empty.csv")));
    // The placeholder comes back as ordinary text; the reader does not turn it into an empty class
    // again.
    EXPECT_EQ(race.m_strClass, "XXXX");
    EXPECT_FALSE(race.m_raceDate.m_valid);
}

// Texts from outside (a listing, a pasted name, a file read back) with control characters in
// them: both files carry them as blanks, and a session without a date says so as an empty
// field, never as a date that is none.
TEST_F(ResultsFileTest, FieldsCarryNoControlCharacterAndNoDateThatIsNone)
{
    // The bell character and the blank after it become two blanks, and the DEL at the end becomes
    // one, which gives the "Heat  4 " looked for below.
    race.m_strClass = "Heat\a 4\x7F";
    RacerRecord &ann = AddRacer(101, "7\b", "Arch\fer", "A\tnn", "Pro\x1B", 1);
    ann.m_notes = "fast\vrookie\r\nsecond\x01line";
    AddCrossing(101, 65536, 100, 120, "", 1, 1, true, 1);
    race.m_bTiming = 1;
    page.sequence = 1;
    files.WriteRecoveryFile();
    ASSERT_TRUE(files.WriteResultsFile(dir.File("outside.csv")));
    for (const char *name : {"outside.csv", "recovery.csv"}) {
        SCOPED_TRACE(name);
        const std::string written = ReadFileBytes(dir.File(name));
        for (std::size_t i = 0; i < written.size(); ++i) {
            const auto byte = static_cast<unsigned char>(written[i]);
            // CR is accepted only with LF right after it, and LF only with CR right before it. A
            // lone one of either counts as a control character and fails.
            const bool lineEnd = written.compare(i, 2, "\r\n") == 0 || (byte == '\n' && i > 0 && written[i - 1] == '\r');
            EXPECT_TRUE(lineEnd || (byte >= 0x20 && byte != 0x7F)) << "byte " << int(byte) << " at " << i;
        }
        EXPECT_NE(written.find("Class,Heat  4 "), std::string::npos) << written;
        EXPECT_NE(written.find("Date,---\r\nTime,---\r\n"), std::string::npos) << written;
        // The text a date of all zeros would leave in the file; the next check does the same for a
        // time of midnight.
        EXPECT_EQ(written.find("0\\0\\0"), std::string::npos);
        EXPECT_EQ(written.find("Time,00:00"), std::string::npos);
        EXPECT_NE(written.find(",7 ,101,Arch er,A nn,0,Pro "), std::string::npos) << written;
    }
    // The control characters in the notes become blanks, while the real line break between the two
    // lines becomes a comma, so one racer's notes stay on one row.
    EXPECT_NE(ReadFileBytes(dir.File("outside.csv")).find("fast rookie,second line"), std::string::npos);
}

// A race scored live, saved and opened again: the same standings, names, notes and log.
TEST_F(ResultsFileTest, SavedSessionReadsBackWithTheSameStandings)
{
    TxAssignment ann;
    ann.m_txId = 11;
    ann.m_carNo = "7";
    ann.m_firstName = "Ann";
    ann.m_lastName = "Archer";
    ann.m_misc = "Notes: rookie"; // must not end the crossing section
    // The assignment is made before the first crossing, so that transponder 11 gets its car number
    // and names while the race is scored. Cars 12 and 13 stay without a number on purpose, for the
    // check of the assignments at the end.
    race.m_assignments.push_back(ann);
    race.m_strClass = "Heat 3";
    race.m_raceDate = June1At235Pm();
    race.m_minLapSeconds = 5;
    race.SetFlagState(FlagState::Green);
    std::uint32_t seq = 0;
    // Goes through the engine as a live passing does, so laps, best laps and totals are the
    // engine's own figures. Sequence numbers rise from 1 and seconds become ticks at 65536 each.
    const auto cross = [&](std::int32_t tx, double seconds) {
        CrossingRecord c;
        c.m_txId = tx;
        c.m_time = static_cast<std::int64_t>(seconds * 65536);
        c.m_power = 100;
        c.m_hits = 9;
        c.m_seq = ++seq;
        engine.TakeCrossing(c);
    };
    // Car 11 passes at 21, 81, 141 and 201 s, car 12 one second after it and car 13 two seconds
    // after it, which makes laps of 60 s.
    for (int lap = 0; lap < 4; ++lap)
        for (std::int32_t tx : {11, 12, 13})
            cross(tx, 10 + lap * 60 + tx);
    cross(13, 200); // too soon
    race.SetFlagState(FlagState::Caution);
    // One minute after car 12's pass at 202 s, but under caution, so the log to be saved holds a
    // crossing with that flag. The next one, at 322 s, is under green again.
    cross(12, 262);
    race.SetFlagState(FlagState::Green);
    cross(12, 322);
    {
        std::lock_guard lock(race.Mutex());
        race.m_racers.At(race.m_racers.FindPosition(13)).m_adjust = 2;
        race.m_racers.At(race.m_racers.FindPosition(12)).m_notes = "Spun, twice\r\nOK";
    }
    // The adjustment was set directly in the record. The standings are put in order, rescored and
    // the official list built from them before the save, so that the file and the copies taken
    // below describe the same state.
    engine.ResortRacer(13);
    race.Rescore(false);
    race.BuildOfficialList(false);
    ASSERT_TRUE(files.WriteResultsFile(dir.File("heat.csv")));

    // Copies, because the race itself is emptied and filled again from the file.
    const RacerList standings = race.m_racers;
    const CrossingArray log = race.m_crossings;
    race.Reset();
    race.m_strClass.clear();
    // Set to another rate on purpose. The times could only match by luck if the reader failed to
    // take 65536 from the decoder line.
    g_TicksPerSecond = 16000;
    ASSERT_TRUE(Read(dir.File("heat.csv")));

    EXPECT_EQ(g_TicksPerSecond, 65536u);
    EXPECT_EQ(race.m_strClass, "Heat 3");
    EXPECT_EQ(files.m_bResultsQualify, 0);
    EXPECT_TRUE(race.m_raceDate.m_valid);
    EXPECT_EQ(race.m_raceDate.m_time, June1At235Pm().m_time);
    ASSERT_EQ(race.m_racers.GetCount(), standings.GetCount());
    for (std::size_t i = 0; i < standings.GetCount(); ++i) {
        SCOPED_TRACE(i);
        const RacerRecord &now = race.m_racers[i], &before = standings[i];
        EXPECT_EQ(now.m_txId, before.m_txId);
        EXPECT_EQ(now.m_laps, before.m_laps);
        EXPECT_EQ(now.m_bestLap, before.m_bestLap);
        EXPECT_EQ(now.m_totalTime, before.m_totalTime);
        EXPECT_EQ(now.m_carNo, before.m_carNo);
        EXPECT_EQ(now.m_fullName, before.m_fullName);
        EXPECT_EQ(now.m_misc, before.m_misc);
        EXPECT_EQ(now.m_adjust, before.m_adjust);
        // The comma becomes a blank next to the blank already there, hence two. The line break is
        // written as a comma and comes back as a break.
        EXPECT_EQ(now.m_notes, before.m_notes.empty() ? "" : "Spun  twice\r\nOK");
    }
    ASSERT_EQ(race.m_crossings.size(), log.size());
    for (std::size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(race.m_crossings[i].m_time, log[i].m_time) << i;
        EXPECT_EQ(race.m_crossings[i].m_bCounted, log[i].m_bCounted) << i;
        EXPECT_EQ(race.m_crossings[i].m_bCaution, log[i].m_bCaution) << i;
    }
    ASSERT_EQ(race.m_officialList.GetCount(), 3u);
    EXPECT_EQ(race.m_officialList[0].m_validCrossings, standings[0].m_validCrossings);
    // Only the racer with a car number becomes a working assignment again.
    ASSERT_EQ(race.m_assignments.size(), 1u);
    EXPECT_EQ(race.m_assignments[0].m_txId, 11);
    // The page is told once that the session was replaced, and how long the log has grown.
    EXPECT_EQ(page.sessionReplaced, 1);
    EXPECT_EQ(page.grownTo, log.size());
    EXPECT_EQ(race.m_sortedRacers.GetSize(), 3u);
}

// Commas in the session's texts become blanks in both files, so that no field moves: class,
// names, misc, qualifying time and notes come back as written, and the crossings keep their
// rows.
TEST_F(ResultsFileTest, TextsWithCommasComeBackWithBlanks)
{
    for (const bool recovery : {false, true}) {
        SCOPED_TRACE(recovery ? "recovery file" : "results file");
        race.Reset();
        // Reading the first file back turns car 21 into an assignment with its names. Left in
        // place, it would name the racer of the second round before the test sets anything.
        race.m_assignments.clear();
        race.m_strClass = "Pro & Am, Final";
        race.SetFlagState(FlagState::Green);
        // Two passings 60 s apart, which the read-back has to count as 2 laps again.
        for (double at : {10.0, 70.0})
            Cross(21, at);
        {
            std::lock_guard lock(race.Mutex());
            RacerRecord &racer = race.m_racers.At(race.m_racers.FindPosition(21));
            racer.m_carNo = "7,A";
            racer.m_lastName = "Smith&Jones,Jr";
            racer.m_firstName = "Al,B";
            racer.m_misc = "Pro,Am";
            racer.m_qualifyTime = 55;
            racer.m_notes = "Spun, twice\r\nOK";
        }
        const std::string path = dir.File(recovery ? "recovery.csv" : "final.csv");
        page.sequence = 2;
        if (recovery)
            ASSERT_EQ(files.WriteRecoveryFileTo(path), 0);
        else
            ASSERT_TRUE(files.WriteResultsFile(path));
        race.SetFlagState(FlagState::Stopped);
        ASSERT_TRUE(Read(path));

        // Two blanks, one from the comma and one that was already there.
        EXPECT_EQ(race.m_strClass, "Pro & Am  Final");
        // QUALIFY is looked for in the field after the class name. A comma left in the name would
        // push its second half into that field.
        EXPECT_EQ(files.m_bResultsQualify, 0);
        ASSERT_EQ(race.m_racers.GetCount(), 1u);
        const RacerRecord &racer = race.m_racers[0];
        EXPECT_EQ(racer.m_carNo, "7 A");
        EXPECT_EQ(racer.m_lastName, "Smith&Jones Jr");
        EXPECT_EQ(racer.m_firstName, "Al B");
        EXPECT_EQ(racer.m_fullName, "Al B Smith&Jones Jr");
        EXPECT_EQ(racer.m_misc, "Pro Am");
        // The recovery file does not keep the qualifying time, so it reads as 0 from there.
        EXPECT_EQ(racer.m_qualifyTime, recovery ? 0 : 55);
        EXPECT_EQ(racer.m_notes, "Spun  twice\r\nOK");
        EXPECT_EQ(racer.m_laps, 2u);
        EXPECT_EQ(race.m_crossings.size(), 2u);
        // The results file builds the official list it writes; the recovery file writes it as
        // it stands.
        ASSERT_EQ(race.m_officialList.GetCount(), recovery ? 0u : 1u);
        if (!recovery) {
            EXPECT_EQ(race.m_officialList[0].m_fullName, "Al B Smith&Jones Jr");
        }
    }
}

// A named input with its own check, which runs once the text has been read without merging.
struct ReaderCase
{
    const char *name;
    std::string file;
    std::function<void(CRaceData &, CResultsFiles &)> check;
};

// GoogleTest prints parameters with this operator, so a failing case shows its name instead of a
// dump of its bytes.
std::ostream &operator<<(std::ostream &out, const ReaderCase &c)
{
    return out << c.name;
}

// The section title and its heading row. The heading names only two columns while the rows below
// it have up to seventeen fields: the reader goes by position, not by heading.
const char kCrossingHead[] = "Crossing Records\r\nTx ID,Time\r\n";

// Each file is cut down to what its case needs; a bare "Place" line is enough as the head of the
// standings.
const ReaderCase kReaderCases[] = {
    {"no decoder line: 16000 ticks, recovery counter, qualifying class",
     "SEQ_NUM,41\r\nClass,Final,QUALIFY\r\nPlace\r\n",
     [](CRaceData &race, CResultsFiles &files) {
         EXPECT_EQ(g_TicksPerSecond, 16000u);
         // One past the counter in the file, so that the next crossing does not reuse number 41.
         EXPECT_EQ(race.m_nextSeq, 42u);
         EXPECT_EQ(race.m_strClass, "Final");
         EXPECT_EQ(files.m_bResultsQualify, 1);
     }},
    {"keywords and ZARN in any case", "decoder_type,zarn\r\nCLASS,XXXX\r\nelapsed,12.5\r\nPlace\r\n",
     [](CRaceData &race, CResultsFiles &files) {
         EXPECT_EQ(g_TicksPerSecond, 65536u);
         EXPECT_EQ(race.m_strClass, "XXXX");
         EXPECT_EQ(files.m_bResultsQualify, 0);
         EXPECT_DOUBLE_EQ(race.m_elapsed.load(), 12.5);
     }},
    {"standings rows with fields missing at the end, and without a car number",
     std::string("Place\r\n1,5,21,Smith\r\n2,---,22,Jones,Jim,1,Pro,123\r\n3,6,23,Lee,Al,0,Am,x\r\n") +
         kCrossingHead,
     [](CRaceData &race, CResultsFiles &) {
         ASSERT_EQ(race.m_racers.GetCount(), 3u);
         // With no first name the full name has no blank in front.
         EXPECT_EQ(race.m_racers[0].m_fullName, "Smith");
         EXPECT_EQ(race.m_racers[0].m_firstName, "");
         EXPECT_EQ(race.m_racers[1].m_carNo, "");
         EXPECT_EQ(race.m_racers[1].m_fullName, "Jim Jones");
         EXPECT_EQ(race.m_racers[1].m_qualifyTime, 123);
         EXPECT_EQ(race.m_racers[1].m_adjust, 1);
         // "x" stands where the qualifying time belongs and reads as 0.
         EXPECT_EQ(race.m_racers[2].m_qualifyTime, 0);
         ASSERT_EQ(race.m_assignments.size(), 2u); // "---" makes no assignment
         EXPECT_EQ(race.m_assignments[1].m_txId, 23);
     }},
    {"a misc text with a comma shifts the qualifying time",
     std::string("Place\r\n1,5,21,Smith,Al,0,Pro,Am\r\n1,6,22,Lee,Bo,0,Pro,55,7\r\n") + kCrossingHead,
     [](CRaceData &race, CResultsFiles &) {
         EXPECT_EQ(race.m_racers[0].m_misc, "Pro");
         // The comma in "Pro,Am" makes "Am" the eighth field, the place of the qualifying time,
         // where it reads as 0. In the second row 55 stands in that place and the extra 7 is
         // ignored.
         EXPECT_EQ(race.m_racers[0].m_qualifyTime, 0);
         EXPECT_EQ(race.m_racers[1].m_qualifyTime, 55);
     }},
    {"short, manual and marker crossing rows; one of no transponder is left out",
     std::string("Place\r\n") + kCrossingHead +
         "7,1000,9,80\r\n8,2000,9,80,0,0,0,0,1,0,0,0,0,0,3,5,Misc\r\n-,3000\r\n20000001,0\r\n",
     [](CRaceData &race, CResultsFiles &) {
         ASSERT_EQ(race.m_crossings.size(), 3u);
         const CrossingRecord &shortRow = race.m_crossings[0];
         // A row that ends early counts as having met minimum time and power, while its other
         // flags are 0. The opposite default would throw out each passing of a short file.
         EXPECT_EQ(shortRow.m_bMinTimeOk, 1);
         EXPECT_EQ(shortRow.m_bMinPowerOk, 1);
         EXPECT_EQ(shortRow.m_bCaution + shortRow.m_bDeleted + shortRow.m_bManual, 0);
         const CrossingRecord &manual = race.m_crossings[1];
         // The row says 9 hits and a power of 80, but a manual crossing gets 255 and 200 whatever
         // its row holds.
         EXPECT_EQ(manual.m_hits, 255);
         EXPECT_EQ(manual.m_power, 200);
         EXPECT_EQ(manual.m_loop, 3);
         EXPECT_EQ(race.m_crossings[2].m_txId, kFinishMarkerTx);
         // The marker row in the log is enough to set the race as finished.
         EXPECT_EQ(race.m_bFinish, 1);
     }},
    {"crossings out of order go into time order; a repeated passing is dropped, another car in "
     "the same tick kept",
     std::string("Place\r\n") + kCrossingHead + "7,3000\r\n8,1000\r\n7,3000\r\n9,3000\r\n8,2000\r\n",
     [](CRaceData &race, CResultsFiles &) {
         std::vector<std::pair<std::int32_t, std::int64_t>> log;
         for (const CrossingRecord &c : race.m_crossings)
             log.emplace_back(c.m_txId, c.m_time);
         // Cars 7 and 9 share tick 3000 and keep the order they had in the file. Only a row with
         // the same transponder and the same time counts as a repeat.
         EXPECT_EQ(log, (std::vector<std::pair<std::int32_t, std::int64_t>>{
                            {8, 1000}, {8, 2000}, {7, 3000}, {9, 3000}}));
     }},
    {"the crossing rows end at the notes header, also without the empty line",
     std::string("Place\r\n1,5,21,Smith,Al,0,Notes: rookie\r\n") + kCrossingHead +
         "21,1000,9,80,0,1,1,0,0,0,0,0,0,0,1,-,Notes: rookie\r\nCar,ID,Notes\r\n5,21,a,b\r\n"
         "5,21,c\r\n,99\r\n",
     [](CRaceData &race, CResultsFiles &) {
         // The text "Notes: rookie" in a crossing's last field does not end the section; the row
         // "Car,ID,Notes" does.
         EXPECT_EQ(race.m_crossings.size(), 1u);
         ASSERT_EQ(race.m_racers.GetCount(), 1u);
         // Commas within one notes row are line breaks, so "a,b" gives two lines. A second row for
         // the same racer is joined on with no break, which makes "bc". The row for 99 adds no
         // racer.
         EXPECT_EQ(race.m_racers[0].m_notes, "a\r\nbc");
     }},
    {"official rows", std::string("Place\r\n1,5,21,Smith,Al,0,Pro\r\nOfficial Results\r\nPlace\r\n"
                                  "1,5,21,Smith,Al,0,Pro\r\n2,---,30,---,Bo,2,---\r\n") + kCrossingHead +
                          "21,1000,9,80\r\n",
     [](CRaceData &race, CResultsFiles &) {
         ASSERT_EQ(race.m_officialList.GetCount(), 2u);
         EXPECT_EQ(race.m_officialList[0].m_validCrossings, 1);
         EXPECT_EQ(race.m_officialList[0].m_countedLaps, 1u); // refreshed by the rescore
         // An official row fills the full name only: first name, a blank, then the last name,
         // which is empty here because "---" stands for none.
         EXPECT_EQ(race.m_officialList[1].m_fullName, "Bo ");
         EXPECT_EQ(race.m_officialList[1].m_adjust, 2);
         EXPECT_EQ(race.m_officialList[1].m_firstName, "");
         // Every official entry has its racer in the standings.
         EXPECT_TRUE(race.m_racers.FindPosition(30));
     }},
    {"lines ended by LF alone, and CRs inside a line, which are removed",
     std::string("Place\n1,5,21,Sm\rith,Al,0,Pro\r\r\n") + "Crossing Records\nTx ID,Time\n" +
         "21,10\r00,9,80\n",
     [](CRaceData &race, CResultsFiles &) {
         ASSERT_EQ(race.m_racers.GetCount(), 1u);
         EXPECT_EQ(race.m_racers[0].m_lastName, "Smith");
         EXPECT_EQ(race.m_racers[0].m_misc, "Pro");
         ASSERT_EQ(race.m_crossings.size(), 1u);
         // The CR in the middle of "10\r00" is taken out before the number is read, so the two
         // parts join to 1000.
         EXPECT_EQ(race.m_crossings[0].m_time, 1000);
     }},
    {"numbers as strtoll reads them: blanks and a sign before them, text after them, a value "
     "too large for 64 bits",
     std::string("Place\r\n") + kCrossingHead + "7, 1000,+9,80x\r\n8,99999999999999999999,-3\r\n",
     [](CRaceData &race, CResultsFiles &) {
         ASSERT_EQ(race.m_crossings.size(), 2u);
         EXPECT_EQ(race.m_crossings[0].m_time, 1000);
         EXPECT_EQ(race.m_crossings[0].m_hits, 9);
         EXPECT_EQ(race.m_crossings[0].m_power, 80);
         // strtoll stops at the largest 64-bit value instead of wrapping round, so the crossing
         // sorts last and does not get a negative time.
         EXPECT_EQ(race.m_crossings[1].m_time, INT64_MAX);
         EXPECT_EQ(race.m_crossings[1].m_hits, -3);
     }},
    {"a row that is plain digits up to a field of other text, or an empty field, is read as "
     "strtoll reads each of its fields",
     std::string("Place\r\n") + kCrossingHead +
         "9,5000,9,80,1,1,1,0,0,0,0,1,0,0,2x,-,Pro\r\n10,6000,,81\r\n11,7000,9,82,0,1,1,0,1\r\n",
     [](CRaceData &race, CResultsFiles &) {
         ASSERT_EQ(race.m_crossings.size(), 3u);
         const CrossingRecord &mixed = race.m_crossings[0];
         EXPECT_EQ(mixed.m_time, 5000);
         EXPECT_EQ(mixed.m_bCaution, 1);
         EXPECT_EQ(mixed.m_bDeleted, 1);
         EXPECT_EQ(mixed.m_loop, 2);
         // The empty field reads as 0 and still holds its place, so 81 remains the power.
         EXPECT_EQ(race.m_crossings[1].m_hits, 0);
         EXPECT_EQ(race.m_crossings[1].m_power, 81);
         const CrossingRecord &manual = race.m_crossings[2];
         // The ninth field is the manual flag and the row ends right after it; the fields that are
         // not there read as 0.
         EXPECT_EQ(manual.m_bManual, 1);
         EXPECT_EQ(manual.m_hits, 255);
         EXPECT_EQ(manual.m_bCautionScore + manual.m_bBattery, 0);
     }},
    {"a passing repeated after many cars in its tick is dropped",
     [] {
         // Forty cars in one tick, then cars 1 and 40 again and a new car 41. Car 1 stands 39 rows
         // before the end of the tick, so a look at the previous row alone would miss its repeat.
         std::string file = std::string("Place\r\n") + kCrossingHead;
         for (int tx = 1; tx <= 40; ++tx)
             file += std::to_string(tx) + ",3000\r\n";
         return file + "1,3000\r\n40,3000\r\n41,3000\r\n";
     }(),
     [](CRaceData &race, CResultsFiles &) {
         ASSERT_EQ(race.m_crossings.size(), 41u);
         EXPECT_EQ(race.m_crossings.back().m_txId, 41);
     }},
    // A crossing kept aside (a backup transponder's read of the same passing) is in no
    // standing and no log: it waits for an option change that lets it in. Its row names the
    // racer's backup, which his own row does not.
    {"a row of a crossing set aside is kept aside, not logged",
     std::string("Place\r\n1,5,21,Smith,Al,0,Pro\r\n") + kCrossingHead +
         "21,16000,9,80,0,1,1,0,0,0,0,0,0,0,1,1\r\n21,976000,9,80,0,1,1,0,0,0,0,0,0,0,1,2\r\n"
         "Set Aside,1,21,31,16800,9,80,0,1,1,0,0,0,0,0,0,0,1,1,7\r\n\r\nCar,ID,Notes\r\n",
     [](CRaceData &race, CResultsFiles &) {
         // There is no decoder line, so a second has 16000 ticks. The backup's read at 16800 is
         // 800 ticks, or 0.05 s, after the passing at 16000, well within one second, and the
         // rescore leaves it aside.
         race.m_backupIntervalSec = 1;
         race.Rescore(false);
         EXPECT_EQ(race.m_crossings.size(), 2u);
         ASSERT_EQ(race.SetAsideEntries().size(), 1u);
         const CrossingRecord &aside = race.SetAsideEntries()[0].crossing;
         EXPECT_EQ(aside.m_txId, 21);
         EXPECT_EQ(aside.m_readTxId, 31);
         EXPECT_EQ(aside.m_time, 16800);
         EXPECT_EQ(aside.m_seq, 7u);
         EXPECT_EQ(race.m_racers.At(race.m_racers.FindPosition(21)).m_countedLaps, 2u);
         // With the interval at 0 the same rescore lets the crossing in. It goes to its place by
         // time, between 16000 and 976000, and leaves the list of those set aside.
         race.m_backupIntervalSec = 0;
         race.Rescore(false);
         ASSERT_EQ(race.m_crossings.size(), 3u);
         EXPECT_EQ(race.m_crossings[1].m_time, 16800);
         EXPECT_TRUE(race.SetAsideEntries().empty());
     }},
    {"no date line leaves the date invalid", "Time,02:35PM\r\nPlace\r\n",
     [](CRaceData &race, CResultsFiles &) { EXPECT_FALSE(race.m_raceDate.m_valid); }},
};

class ReaderEdgeCase : public ResultsFileTest, public ::testing::WithParamInterface<ReaderCase>
{
};

INSTANTIATE_TEST_SUITE_P(Files, ReaderEdgeCase, ::testing::ValuesIn(kReaderCases));

TEST_P(ReaderEdgeCase, Reads)
{
    // Written as raw bytes, because several cases depend on exact CR and LF characters.
    WriteFileBytes(dir.File("in.csv"), GetParam().file);
    ASSERT_TRUE(Read(dir.File("in.csv")));
    GetParam().check(race, files);
}

TEST_F(ResultsFileTest, MergingTheSameFileTwiceAddsNoCrossing)
{
    WriteFileBytes(dir.File("a.csv"),
                   std::string("Place\r\n1,5,21,Smith,Al,0,Pro\r\nOfficial Results\r\nPlace\r\n"
                               "1,5,21,Smith,Al,0,Pro\r\n") +
                       kCrossingHead + "21,65536\r\n21,6553600\r\n\r\nCar,ID,Notes\r\n5,21,a,b\r\n");
    WriteFileBytes(dir.File("b.csv"), std::string("Place\r\n1,6,22,Lee,Bo,0,Am\r\n") + kCrossingHead +
                                          "22,100000\r\n22,6600000\r\n");
    ASSERT_TRUE(Read(dir.File("a.csv")));
    ASSERT_TRUE(Read(dir.File("b.csv"), true));
    EXPECT_EQ(page.grownTo, 4u);
    // The second merge drops crossings already in the log, but it does so for crossings only:
    // official rows and notes are added again, as the checks below show.
    ASSERT_TRUE(Read(dir.File("a.csv"), true));

    EXPECT_EQ(race.m_crossings.size(), 4u);
    // In time order the log is 21 at 65536, 22 at 100000, 21 at 6553600 and 22 at 6600000, so the
    // merged car stands second.
    EXPECT_EQ(race.m_crossings[1].m_txId, 22);
    EXPECT_EQ(race.m_officialList.GetCount(), 2u); // appended a second time
    // The notes "a" and "b" joined to themselves without a break between the copies, hence "ba" in
    // the middle.
    EXPECT_EQ(Racer(21).m_notes, "a\r\nba\r\nb");
    EXPECT_EQ(Racer(21).m_countedLaps, 2u);
    EXPECT_EQ(Racer(22).m_countedLaps, 2u);
    EXPECT_EQ(race.m_racers.GetCount(), 2u);
}

TEST_F(ResultsFileTest, FileThatCannotBeReadChangesNothing)
{
    MessageBoxRecorder boxes;
    // One racer already in the session, to show that a failed read neither empties it nor tells
    // the page of a new one.
    AddRacer(1, "1", "A", "B", "", 1);
    EXPECT_FALSE(Read(dir.File("missing.csv")));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"The file could not be located."});
    EXPECT_EQ(race.m_racers.GetCount(), 1u);
    EXPECT_EQ(page.sessionReplaced, 0);
}

TEST_F(ResultsFileTest, FailedWriteShowsTheCause)
{
    MessageBoxRecorder boxes;
    // The folder does not exist, so the file cannot be created. The user gets the same text as for
    // a file missing on reading.
    EXPECT_FALSE(files.WriteResultsFile(dir.File("no such folder/x.csv")));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"The file could not be located."});
}

// What a save takes beside its file (the copy for the upload) is taken under the same hold, so
// that a crossing the reader brings meanwhile goes into both or neither; the log, copied before
// it, is the whole log.
TEST_F(ResultsFileTest, WhatIsTakenAlongsideTheFileIsOfTheSameMoment)
{
    AddRacer(11, "7", "Lane", "Al", "", 2);
    for (std::uint32_t seq = 1; seq <= 300; ++seq)
        AddCrossing(11, seq * 1000, 9, 9, "", 1, seq, true, seq);
    std::string expected;
    {
        std::lock_guard lock(race.Mutex());
        // Built while the lock is held, before the save starts, as the text the file must have.
        expected = BuildResultsText(race, page.DecoderType());
    }
    bool heldAlongside = false;
    const auto pending = files.StartResultsFile(dir.File("held.csv"), {}, [&](const auto &) {
        // The lock has to be tried from another thread, because the thread that may hold it cannot
        // find that out by trying it itself. Joining before the callback returns also makes the
        // plain bool readable afterwards.
        std::thread reader([&] {
            heldAlongside = !race.Mutex().try_lock();
            // If the attempt got the lock, it is given back at once by the same thread; otherwise
            // the save would wait for it for good.
            if (!heldAlongside)
                race.Mutex().unlock();
        });
        reader.join();
    });
    ASSERT_TRUE(pending->Finish());
    EXPECT_TRUE(heldAlongside);
    EXPECT_EQ(ReadFileBytes(dir.File("held.csv")), expected);
}

// A save copies the log compactly: figures beyond a race's (a read file's hits, loop or lap
// count) come out of the copy as they went in, the rows of the entries about them untouched.
TEST_F(ResultsFileTest, FiguresBeyondARacesComeThroughTheSavesCopy)
{
    AddRacer(11, "7", "Lane", "Al", "", 5);
    AddCrossing(11, 65536, 100, 120, "", 1, 1, true, 1);
    // 70000 does not fit in 16 bits. The rows after it have a loop of 40, negative hits and a lap
    // of twenty million, each with ordinary figures in its other fields.
    AddCrossing(11, 131072, 70000, 120, "", 1, 2, true, 2);
    AddCrossing(11, 196608, 100, 120, "", 40, 3, true, 3);
    AddCrossing(11, 262144, -3, 120, "", 1, 4, true, 4);
    AddCrossing(11, 327680, 100, 120, "", 1, 20000000, true, 5);
    // An ordinary row after the odd ones, to show that they do not disturb what follows.
    AddCrossing(11, 393216, 100, 120, "", 1, 6, true, 6);
    std::string expected;
    {
        std::lock_guard lock(race.Mutex());
        // Made from the race itself, while WriteResultsFile works from its copy. Equal bytes mean
        // that the copy lost nothing.
        expected = BuildResultsText(race, page.DecoderType());
    }
    ASSERT_TRUE(files.WriteResultsFile(dir.File("wide.csv")));
    EXPECT_EQ(ReadFileBytes(dir.File("wide.csv")), expected);
    EXPECT_NE(expected.find(",70000,"), std::string::npos);
    // The lap is written one lower than m_lap, so 20000000 appears as 19999999.
    EXPECT_NE(expected.find(",19999999"), std::string::npos);
}

// The timer's rewrite: only after the log or its counter changed. A new row with the counter
// standing still is written too (live crossings during a read-back come so).
TEST_F(ResultsFileTest, RecoveryFileIsRewrittenOnlyAfterAChange)
{
    const std::string path = dir.File("recovery.csv");
    AddCrossing(1, 100, 9, 9, "", 1, 1, true, 1);
    page.sequence = 1;
    files.WriteRecoveryFile(); // not timing
    EXPECT_FALSE(FileExists(path));

    race.m_bTiming = 1;
    files.WriteRecoveryFile();
    // The counter reached by the last successful write. The timer compares against it and does not
    // write again while neither it nor the log has moved.
    EXPECT_EQ(race.m_recoverToSeq, 1u);
    const std::string first = ReadFileBytes(path);
    ASSERT_FALSE(first.empty());

    AddCrossing(2, 200, 9, 9, "", 1, 1, true, 2);
    files.WriteRecoveryFile(); // the counter did not move
    const std::string second = ReadFileBytes(path);
    EXPECT_NE(second, first);
    EXPECT_NE(second.find("SEQ_NUM,1,"), std::string::npos);
    // Nothing changed since: the file is not touched.
    ASSERT_EQ(WriteFileAtomically(path, "untouched"), 0);
    files.WriteRecoveryFile();
    EXPECT_EQ(ReadFileBytes(path), "untouched");
    // This time only the counter moves and the log stays as it is, which is reason enough to
    // write.
    page.sequence = 2;
    files.WriteRecoveryFile();
    EXPECT_EQ(race.m_recoverToSeq, 2u);
    EXPECT_NE(ReadFileBytes(path).find("SEQ_NUM,2,"), std::string::npos);
}

// A recovery file written before the session's marks were kept reads as it always did, and so
// does one written before its race parameters were; one that keeps them reads the same
// session, and its head tells them.
TEST_F(ResultsFileTest, RecoveryFilesWithAndWithoutTheSessionsMarksReadTheSameSession)
{
    const std::string kept = GoldenFile("recovery_golden.csv");
    const std::string markedLine = "SEQ_NUM,8,FIRST,5,FLAGS,C,LAPS,30,LENGTH,402.500,DURATION,12.500,BREAKOUT,1.250\r\n";
    ASSERT_NE(kept.find(markedLine), std::string::npos);
    std::string before = kept;
    // Only the head line is exchanged, so the three texts hold the same rows and any difference in
    // the session read must come from that line.
    before.replace(before.find(markedLine), markedLine.size(), "SEQ_NUM,8\r\n");
    std::string withoutParameters = kept;
    withoutParameters.replace(withoutParameters.find(markedLine), markedLine.size(), "SEQ_NUM,8,FIRST,5,FLAGS,C\r\n");

    std::vector<std::string> logs;
    for (const std::string &text : {before, withoutParameters, kept}) {
        WriteFileBytes(dir.File("recovery.csv"), text);
        race.Reset();
        ASSERT_TRUE(Read(dir.File("recovery.csv")));
        // One past the 8 in each of the three head lines, with or without marks.
        EXPECT_EQ(race.m_nextSeq, 9u);
        EXPECT_EQ(race.m_bCaution, 0) << "reading sets no flag";
        std::string log;
        // Transponder, lap and caution flag of each crossing, with the laps of car 101 at the end,
        // make one string per file that can be compared at once.
        for (const CrossingRecord &c : race.m_crossings)
            log += std::to_string(c.m_txId) + ":" + std::to_string(c.m_lap) + ":" +
                   std::to_string(c.m_bCaution) + ";";
        logs.push_back(log + std::to_string(Racer(101).m_laps));
    }
    EXPECT_EQ(logs[0], logs[1]);
    EXPECT_EQ(logs[0], logs[2]);
    // The file read last has LAPS,30 in its head and the race still has 0: the reader leaves the
    // parameters to whoever asks for the head.
    EXPECT_EQ(race.m_raceLaps, 0u) << "reading sets no race parameter";

    WriteFileBytes(dir.File("before.csv"), before);
    const auto head = ReadRecoveryFileHead(dir.File("before.csv"));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->sequence, 8u);
    EXPECT_EQ(head->className, "Heat 3");
    // The head is found, but a line with SEQ_NUM alone has no marks. That is different from a
    // missing file, which gives no head at all.
    EXPECT_FALSE(head->marks);

    struct Case
    {
        const char *line;
        bool marked;
        std::uint32_t first;
        const char *flags; // pre-start, caution, caution-score, red flag
        const char *parameters; // laps, length, duration, breakout; empty for none
    };
    // Marks need both FIRST and FLAGS, in either order. "PR" gives "1001", pre-start and red flag,
    // and "-" gives none. Keywords may be in any case, but a small "s" is no flag. The parameters
    // count only as a full set of four and only together with the marks.
    const Case cases[] = {
        {"SEQ_NUM,8,FIRST,5,FLAGS,C", true, 5, "0100", ""},
        {"SEQ_NUM,8,FIRST,0,FLAGS,-", true, 0, "0000", ""},
        {"SEQ_NUM,8,FIRST,41,FLAGS,PR", true, 41, "1001", ""},
        {"seq_num,8,flags,s,first,7", true, 7, "0000", ""}, // letters are capitals
        {"SEQ_NUM,8,FLAGS,S", false, 0, "", ""},
        {"SEQ_NUM,8,FIRST,3", false, 0, "", ""},
        {"SEQ_NUM,8,FIRST,5,FLAGS,-,LAPS,30,LENGTH,402.500,DURATION,12.500,BREAKOUT,1.250", true, 5, "0000",
         "30 402.500 12.500 1.250"},
        {"SEQ_NUM,8,FIRST,5,FLAGS,-,laps,0,length,0.000,duration,0.000,breakout,0.000", true, 5, "0000",
         "0 0.000 0.000 0.000"},
        {"SEQ_NUM,8,FIRST,5,FLAGS,-,LAPS,30,LENGTH,402.500", true, 5, "0000", ""}, // all four or none
        {"SEQ_NUM,8,LAPS,30,LENGTH,402.500,DURATION,12.500,BREAKOUT,1.250", false, 0, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        WriteFileBytes(dir.File("marks.csv"), std::string(c.line) + "\r\nClass,A\r\n");
        const auto marks = ReadRecoveryFileHead(dir.File("marks.csv"));
        ASSERT_TRUE(marks);
        EXPECT_EQ(marks->sequence, 8u);
        ASSERT_EQ(marks->marks.has_value(), c.marked);
        // Without marks there is nothing more to look at, and reading through the empty optional
        // would be undefined.
        if (!c.marked)
            continue;
        EXPECT_EQ(marks->marks->firstSequence, c.first);
        const RecoveryMarks &m = *marks->marks;
        EXPECT_EQ(std::to_string(m.preStart) + std::to_string(m.caution) +
                      std::to_string(m.cautionScore) + std::to_string(m.redFlag),
                  c.flags);
        // The floats are shown with three decimals, as the file has them, so the expected text can
        // be compared directly; an absent set becomes an empty string.
        const std::string parameters =
            m.parameters ? FormatC("%u %.3f %.3f %.3f", m.parameters->laps, static_cast<double>(m.parameters->trackLength),
                                   static_cast<double>(m.parameters->duration), static_cast<double>(m.parameters->breakout))
                         : std::string();
        EXPECT_EQ(parameters, c.parameters);
    }
    EXPECT_FALSE(ReadRecoveryFileHead(dir.File("missing.csv")));
}

TEST_F(ResultsFileTest, RecoveryFileIsRewrittenAtOnceWhileTimingAlsoWithoutCrossings)
{
    page.sequence = 20;
    files.RewriteRecoveryFile(); // not timing
    EXPECT_FALSE(FileExists(dir.File("recovery.csv")));

    race.m_bTiming = 1;
    race.m_bRedFlag = 1;
    // Writes although the log is empty, so that a change of flag before the first passing is kept
    // too. Only timing has to be on.
    files.RewriteRecoveryFile();
    EXPECT_TRUE(ReadFileBytes(dir.File("recovery.csv"))
                    .starts_with("DECODER_TYPE,ZARN\r\nSEQ_NUM,20,FIRST,0,FLAGS,R,LAPS,0,"));
    EXPECT_EQ(race.m_recoverToSeq, 20u);
    // The timer writes once the log changed, even when its counter stands still (during a
    // read-back live crossings come while it waits for a stored one), and then waits for the
    // next change.
    std::filesystem::remove(dir.File("recovery.csv"));
    files.WriteRecoveryFile();
    EXPECT_FALSE(FileExists(dir.File("recovery.csv")));
    AddCrossing(1, 100, 9, 9, "", 1, 1, true, 20);
    files.WriteRecoveryFile();
    EXPECT_TRUE(FileExists(dir.File("recovery.csv")));
    // The file is removed after each write, so its return would show a write that should not have
    // happened.
    std::filesystem::remove(dir.File("recovery.csv"));
    files.WriteRecoveryFile();
    EXPECT_FALSE(FileExists(dir.File("recovery.csv")));
}

TEST_F(ResultsFileTest, RecoveryFileKeepsTheNameItHasOnDiskAndIsFoundByAnyCase)
{
    // Another spelling of the name already on disk. On a file system that tells case apart, a
    // plain open of "recovery.csv" would create a second file beside it.
    WriteFileBytes(dir.File("Recovery.CSV"), "old");
    AddRacer(1, "9", "Last", "First", "", 1);
    AddCrossing(1, 65536, 9, 9, "", 1, 1, true, 1);
    race.m_bTiming = 1;
    page.sequence = 1;
    files.WriteRecoveryFile();
    EXPECT_FALSE(FileExists(dir.File("recovery.csv")));
    EXPECT_NE(ReadFileBytes(dir.File("Recovery.CSV")), "old");

    race.Reset();
    // A third spelling, which matches neither the file nor the name the writer uses.
    ASSERT_TRUE(Read(dir.File("RECOVERY.csv")));
    EXPECT_EQ(race.m_crossings.size(), 1u);
    EXPECT_EQ(Racer(1).m_carNo, "9");
}

TEST_F(ResultsFileTest, FailingRecoveryFileIsReportedOnceAndRetried)
{
    MessageBoxRecorder boxes;
    AddCrossing(1, 100, 9, 9, "", 1, 1, true, 1);
    race.m_bTiming = 1;
    // A folder that does not exist yet, so each of the three ticks below fails.
    g_WorkingDir = dir.File("gone");
    for (std::uint32_t seq = 1; seq <= 3; ++seq) {
        page.sequence = seq;
        files.WriteRecoveryFile();
    }
    // One message for three failures: a box on every tick would bury the user during a race.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Recovery File - The file could not be located.\n\"recovery.csv\" "
                                                      "in the data folder was not brought up to date."});
    // Still 0 after three attempts. A failed write must not count as done, or the retry below
    // would find nothing to do.
    EXPECT_EQ(race.m_recoverToSeq, 0u);

    // The folder is back: the next tick writes without waiting for another crossing.
    ASSERT_EQ(mkdir(g_WorkingDir.c_str(), 0755), 0);
    files.WriteRecoveryFile();
    EXPECT_TRUE(FileExists(dir.File("gone/recovery.csv")));
    // The counter stayed at 3 after the last failure, so this write covers all that was missed,
    // and it does so without a further message.
    EXPECT_EQ(race.m_recoverToSeq, 3u);
    EXPECT_EQ(boxes.Texts().size(), 1u);
}

} // namespace
