// How laps are counted, case by case, as the operator meets the rules at the desk: each race is
// a few commands of the test shell, and each case names the line and the field it checks after
// the last command, with the value the rule gives. Live scoring, the rescore and the flag
// buttons all take part, through the program's own objects.

#include "tests/support/shellprocess.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct Expected
{
    const char *line;  // the key of the line (P1, C3, ...), or PUBLISH for the crossings handed on
    const char *field; // a field of that line; "count" for the number of such lines
    const char *value;
};

struct LapRule
{
    const char *name;
    const char *race;
    std::vector<Expected> expected;
};

void PrintTo(const LapRule &rule, std::ostream *out)
{
    *out << rule.name;
}

const LapRule kRules[] = {
    // Every lap time is a candidate for the slowest lap, the racer's first one included: a
    // faster lap after it leaves the slowest where it was.
    {"TheFirstTimedLapIsTheSlowestSoFar",
     "flag green\nx 1 11 10\nx 2 11 70.25\nx 3 11 129.25\ndump standings\n",
     {{"P1", "best", "59.000"}, {"P1", "second", "60.250"}, {"P1", "slowest", "60.250"}}},
    {"OneTimedLapIsBestAndSlowest", "flag green\nx 1 11 10\nx 2 11 70.25\ndump standings\n",
     {{"P1", "best", "60.250"}, {"P1", "second", "0.000"}, {"P1", "slowest", "60.250"}}},

    // A total time runs from the race start; before the race has one there is no total time.
    {"AFirstCrossingBeforeTheRaceStartHasNoTotal", "flag prestart\nx 1 11 10\ndump standings\n",
     {{"P1", "total", "0.000"}, {"P1", "counted", "0"}}},

    // A racer's first crossing is his start only while the race runs: not in the pre-start,
    // not under an unscored caution and not under the red flag, even while laps under the red
    // flag count. His next crossing under the red flag is then his first lap.
    {"AFirstCrossingUnderTheRedFlagIsNoStart",
     "opt CountRestart 1\nflag green\nflag red\nx 1 11 10\nx 2 11 70\ndump standings\ndump log\n",
     {{"C0", "counted", "0"}, {"C0", "lap", "1"}, {"C1", "counted", "1"}, {"C1", "lap", "1"},
      {"P1", "laps", "1"}}},
    {"AFirstCrossingUnderTheRedFlagIsNoStartAfterARescoreEither",
     "opt CountRestart 1\nflag green\nflag red\nx 1 11 10\nx 2 11 70\nrescore\ndump standings\n"
     "dump log\n",
     {{"C0", "counted", "0"}, {"C1", "counted", "1"}, {"P1", "laps", "1"}}},

    // The rescore clears every racer's figures where he stands and scores the log again as it
    // was scored live: a racer's first crossing is his start, whatever the log held before it.
    {"ARescoreScoresAFirstCrossingAfterACautionAsLive",
     "flag green\nx 1 11 10\nflag caution\nx 2 11 70\nflag green\nx 3 12 80\nrescore\n"
     "dump standings\ndump log\n",
     {{"P2", "tx", "12"}, {"P2", "laps", "1"}, {"P2", "total", "70.000"}, {"C2", "lap", "1"},
      {"C2", "counted", "1"}}},
    {"ARescoreNumbersAPreStartFirstCrossingAsLive", "flag prestart\nx 1 11 10\nrescore\ndump log\n",
     {{"C0", "lap", "1"}, {"C0", "counted", "0"}}},
    // A racer keeps his entry through the rescore, and with it his lap adjustment.
    {"ARescoreKeepsTheRacersEntry",
     "flag green\nx 1 11 10\nx 2 11 70\nnotes 1 2 pit\nrescore\ndump standings\n",
     {{"P1", "laps", "4"}, {"P1", "counted", "2"}}},

    // The caution's re-tag of the partial lap puts its crossings under caution and changes
    // nothing else; where it takes a racer's finishing crossing, his crossing after it is no
    // longer one after his finish, and no longer deleted.
    {"TheCautionReTagTakesTheFinishAndWhatItDeleted",
     "opt AutoCaution 1\nflag green\nx 1 11 10\nx 2 12 11\nx 3 11 70\nx 4 12 71\nflag finish\n"
     "x 5 12 129\nx 6 11 130\nx 7 11 190\nflag caution\ndump log\ndump standings\n",
     {{"C5", "flags", "C"}, {"C6", "flags", "C"}, {"C7", "flags", "C"}, {"P1", "fin", "0"},
      {"P2", "fin", "0"}}},

    // The first crossing after a caution only starts the racer's next lap: a racer without a
    // lap takes his first lap from it, which he then has, and his next crossing completes his
    // second, but the crossing itself has completed no lap and counts for nothing.
    {"AReTimedFirstLapIsNotCounted",
     "opt AutoCaution 1\nflag green\nx 1 11 10\nflag caution\nflag green\nx 2 11 70\n"
     "dump standings\ndump log\n",
     {{"C0", "flags", "C"}, {"C1", "lap", "1"}, {"C1", "counted", "0"}, {"P1", "counted", "1"},
      {"P1", "laps", "1"}, {"PUBLISH", "count", "1"}}},
    {"TheLapAfterAReTimedFirstLapIsHisSecond",
     "opt AutoCaution 1\nflag green\nx 1 11 10\nflag caution\nflag green\nx 2 11 70\nx 3 11 130\n"
     "dump standings\ndump log\n",
     {{"C2", "lap", "2"}, {"C2", "counted", "1"}, {"P1", "laps", "2"}, {"P1", "best", "60.000"},
      {"P1", "total", "60.000"}}},
    {"AReTimedFirstLapIsNotCountedAfterARescoreEither",
     "opt AutoCaution 1\nflag green\nx 1 11 10\nflag caution\nflag green\nx 2 11 70\nrescore\n"
     "dump standings\ndump log\n",
     {{"C1", "lap", "1"}, {"C1", "counted", "0"}, {"P1", "counted", "1"}}},

    // A scoring option changed during the session takes effect on the whole session at once:
    // the crossings logged so far are scored again under it.
    {"AScoringOptionChangedMidRaceRescoresTheSession",
     "opt AutoDeleteRestart 1\nflag green\nx 1 11 10\nx 2 11 70\nflag red\nopt CountRestart 1\n"
     "dump standings\ndump log\n",
     {{"C1", "flags", "R"}, {"C1", "counted", "1"}, {"P1", "laps", "2"}}},
    {"AMinimumLapTimeSetMidRaceRescoresTheSession",
     "flag green\nx 1 11 10\nx 2 11 20\nx 3 11 70\nopt MinTime 30\ndump standings\ndump log\n",
     {{"C1", "flags", "t"}, {"C1", "counted", "0"}, {"P1", "laps", "2"}}},

    // Every counter marker raises the lap numbers that follow it, a racer's start included.
    {"AFirstCrossingAfterACounterMarkerCarriesIt",
     "flag green\nx 1 7 10\nx 2 7 70\nmarker 40\nx 3 8 80\ndump standings\ndump log\n",
     {{"C3", "tx", "8"}, {"C3", "lap", "2"}, {"C3", "counted", "1"}, {"P2", "laps", "2"}}},

    // START after the finish takes the finish flag out and gives back what the finish deleted;
    // a crossing the operator deleted stays deleted.
    {"StartAfterTheFinishKeepsTheOperatorsDeletions",
     "flag green\nx 1 11 10\nx 2 12 11\nflag finish\nx 3 11 70\nx 4 11 130\nx 5 12 131\n"
     "delete 5\nflag green\ndump log\n",
     {{"C3", "lap", "3"}, {"C3", "counted", "1"}, {"C3", "flags", "-"}, {"C4", "tx", "12"},
      {"C4", "flags", "D"}, {"C4", "counted", "0"}}},

    // Once the finish flag is out, a racer's next counted crossing finishes him, his start too;
    // every later crossing of his is deleted.
    {"ARacerFirstSeenAfterTheFinishIsFinishedByHisStart",
     "flag green\nx 1 11 10\nx 2 11 70\nflag finish\nx 3 12 75\nx 4 12 135\ndump standings\n"
     "dump log\n",
     {{"P2", "tx", "12"}, {"P2", "fin", "1"}, {"P2", "laps", "1"}, {"C4", "flags", "D"}}},
    // A crossing that completes no lap is numbered with the racer's counted laps and the counter
    // markers before it; his lap adjustment is no lap of the log.
    {"AnUncountedCrossingIsNumberedByCountedLapsAndMarkers",
     "opt MinTime 30\nflag green\nx 1 11 10\nx 2 11 70\nmarker 40\nnotes 1 2\nx 3 11 80\n"
     "dump standings\ndump log\n",
     {{"C3", "flags", "t"}, {"C3", "lap", "3"}, {"P1", "laps", "5"}}},
    // The same passing read from the racer's second transponder is neither logged nor handed
    // on, in the pre-start too.
    {"ABackupDuplicateIsNeverHandedOn",
     "assign 11 7 Lee Ann - 21\nflag prestart\nx 1 11 10\nx 2 21 10.2\ndump log\n",
     {{"PUBLISH", "count", "1"}, {"C1", "count", "0"}}},
    // A wider backup window set back gives the race back: the crossing it took for a duplicate
    // comes back into the log and counts its lap again.
    {"ABackupWindowSetBackGivesBackTheCrossingItTook",
     "assign 11 11 L F - 21\nflag green\nx 1 11 10\nx 2 21 11.5\nx 3 11 70\nopt BackupInterval 2\n"
     "opt BackupInterval 1\ndump log\ndump standings\n",
     {{"C1", "ticks", "753664"}, {"C1", "counted", "1"}, {"C1", "lap", "2"}, {"C2", "lap", "3"},
      {"C3", "count", "0"}, {"P1", "laps", "3"}}},
    // A duplicate is a read of the racer's other transponder: a second read of the same one is
    // a passing of its own, and the next read of the other within the window is the duplicate.
    {"ASecondReadOfTheSameTransponderIsNoDuplicate",
     "assign 11 7 Lee Ann - 21\nflag green\nx 1 11 10\nx 2 11 10.5\nx 3 21 10.7\ndump log\n",
     {{"C1", "tx", "11"}, {"C1", "ticks", "688128"}, {"C2", "count", "0"}}},
    // A crossing the operator inserts is no read of either transponder: the racer's decoder
    // crossing just after it stays in the log (uncounted, under the minimum lap time), and
    // deleting the inserted one gives him his lap back.
    {"AManualCrossingBesideABackupTransponderTakesNoDecoderCrossing",
     "opt MinTime 3\nassign 1208 77 Silva Rui - 1218\nassign 1207 63 Novak Petra - -\nflag green\n"
     "x 1 1208 10\nx 2 1207 11\nx 3 1208 18\nx 4 1207 25.4\nx 5 1208 26\nx 6 1207 33\nmanual 5 1208\n"
     "dump log\ndelcross 5\ndump standings\n",
     {{"C4", "flags", "M"}, {"C5", "tx", "1208"}, {"C5", "ticks", "1703936"}, {"C5", "flags", "t"},
      {"C6", "tx", "1207"}, {"P1", "tx", "1208"}, {"P1", "laps", "3"}, {"P2", "laps", "3"}}},

    // A racer whose only lap the red flag took back is re-timed by his first crossing after
    // it, which gives him one counted lap: his laps are that lap, he stands among the racers
    // of one lap, one lap behind, and the crossing itself counts no lap. The rescore agrees.
    {"ALapGivenByARetimedCrossingIsOneTheRacerHas",
     "opt CountFirstCross 0\nopt AutoDeleteRestart 1\nflag green\nx 1 1 10\nx 2 1 70\nx 3 2 75\n"
     "flag red\nflag green\nx 4 1 130\nx 5 2 135\nx 6 1 190\ndump place\ndump standings\ndump log\n",
     {{"G2", "tx", "2"}, {"G2", "lag", "-1_Laps"}, {"P2", "laps", "1"}, {"P2", "counted", "1"},
      {"C4", "tx", "2"}, {"C4", "counted", "0"}, {"C4", "lap", "1"}}},
    {"ALapGivenByARetimedCrossingIsOneTheRacerHasAfterARescoreToo",
     "opt CountFirstCross 0\nopt AutoDeleteRestart 1\nflag green\nx 1 1 10\nx 2 1 70\nx 3 2 75\n"
     "flag red\nflag green\nx 4 1 130\nx 5 2 135\nx 6 1 190\nrescore\ndump place\ndump standings\n",
     {{"G2", "lag", "-1_Laps"}, {"P2", "laps", "1"}, {"P2", "counted", "1"}}},
    // The caution's re-tag that meets a restart crossing before the leader's lap has re-tagged
    // the crossings after it: the standings follow them at once.
    {"ACautionRetagStoppedByARestartCrossingIsRescored",
     "opt AutoCaution 1\nopt AutoDeleteRestart 0\nopt CountRestart 1\nflag green\nx 1 11 10\nx 2 12 11\n"
     "x 3 11 70\nflag red\nx 4 11 100\nflag green\nx 5 12 105\nflag caution\ndump standings\ndump log\n",
     {{"C4", "tx", "12"}, {"C4", "flags", "C"}, {"C4", "counted", "0"}, {"P2", "tx", "12"},
      {"P2", "counted", "1"}}},
    // A racer whose logged crossings are all deleted has none to score from: his next crossing
    // is scored as his first, as the rescore scores it (here no start under the red flag).
    {"ARacerWithEveryCrossingDeletedStartsAgain",
     "opt CountRestart 1\nflag green\nx 1 11 10\nx 2 12 11\ndelcross 1\nflag red\nx 3 11 70\ndump log\n",
     {{"C2", "tx", "11"}, {"C2", "counted", "0"}, {"C2", "lap", "1"}}},
    {"ARacerWithEveryCrossingDeletedStartsAgainAfterARescoreToo",
     "opt CountRestart 1\nflag green\nx 1 11 10\nx 2 12 11\ndelcross 1\nflag red\nx 3 11 70\nrescore\n"
     "dump log\n",
     {{"C2", "tx", "11"}, {"C2", "counted", "0"}, {"C2", "lap", "1"}}},
    // What the finish deleted is derived again wherever the finish goes: after the caution's
    // re-tag takes the finishing crossing from the racer, and after START takes the flag out,
    // his later crossing is no longer deleted.
    {"TheFinishesDeletionGoesWithTheFinishAfterACautionRetag",
     "opt AutoCaution 1\nflag green\nflag finish\nx 1 327 10\nx 2 327 70\nflag caution\nflag green\n"
     "dump log\n",
     {{"C0", "tx", "327"}, {"C1", "tx", "327"}, {"C1", "flags", "C"}, {"C2", "count", "0"}}},
    // The operator deletes a racer's finishing crossing: his next one finishes him, and is no
    // longer the deleted crossing of a finished racer.
    {"TheFinishesDeletionFollowsWhereTheRacerNowFinishes",
     "flag green\nx 1 11 10\nx 2 11 70\nflag finish\nx 3 11 130\nx 4 11 190\ndelcross 4\ndump log\n"
     "dump standings\n",
     {{"C3", "flags", "D"}, {"C4", "flags", "-"}, {"C4", "counted", "1"}, {"P1", "fin", "1"}}},
    // CONTINUE takes the finish flag out and the race goes on: the laps the finish deleted count.
    {"TheFinishesDeletionGoesWithTheFinishAtContinue",
     "flag green\nx 1 11 10\nx 2 11 70\nflag finish\nx 3 11 130\nx 4 11 190\nflag stopped\n"
     "flag continue\ndump log\ndump standings\n",
     {{"C3", "ticks", "12451840"}, {"C3", "flags", "-"}, {"C3", "counted", "1"}, {"P1", "laps", "4"},
      {"P1", "fin", "0"}}},
};

