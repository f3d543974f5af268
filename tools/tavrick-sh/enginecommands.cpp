/*
 * These shell commands feed the race engine, change its options and print what it holds. Typed
 * seconds become whole ticks on the way in and seconds again in most dumps, while the log keeps
 * raw ticks. Assign, SetClass and Dump lock the race themselves, and the Dump... printers count on
 * their caller holding that lock. A handed-off crossing goes to the engine first, then the logged
 * counter is raised, and last the session follows it. Settings are looked up in the option table
 * first and go straight to the store just when the table has no such key.
 */
#include "tools/tavrick-sh/enginecommands.h"

#include "core/placegridcells.h"
#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/settingsstore.h"
#include "tools/tavrick-sh/shell.h"
#include "options/optiontable.h"
#include "session/session.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

namespace {

// The cast comes before the division, so that parts of a second survive whatever type
// g_TicksPerSecond has.
double TicksToSeconds(std::int64_t ticks)
{
    return static_cast<double>(ticks) / g_TicksPerSecond;
}

std::string Number(long long value)
{
    return std::to_string(value);
}

// An option of the table is set as the operator's change sets it (range, store, mirror, and
// the rescore of an option that changes how laps count); any other value is only written to
// the store.
void SetThroughTable(const OptionHandle &option, const std::string &text, Session &session)
{
    std::string error;
    // A refused value is reported with the option's own message, and the session is not told, so
    // it follows only an option that has taken its value.
    if (!option.SetFromText(text, &error))
        return Shell::Error(error);
    session.FollowOption(option);
}

void SetText(Shell &shell, Session &session, const ShellArgs &args)
{
    // Four words are the least, so an empty text cannot be set here. The text is the rest of the
    // line and may hold blanks: "set A B one two" sets "one two".
    if (args.Count() < 4)
        return shell.UsageError();
    // Asked before the store is written, so that a key the table knows does not slip past its
    // range check and the session's follow-up.
    if (const OptionHandle *option = FindOption(args[1], args[2]))
        return SetThroughTable(*option, args.Rest(3), session);
    if (WriteSettingString(kSettingsRoot, args[1], args[2], args.Rest(3)) != 0)
        Shell::Error("cannot write the settings store");
}

void SetNumber(Shell &shell, Session &session, const ShellArgs &args)
{
    const auto number = args.Count() == 4 ? Shell::ParseInteger(args[3]) : std::nullopt;
    if (!number)
        return shell.UsageError();
    // The number parsed above only proves that the word is an integer. The option gets the word as
    // typed and applies its own range to it.
    if (const OptionHandle *option = FindOption(args[1], args[2]))
        return SetThroughTable(*option, args[3], session);
    // The store takes an unsigned 32-bit value, so -1 is written as 4294967295.
    if (WriteSettingDword(kSettingsRoot, args[1], args[2], static_cast<std::uint32_t>(*number)) != 0)
        Shell::Error("cannot write the settings store");
}

void SetOptionCommand(Shell &shell, Session &session, const ShellArgs &args)
{
    if (args.Count() < 3)
        return shell.UsageError();
    // Found by key alone, without a section. There is therefore nothing to fall back on in the
    // store, and an unknown key is an error here, unlike in SetText and SetNumber.
    const OptionHandle *option = FindOption(args[1]);
    if (!option)
        return Shell::Error("unknown option " + args[1]);
    // A number takes exactly one word. A text option takes the rest of the line, so further words
    // belong to its value.
    if (IsNumberOption(option->Row()) && args.Count() != 3)
        return shell.UsageError();
    SetThroughTable(*option, args.Rest(2), session);
}

void Assign(Shell &shell, Session &session, const ShellArgs &args)
{
    // The words are told apart by position, so "-" stands for a field that is to be empty.
    const auto text = [&](std::size_t i) { return args[i] == "-" ? std::string() : args[i]; };
    const auto tx = args.Count() >= 7 ? Shell::ParseInteger(args[1]) : std::nullopt;
    // Empty means too few words or an unreadable number, which is a usage error. A "-" gives 0
    // instead, so that having no backup is a valid answer.
    std::optional<long long> backup;
    if (args.Count() >= 7)
        backup = args[6] == "-" ? 0 : Shell::ParseInteger(args[6]);
    // Seven words leave the qualifying time at 0. More than eight also give 0 at this point and
    // are turned away by the count in the check below.
    const auto qualify = args.Count() == 8 ? Shell::ParseSeconds(args[7]) : std::optional<double>(0.0);
    if (!tx || !backup || !qualify || args.Count() > 8)
        return shell.UsageError();

    TxAssignment assignment;
    assignment.m_txId = static_cast<std::int32_t>(*tx);
    assignment.m_carNo = text(2);
    assignment.m_lastName = text(3);
    assignment.m_firstName = text(4);
    assignment.m_misc = text(5);
    assignment.m_backupTxId = static_cast<std::int32_t>(*backup);
    // Rounded to the nearest tick, since a decimal such as 12.3 has no exact double and cutting
    // off could lose a tick.
    assignment.m_qualifyTime = std::llround(*qualify * g_TicksPerSecond);

    // As the Assign page edits its list while a session may be timed: the working list takes
    // the change at once and the racers their names; while timed the crossings are scored
    // again under it, so that a racer seen under his backup transponder joins his racer.
    CRaceData &race = session.Race();
    // Held over both lists and the scoring that follows, so that no other holder of the mutex
    // meets the new assignment together with the old names or laps.
    std::lock_guard lock(race.Mutex());
    // The transponder is the key. A known one keeps its position but its entry is replaced whole,
    // so a field given as "-" clears what was there before; an unknown one is appended.
    const auto replaceOrAdd = [&assignment](auto &list) {
        for (TxAssignment &entry : list) {
            if (entry.m_txId == assignment.m_txId) {
                entry = assignment;
                return;
            }
        }
        list.push_back(assignment);
    };
    // The saved list and the working list get the same entry, so that the two agree about this
    // transponder.
    replaceOrAdd(race.m_savedAssignments);
    replaceOrAdd(race.m_assignments);
    if (race.m_bTiming)
        race.Rescore(true);
    else
        race.RefreshRacerNames();
}

void SetClass(Shell &shell, Session &session, const ShellArgs &args)
{
    CRaceData &race = session.Race();
    // Both copies of the class are written under one lock, so they cannot be seen differing
    // halfway through.
    std::lock_guard lock(race.Mutex());
    race.m_strClass = args.Rest(1);
    race.m_strSavedClass = race.m_strClass;
}

// A crossing as the decoder link hands it off.
void HandOff(Shell &shell, Session &session, const ShellArgs &args)
{
    const auto seq = args.Count() >= 4 ? Shell::ParseInteger(args[1]) : std::nullopt;
    const auto tx = args.Count() >= 4 ? Shell::ParseInteger(args[2]) : std::nullopt;
    const auto seconds = args.Count() >= 4 ? Shell::ParseSeconds(args[3]) : std::nullopt;
    // The last three words default to 100, 100 and 1 when left out. A word that is given but
    // unreadable leaves its value empty and so ends in the usage error, not in the default. "x 7
    // 1234 12.5" is a complete line.
    const auto power = args.Count() > 4 ? Shell::ParseInteger(args[4]) : 100;
    const auto hits = args.Count() > 5 ? Shell::ParseInteger(args[5]) : 100;
    const auto loop = args.Count() > 6 ? Shell::ParseInteger(args[6]) : 1;
    if (!seq || !tx || !seconds || !power || !hits || !loop || args.Count() > 7)
        return shell.UsageError();

    CrossingRecord crossing;
    crossing.m_seq = static_cast<std::uint32_t>(*seq);
    crossing.m_txId = static_cast<std::int32_t>(*tx);
    crossing.m_time = std::llround(*seconds * g_TicksPerSecond);
    crossing.m_power = static_cast<std::uint8_t>(*power);
    // A typed 0 is recorded as 255, so it does not reach the engine as a count of zero.
    crossing.m_hits = *hits == 0 ? 255 : static_cast<std::int32_t>(*hits);
    crossing.m_loop = static_cast<std::int32_t>(*loop);
    session.Engine().TakeCrossing(crossing);
    // The decoder's counter reaches what it numbered, as a link's hand-off makes it.
    CRaceData &race = session.Race();
    // The larger of the two is kept, so a crossing typed out of order does not set the counter
    // back: at 12, sequence 7 leaves 12 and sequence 15 makes it 15.
    race.m_loggedSeq = std::max(race.m_loggedSeq.load(), crossing.m_seq);
    // What follows new crossings, as after a decoder announces them.
    session.FollowNewCrossings();
}

void SetClock(Shell &shell, CRaceData &race, const ShellArgs &args, bool start)
{
    const auto seconds = args.Count() == 2 ? Shell::ParseSeconds(args[1]) : std::nullopt;
    if (!seconds)
        return shell.UsageError();
    // A start time is written to both of its members, which must agree; the elapsed time has one.
    if (start) {
        race.m_startTimeDec = *seconds;
        race.m_startTime = *seconds;
    } else {
        race.m_elapsed = *seconds;
    }
}

// The caller must hold the race's mutex. The place is the position in m_racers counted from 1, not
// a value stored with the racer, so it is right only as long as that list is in running order.
void DumpStandings(const CRaceData &race)
{
    int place = 0;
    for (const RacerRecord &racer : race.m_racers) {
        Shell::Print("P" + Number(++place),
                     {{"tx", Number(racer.m_txId)},
                      {"laps", Number(racer.m_laps)},
                      {"counted", Number(racer.m_countedLaps)},
                      {"best", Shell::Seconds(TicksToSeconds(racer.m_bestLap))},
                      {"second", Shell::Seconds(TicksToSeconds(racer.m_secondBestLap))},
                      {"slowest", Shell::Seconds(TicksToSeconds(racer.m_slowestLap))},
                      {"total", Shell::Seconds(TicksToSeconds(racer.m_totalTime))},
                      {"fin", Number(racer.m_bFinished)}});
    }
}

// The number after "C" is the index in m_crossings, counted from 0. The time is left in ticks, so
// that it can be compared exactly, without the rounding of printed seconds. The caller holds the
// mutex.
void DumpLog(const CRaceData &race)
{
    for (std::size_t i = 0; i < race.m_crossings.size(); ++i) {
        const CrossingRecord &entry = race.m_crossings[i];
        Shell::Print("C" + Number(static_cast<long long>(i)),
                     {{"tx", Number(entry.m_txId)},
                      {"ticks", Number(entry.m_time)},
                      {"lap", Number(entry.m_lap)},
                      {"counted", Number(entry.m_bCounted)},
                      {"flags", DescribeCrossingFlags(entry)}});
    }
}

// An entry without a transponder is skipped but keeps its number. Transponders 5, 0 and 7
// therefore print L1 and L3, and the numbers go on matching the positions in the list.
void DumpLeaders(const CRaceData &race)
{
    for (std::size_t i = 0; i < race.m_lapLeaders.size(); ++i) {
        const CrossingRecord &leader = race.m_lapLeaders[i];
        if (leader.m_txId != 0)
            Shell::Print("L" + Number(static_cast<long long>(i + 1)),
                         {{"tx", Number(leader.m_txId)},
                          {"t", Shell::Seconds(TicksToSeconds(leader.m_time))}});
    }
}

// The rows of the place grid with the texts its cells show, in the view of the session's mode.
void DumpPlaceGrid(const CRaceData &race)
{
    // Both tables are indexed by grid column, so their order must follow the columns of
    // RaceViewCell and QualifyViewCell. A column added without a key here would leave a null
    // pointer in the table.
    static const char *const kRaceKeys[kPlaceGridColumnCount] = {
        "place", "car", "name", "tx", "laps", "lag", "scored", "total", "adjust"};
    static const char *const kQualifyKeys[kQualifyGridColumnCount] = {
        "place", "car", "name", "tx", "laps", "fastlap", "fasttime", "lasttime"};
    const bool qualifying = race.m_bQualify != 0;
    // The two views are counted from different lists: qualifying from m_sortedRacers, a race from
    // m_racers.
    const std::size_t rows = qualifying ? race.m_sortedRacers.GetSize() : race.m_racers.GetCount();
    // Rows are handed to the cell functions counted from 1, hence the inclusive upper bound.
    for (std::size_t row = 1; row <= rows; ++row) {
        const int r = static_cast<int>(row);
        std::vector<ShellField> fields;
        for (int col = 0; col < (qualifying ? kQualifyGridColumnCount : kPlaceGridColumnCount); ++col) {
            const PlaceGridCell cell = qualifying ? QualifyViewCell(race, r, col) : RaceViewCell(race, r, col);
            fields.push_back({qualifying ? kQualifyKeys[col] : kRaceKeys[col], Shell::Value(cell.text)});
            // Only the race view reports the image of its first cell. The mark goes in right after
            // the place, so it is the second field of the line.
            if (!qualifying && col == 0)
                fields.push_back({"mark", cell.image == kFinishedImage            ? "finished"
                                          : cell.image == kCountedSinceLeaderImage ? "lap"
                                                                                   : "-"});
        }
        // The first field is the text of column 0; a row where it comes out empty is not printed,
        // and its number is simply missing from the output.
        if (!fields.front().second.empty())
            Shell::Print("G" + Number(r), fields);
    }
}

void Dump(Shell &shell, Session &session, const ShellArgs &args)
{
    static const std::pair<const char *, void (*)(const CRaceData &)> kDumps[] = {
        {"standings", DumpStandings}, {"log", DumpLog}, {"leaders", DumpLeaders}, {"place", DumpPlaceGrid}};
    for (const auto &[name, dump] : kDumps) {
        if (args.Count() == 2 && args[1] == name) {
            const CRaceData &race = session.Race();
            // One lock spans the whole dump, so its lines describe a single state of the race. The
            // printers take no lock of their own.
            std::lock_guard lock(race.Mutex());
            dump(race);
            // Printed after each kind of dump, so a reader can tell where it ends even when the
            // list was empty.
            Shell::Print("END");
            return;
        }
    }
    shell.UsageError();
}

} // namespace

