// Every output of a session says the same whether it was written live, after the log was
// rescored, or after the session was saved and read back from its results file: the live
// race-data file and the feed text, the results XML file, every CSV and HTML export, and the
// text of every printout, for scripted races through cautions, a red flag, the finish, with the
// first crossing counted or not, filtered crossings and a racer without laps.

#include "platform/files.h"
#include "tests/print/pdffile.h"
#include "tests/support/shellprocess.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

namespace {

struct ScriptedRace
{
    const char *name;
    const char *script;
    std::vector<int> racers; // the transponders of the single-racer exports and printouts
};

void PrintTo(const ScriptedRace &race, std::ostream *out)
{
    *out << race.name;
}

const ScriptedRace kRaces[] = {
    // Racer 41's crossings all fall below the minimum power: he stands without laps, with the
    // total time of his first crossing.
    {"CautionAndFinishCountingTheFirstCross",
     "class Pro & Am\nassign 11 7 Lee Ann - -\nassign 21 8 Roe Bo - -\nassign 31 9 Cy Dee - -\n"
     "opt CountFirstCross 1\nopt MinPower 40\nflag green\n"
     "x 1 11 10\nx 2 21 11\nx 3 31 12\nx 4 41 30 20\nx 5 11 70\nx 6 21 72\nx 7 31 73\nx 8 41 90 20\n"
     "flag caution\nx 9 11 140\nx 10 21 139.5\nflag green\nx 11 11 200\nx 12 21 202\nx 13 31 203\n"
     "x 14 11 260\nx 15 21 261\nflag finish\nx 16 11 320\nx 17 21 321\nx 18 31 322\nx 19 11 380\n",
     {11, 21, 31, 41}},
    // Racer 31 crosses too soon after his start; the restart laps are re-timed.
    {"RedFlagAndRestartWithoutCountingTheFirstCross",
     "class Heat 2\nassign 11 7 Lee Ann - -\nassign 21 8 Roe Bo - -\nassign 31 9 Cy Dee - -\n"
     "opt CountFirstCross 0\nopt MinTime 20\nflag green\n"
     "x 1 11 10\nx 2 21 11\nx 3 31 12\nx 4 31 20\nx 5 11 70\nx 6 21 71\nx 7 31 75\n"
     "flag red\nx 8 11 150\nx 9 21 151\nx 10 31 152\nflag green\n"
     "x 11 11 600\nx 12 21 601\nx 13 31 602\nx 14 11 660\nx 15 21 662\nx 16 31 665\n"
     "flag finish\nx 17 11 720\nx 18 21 722\n",
     {11, 21, 31}},
    // Racer 51 is seen only during the pre-start; the scored caution counts its laps.
    {"PreStartAndScoredCaution",
     "class Final\nassign 11 7 Lee Ann - -\nassign 21 8 Roe Bo - -\nopt CountFirstCross 1\n"
     "flag prestart\nx 1 11 5\nx 2 21 6\nx 3 51 7\nflag green\n"
     "x 4 11 65\nx 5 21 66\nx 6 11 125\nx 7 21 125.5\nflag cautionscore\nx 8 11 190\nx 9 21 189\n"
     "flag green\nx 10 11 250\nx 11 21 251\nflag finish\nx 12 21 310\nx 13 11 311\n",
     {11, 21, 51}},
    // A racer's backup transponder, a lap put in by hand, a deleted crossing and a lap
    // adjustment with a note.
    {"BackupTransponderAndEditsOfThePast",
     "class Heat 3\nassign 11 7 Lee Ann Pro 12\nassign 21 8 Roe Bo Am -\nopt CountFirstCross 0\n"
     "flag green\nx 1 11 10\nx 2 21 11\nx 3 12 70\nx 4 21 71\nx 5 11 130\nx 6 12 130.2\n"
     "x 7 21 131\nmarker 150\nx 8 11 190\nx 9 21 191\ndelete 8\nx 10 21 250\nx 11 12 251\n"
     "adjust 21 -1\nnotes 2 -1 jumped the start\nflag caution\nx 12 11 320\nx 13 21 322\n",
     {11, 21}},
};

// The exports, printouts and dumps of the session into the folder.
std::string Outputs(const std::string &folder, const std::vector<int> &racers)
{
    std::string script = "export live " + folder + "/live.xml\nexport feed " + folder + "/feed.xml\n" +
                         "export xml " + folder + "/results.xml\n";
    for (const char *kind : {"html-place", "html-final", "html-session", "csv-place", "csv-final", "csv-session"})
        script += std::string("export ") + kind + " " + folder + "/" + kind + (kind[0] == 'h' ? ".htm" : ".csv") + "\n";
    for (int kind : {1, 2, 3, 4, 6, 7, 8, 9, 10})
        script += "print " + std::to_string(kind) + " " + folder + "/print" + std::to_string(kind) + ".pdf\n";
    for (int tx : racers) {
        const std::string id = std::to_string(tx);
        script += "export html-single " + folder + "/single" + id + ".htm " + id + "\n";
        script += "export csv-single " + folder + "/single" + id + ".csv " + id + "\n";
        script += "print 5 " + folder + "/print5-" + id + ".pdf " + id + "\n";
    }
    return script + "dump standings\ndump log\ndump place\n";
}

// A file as it is compared: a printout by its text; the race date's seconds, which the results
// file does not keep, left out.
std::string Contents(const std::filesystem::path &path)
{
    if (path.extension() == ".pdf")
        return ReadPdf(path.string()).AllText();
    static const std::regex kStartSeconds("(<STARTTIME>\\d\\d:\\d\\d):\\d\\d");
    return std::regex_replace(ReadFileBytes(path.string()), kStartSeconds, "$1");
}

// The dump lines the shell printed for each of the three writings: before the rescore's
// SESSION line, after it, and after the one of the read-back. The place grid's mark of a lap
// counted since the leader's is left out: live scoring keeps it for the running session, and
// a session read back is not running.
std::vector<std::string> DumpsOf(const std::vector<std::string> &lines, int writing)
{
    std::vector<std::string> dumps;
    int at = 0;
    for (const std::string &line : lines) {
        if (line.rfind("SESSION ", 0) == 0)
            ++at;
        const bool dumped = line == "END" || (line.size() > 1 && std::string("PCG").find(line[0]) != std::string::npos &&
                                              std::isdigit(static_cast<unsigned char>(line[1])));
        static const std::regex kMark(" mark=[a-z-]+");
        if (at == writing && dumped)
            dumps.push_back(std::regex_replace(line, kMark, ""));
    }
    return dumps;
}

class OutputAgreement : public ::testing::TestWithParam<ScriptedRace>
{
};

TEST_P(OutputAgreement, LiveRescoredAndReadBackWriteTheSame)
{
    const ScriptedRace &race = GetParam();
    TempDir dir;
    for (const char *folder : {"live", "rescored", "readback"})
        MakeFolder(dir.File(folder));
    // After STOP the results pane builds the official results, as Qualify View off does.
    const std::string script = std::string(race.script) + "flag stopped\nqualify off\n" +
                               Outputs("live", race.racers) + "rescore\n" + Outputs("rescored", race.racers) +
                               "write-results race.csv\nread-results race.csv\n" +
                               Outputs("readback", race.racers);
    const std::vector<std::string> lines = RunShellScript(TAVRICK_SH, dir, script);
    for (const std::string &line : lines) {
        EXPECT_NE(line.rfind("ERROR", 0), 0u) << line;
        EXPECT_NE(line.rfind("BOX", 0), 0u) << line;
        EXPECT_EQ(line.find("files=0"), std::string::npos) << line;
    }

    int compared = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir.File("live"))) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const std::string live = Contents(entry.path());
        EXPECT_FALSE(live.empty());
        EXPECT_EQ(Contents(dir.File("rescored/" + name)), live);
        EXPECT_EQ(Contents(dir.File("readback/" + name)), live);
        ++compared;
    }
    EXPECT_GT(compared, 25);
    const std::vector<std::string> liveDumps = DumpsOf(lines, 0);
    EXPECT_GT(liveDumps.size(), 10u);
    EXPECT_EQ(DumpsOf(lines, 1), liveDumps);
    EXPECT_EQ(DumpsOf(lines, 2), liveDumps);
}

INSTANTIATE_TEST_SUITE_P(ScriptedRaces, OutputAgreement, ::testing::ValuesIn(kRaces),
                         [](const ::testing::TestParamInfo<ScriptedRace> &info) { return info.param.name; });

} // namespace