// The value of the field on the last line of the key, or the number of such lines.
std::string ValueOf(const std::vector<std::string> &lines, const Expected &expected)
{
    const std::string key = std::string(expected.line) + " ";
    const std::string field = std::string(" ") + expected.field + "=";
    int count = 0;
    std::string value = "(no " + std::string(expected.line) + " line)";
    for (const std::string &line : lines) {
        if (line.rfind(key, 0) != 0)
            continue;
        ++count;
        const std::size_t at = line.find(field);
        if (at == std::string::npos) {
            value = "(no field)";
            continue;
        }
        const std::size_t from = at + field.size();
        value = line.substr(from, line.find(' ', from) - from);
    }
    return std::string(expected.field) == "count" ? std::to_string(count) : value;
}

class LapCounting : public ::testing::TestWithParam<LapRule>
{
};

TEST_P(LapCounting, TheRuleGivesTheValue)
{
    TempDir dir;
    const std::vector<std::string> lines = RunShellScript(TAVRICK_SH, dir, GetParam().race);
    for (const std::string &line : lines)
        EXPECT_NE(line.rfind("ERROR", 0), 0u) << line;
    for (const Expected &expected : GetParam().expected)
        EXPECT_EQ(ValueOf(lines, expected), expected.value)
            << expected.line << " " << expected.field;
}

INSTANTIATE_TEST_SUITE_P(Races, LapCounting, ::testing::ValuesIn(kRules),
                         [](const ::testing::TestParamInfo<LapRule> &info) {
                             return info.param.name;
                         });

} // namespace