void RegisterEngineCommands(Shell &shell, Session &session)
{
    const auto bind = [&shell, &session](void (*command)(Shell &, Session &, const ShellArgs &)) {
        return [&shell, &session, command](const ShellArgs &args) { command(shell, session, args); };
    };
    shell.AddCommand("assign", "assign TX CAR LAST FIRST MISC BACKUP [QUALIFYSECONDS]", bind(Assign));
    shell.AddCommand("class", "class TEXT", bind(SetClass));
    shell.AddCommand("x", "x SEQ TX SECONDS [POWER HITS LOOP]", bind(HandOff));
    CRaceData &race = session.Race();
    // This command and "starttime" share SetClock and differ in the last argument. They need the
    // race alone, so they skip `bind` and capture it by reference.
    shell.AddCommand("elapsed", "elapsed S",
                     [&shell, &race](const ShellArgs &args) { SetClock(shell, race, args, false); });
    shell.AddCommand("starttime", "starttime S",
                     [&shell, &race](const ShellArgs &args) { SetClock(shell, race, args, true); });
    shell.AddCommand("dump", "dump standings|log|leaders|place", bind(Dump));
}

void PrintPublishedCrossing(const CRaceEngine &engine)
{
    // Loaded once into a local, so that the three fields printed come from the same crossing even
    // if the engine publishes another meanwhile.
    const CrossingRecord crossing = engine.m_lastCrossing.Load();
    Shell::Print("PUBLISH", {{"tx", Number(crossing.m_txId)},
                             {"lap", Number(crossing.m_lap)},
                             {"counted", Number(crossing.m_bCounted)}});
}

void RegisterOptionCommands(Shell &shell, Session &session)
{
    const auto bind = [&shell, &session](void (*command)(Shell &, Session &, const ShellArgs &)) {
        return [&shell, &session, command](const ShellArgs &args) { command(shell, session, args); };
    };
    shell.AddCommand("set", "set SECTION KEY TEXT", bind(SetText));
    shell.AddCommand("setnum", "setnum SECTION KEY N", bind(SetNumber));
    shell.AddCommand("opt", "opt KEY VALUE", bind(SetOptionCommand));
}
