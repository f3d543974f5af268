/*
 * Each handler turns the words of a shell line into grid rows, runs one edit through the session's
 * commands and prints what the race holds afterwards. The words are parsed in full before the
 * session is touched, so a malformed line ends in the usage error with nothing edited. OnRows and
 * OnRow build the handlers of edits that need only rows from a member pointer, while edits with
 * further words have functions of their own. The registered handlers keep references to the shell
 * and the session, so both must outlive the commands.
 */
#include "tools/tavrick-sh/crossingeditcommands.h"

#include "core/crossingedits.h"
#include "core/sessioncommands.h"
#include "engine/racedata.h"
#include "session/session.h"
#include "tools/tavrick-sh/shell.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace {

std::string Number(long long value)
{
    return std::to_string(value);
}

// What an edit left: the log's length, whether the session is in its finish, and the leader.
void PrintEdited(const CRaceData &race)
{
    // Held until the line is printed, so that its three values belong to one state of the race.
    // The edit has returned by then, and the handlers here call this without holding the mutex
    // themselves.
    std::lock_guard lock(race.Mutex());
    // With no racers the leader is given as 0, since there is no element 0 to read.
    const std::int32_t leader = race.m_racers.GetCount() > 0 ? race.m_racers[0].m_txId : 0;
    Shell::Print("EDITED", {{"crossings", Number(static_cast<long long>(race.m_crossings.size()))},
                            {"finish", Number(race.m_bFinish.load())},
                            {"leader", Number(leader)}});
}

// A grid row, or FIRST [LAST] of a selection (LAST is FIRST when left out), from word `from`.
std::optional<int> RowAt(const ShellArgs &args, std::size_t index)
{
    const auto row = index < args.Count() ? Shell::ParseInteger(args[index]) : std::nullopt;
    // The upper bound is the largest int, so the cast below cannot change the value: 2147483647
    // passes and 2147483648 is refused. -1 is let through to the session's commands, and anything
    // lower is refused.
    if (!row || *row < -1 || *row > 0x7fffffff)
        return std::nullopt;
    return static_cast<int>(*row);
}

std::optional<std::pair<int, int>> RowsFrom(const ShellArgs &args, std::size_t from)
{
    // Exactly one or two words may follow. With `from` at 1, "delcross 4" gives {4, 4} and
    // "delcross 4 7" gives {4, 7}, while a third row word is a usage error rather than being
    // ignored.
    if (args.Count() != from + 1 && args.Count() != from + 2)
        return std::nullopt;
    const std::optional<int> first = RowAt(args, from);
    const std::optional<int> last = args.Count() == from + 2 ? RowAt(args, from + 1) : first;
    if (!first || !last)
        return std::nullopt;
    return std::pair{*first, *last};
}

void Tag(Shell &shell, Session &session, const ShellArgs &args)
{
    static const std::pair<const char *, CrossingTag> kTags[] = {
        {"prestart", CrossingTag::PreStart}, {"green", CrossingTag::Green},
        {"caution", CrossingTag::Caution},   {"cautionscore", CrossingTag::CautionScore},
        {"red", CrossingTag::RedFlag},
    };
    // The rows start at word 2 because word 1 is the tag's name. A value here also proves that
    // word 1 exists, so the test of `rows` must stay in front of the comparison with args[1].
    // Unreadable rows and an unknown tag both run through the loop to the usage error.
    const auto rows = RowsFrom(args, 2);
    for (const auto &[name, tag] : kTags) {
        if (rows && args[1] == name) {
            session.Commands().TagCrossings(tag, rows->first, rows->second);
            return PrintEdited(session.Race());
        }
    }
    shell.UsageError();
}

// A command on a selection of rows.
template <void (SessionCommands::*Edit)(int, int)>
Shell::Command OnRows(Shell &shell, Session &session)
{
    // The edit is a template argument, so the closure carries just the two references and one body
    // serves each command of this shape.
    return [&shell, &session](const ShellArgs &args) {
        const auto rows = RowsFrom(args, 1);
        if (!rows)
            return shell.UsageError();
        (session.Commands().*Edit)(rows->first, rows->second);
        PrintEdited(session.Race());
    };
}

// A command on one row.
template <void (SessionCommands::*Edit)(int)>
Shell::Command OnRow(Shell &shell, Session &session)
{
    return [&shell, &session](const ShellArgs &args) {
        const std::optional<int> row = args.Count() == 2 ? RowAt(args, 1) : std::nullopt;
        if (!row)
            return shell.UsageError();
        (session.Commands().*Edit)(*row);
        PrintEdited(session.Race());
    };
}

void Manual(Shell &shell, Session &session, const ShellArgs &args)
{
    const std::optional<int> row = args.Count() == 3 ? RowAt(args, 1) : std::nullopt;
    const auto tx = args.Count() == 3 ? Shell::ParseInteger(args[2]) : std::nullopt;
    if (!row || !tx)
        return shell.UsageError();
    // A refused insertion is reported, and the EDITED line still follows, so the output shows the
    // race's state in both cases.
    if (!session.Commands().InsertManualCrossing(*row, static_cast<std::int32_t>(*tx)))
        Shell::Error("no crossing inserted at row " + args[1]);
    PrintEdited(session.Race());
}

