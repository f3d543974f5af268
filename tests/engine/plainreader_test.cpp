// What only this program reads in its results and recovery files (the crossings kept aside in
// the backup window, the transponder each crossing was read by, the freeze under yellow, the
// finish's deletions, the flag keys) stands where a reader that knows only the rows the layout
// has always had passes it by: such a reader, written here to that layout, finds the session's
// crossings in its log order and its racers, and no racer, note or crossing more.

#include "engine/texthelpers.h"
#include "tests/engine/resultsfixture.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// What the reader of the plain layout gets from a file.
struct PlainSession
{
    std::set<std::int32_t> racers;
    std::vector<std::pair<std::int32_t, std::int64_t>> crossings;
    std::map<std::int32_t, std::string> notes;
};

// The text before the next comma, the line keeping what follows it.
std::string TakeField(std::string &line)
{
    const std::size_t comma = line.find(',');
    std::string field = line.substr(0, comma);
    line = comma == std::string::npos ? "" : line.substr(comma + 1);
    return field;
}

std::int64_t Number(const std::string &field)
{
    return std::strtoll(field.c_str(), nullptr, 10);
}

bool IsSection(const std::string &line, const char *name)
{
    return line == name || line.substr(0, line.find(',')) == name;
}

PlainSession ReadPlain(const std::string &bytes)
{
    std::vector<std::string> lines;
    std::istringstream text(bytes);
    for (std::string line; std::getline(text, line);) {
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        lines.push_back(line);
    }
    PlainSession session;
    std::size_t at = 0;
    for (const char *key : {"DECODER_TYPE", "SEQ_NUM", "Class", "Date", "Time", "Elapsed", "StartTime",
                            "StartTimeDec", "FinishTime"})
        if (at < lines.size() && IsSection(lines[at], key))
            ++at;
    // The standings header is passed over; then the rows of the standings and of the official
    // results, each naming its racer.
    for (++at; at < lines.size() && !IsSection(lines[at], "Crossing Records"); ++at) {
        if (IsSection(lines[at], "Official Results")) {
            ++at;
            continue;
        }
        std::string row = lines[at];
        TakeField(row);
        TakeField(row);
        session.racers.insert(static_cast<std::int32_t>(Number(TakeField(row))));
    }
    // The section line and the crossing header, then the rows until an empty one or one with
    // "Notes"; one whose transponder is no number ends them.
    for (at += 2; at < lines.size() && !lines[at].empty() && lines[at].find("Notes") == std::string::npos; ++at) {
        std::string row = lines[at];
        const std::string tx = TakeField(row);
        if (!IsNumericText(tx))
            break;
        const auto txId = static_cast<std::int32_t>(Number(tx));
        const std::int64_t time = Number(TakeField(row));
        // A finish marker goes at the end; another crossing before the first later one that is
        // no finish marker, unless one of its time comes first.
        auto place = session.crossings.begin();
        while (txId != kFinishMarkerTx && place != session.crossings.end() && place->second != time &&
               !(place->second > time && place->first != kFinishMarkerTx))
            ++place;
        if (txId == kFinishMarkerTx)
            place = session.crossings.end();
        if (place == session.crossings.end() || place->second != time)
            session.crossings.insert(place, {txId, time});
    }
    // One line passed over, then the notes rows to the end of the file.
    for (at += 2; at < lines.size(); ++at) {
        std::string row = lines[at];
        TakeField(row);
        const auto tx = static_cast<std::int32_t>(Number(TakeField(row)));
        if (row.empty())
            continue;
        session.racers.insert(tx);
        session.notes[tx] += row;
    }
    return session;
}

class PlainReader : public ResultsFixture
{
protected:
    // Racer 11 has a backup whose read counts for him and one of his own reads kept aside after
    // it; both racers are frozen racing to the yellow; 11's crossing after his finish is deleted
    // by it; 12 has a note.
    void TimeTheSession()
    {
        race.m_raceToYellow = 1;
        race.m_backupIntervalSec = 3;
        Assign(11, 21, "11", "F", "L");
        Assign(12, 0, "12", "G", "M");
        race.SetFlagState(FlagState::Green);
        Cross(11, 10);
        Cross(12, 11);
        Cross(21, 70);
        Cross(11, 70.5);
        Cross(12, 71);
        race.SetFlagState(FlagState::CautionScore);
        Cross(11, 130);
        Cross(12, 131);
        race.SetFlagState(FlagState::Green);
        Cross(11, 190);
        Cross(12, 191);
        ASSERT_TRUE(race.PutFinishMarker());
        Cross(11, 250);
        Cross(11, 310);
        std::lock_guard lock(race.Mutex());
        race.m_racers.At(race.m_racers.FindPosition(12)).m_notes = "a\r\nb";
    }

    void ExpectPlainReadOf(const std::string &bytes)
    {
        SCOPED_TRACE(bytes);
        // The file holds every kind of what only this program reads.
        for (const char *kept : {"\nSet Aside ", "\nKey ", ",21,0,0\r", ",1,0\r", ",0,1\r"})
            EXPECT_NE(bytes.find(kept), std::string::npos) << kept;
        const PlainSession plain = ReadPlain(bytes);
        std::lock_guard lock(race.Mutex());
        std::vector<std::pair<std::int32_t, std::int64_t>> logged;
        for (const CrossingRecord &entry : race.m_crossings)
            logged.emplace_back(entry.m_txId, entry.m_time);
        EXPECT_EQ(plain.crossings, logged);
        EXPECT_EQ(plain.racers, (std::set<std::int32_t>{11, 12}));
        EXPECT_EQ(plain.notes, (std::map<std::int32_t, std::string>{{12, "a,b"}}));
    }
};

TEST_F(PlainReader, FindsTheSessionInTheResultsFileAndNothingMore)
{
    ASSERT_NO_FATAL_FAILURE(TimeTheSession());
    ASSERT_TRUE(files.WriteResultsFile(dir.File("race.csv")));
    ExpectPlainReadOf(ReadFileBytes(dir.File("race.csv")));
}

TEST_F(PlainReader, FindsTheSessionInTheRecoveryFileAndNothingMore)
{
    ASSERT_NO_FATAL_FAILURE(TimeTheSession());
    ASSERT_EQ(files.WriteRecoveryFileTo(dir.File("recovery.csv"), 0), 0);
    ExpectPlainReadOf(ReadFileBytes(dir.File("recovery.csv")));
}

} // namespace