void MoveFinish(Shell &shell, Session &session, const ShellArgs &args)
{
    const std::optional<int> from = args.Count() == 3 ? RowAt(args, 1) : std::nullopt;
    const std::optional<int> to = args.Count() == 3 ? RowAt(args, 2) : std::nullopt;
    if (!from || !to)
        return shell.UsageError();
    session.Commands().MoveFinishFlag(*from, *to);
    PrintEdited(session.Race());
}

// Notes on a place-grid row: what the Adjust Laps dialog shows, then, with ADJUST, what its OK
// stores (the note is the rest of the line; without one the note is emptied, as an emptied
// edit stores it).
void Notes(Shell &shell, Session &session, const ShellArgs &args)
{
    const std::optional<int> row = args.Count() >= 2 ? RowAt(args, 1) : std::nullopt;
    const auto adjust = args.Count() >= 3 ? Shell::ParseInteger(args[2]) : std::nullopt;
    // ADJUST may be left out but not be unreadable. Both leave `adjust` empty, so the word count
    // has to tell them apart.
    if (!row || (args.Count() >= 3 && !adjust))
        return shell.UsageError();
    CRaceData &race = session.Race();
    const std::optional<RacerNotes> racer = RacerNotesAt(race, *row);
    if (!racer) {
        // The running order is sent on this way out as well as at the end; just the usage error
        // above leaves without it.
        session.Commands().SendRunningOrder();
        return Shell::Error("no racer at row " + args[1]);
    }
    // The limits follow from the racer's laps, the adjustment already stored and whether the first
    // crossing counts. They are printed first and then bound what ADJUST may store.
    const LapAdjustRange range = AdjustRangeOf(racer->laps, racer->adjust, race.m_bCountFirstCross != 0);
    Shell::Print("NOTES", {{"tx", Number(racer->txId)},
                           {"car", Shell::Value(racer->carText)},
                           {"laps", Number(racer->laps)},
                           {"shown", Number(range.shownLaps)},
                           {"adjust", Number(racer->adjust)},
                           {"low", Number(range.low)},
                           {"high", Number(range.high)},
                           {"note", Shell::Value(racer->note)}});
    // The clamp works on the long long before it is narrowed, so a huge number ends at a limit
    // instead of wrapping. With low -3 and high 5, a typed 9 is stored as 5 and -10 as -3.
    if (args.Count() >= 3) {
        // Kept within the spin's range, as the dialog keeps what is typed.
        const int value = static_cast<int>(std::clamp<long long>(adjust.value_or(0), range.low, range.high));
        session.Commands().StoreRacerNotes(racer->txId, value, args.Count() > 3 ? args.Rest(3) : std::string());
        // Taken only after the notes are stored and released at the end of this block, so neither
        // that call nor the sending of the running order below runs under this lock.
        std::lock_guard lock(race.Mutex());
        // Looked up again by transponder, because a changed lap count can move the racer away from
        // the row that was typed. IndexOf counts from 0, so index 0 is printed as place 1. If he
        // is no longer found, there is no ADJUSTED line.
        const POSITION position = race.m_racers.FindPosition(racer->txId);
        if (position)
            Shell::Print("ADJUSTED", {{"tx", Number(racer->txId)},
                                      {"laps", Number(race.m_racers.At(position).m_laps)},
                                      {"place", Number(race.m_racers.IndexOf(position) + 1)}});
    }
    session.Commands().SendRunningOrder();
}

} // namespace

void RegisterCrossingEditCommands(Shell &shell, Session &session)
{
    // Gives the three-argument functions the one-argument shape the shell calls. The function
    // pointer is copied because it is a parameter that ends with this call, while the references
    // lead to the caller's shell and session.
    const auto bind = [&shell, &session](void (*command)(Shell &, Session &, const ShellArgs &)) {
        return [&shell, &session, command](const ShellArgs &args) { command(shell, session, args); };
    };
    shell.AddCommand("tag", "tag prestart|green|caution|cautionscore|red FIRST [LAST]", bind(Tag));
    shell.AddCommand("forcecount", "forcecount FIRST [LAST]", OnRows<&SessionCommands::ForceCount>(shell, session));
    shell.AddCommand("manual", "manual ROW TX", bind(Manual));
    shell.AddCommand("delcross", "delcross FIRST [LAST]",
                     OnRows<&SessionCommands::DeleteCrossings>(shell, session));
    shell.AddCommand("inslap", "inslap ROW", OnRow<&SessionCommands::InsertLap>(shell, session));
    shell.AddCommand("dellap", "dellap FIRST [LAST]", OnRows<&SessionCommands::DeleteLaps>(shell, session));
    shell.AddCommand("insfinish", "insfinish ROW", OnRow<&SessionCommands::InsertFinishFlag>(shell, session));
    shell.AddCommand("movefinish", "movefinish FROM TO", bind(MoveFinish));
    shell.AddCommand("delfinish", "delfinish FIRST [LAST]",
                     OnRows<&SessionCommands::DeleteFinishFlag>(shell, session));
    shell.AddCommand("notes", "notes ROW [ADJUST [NOTE]]", bind(Notes));
}
