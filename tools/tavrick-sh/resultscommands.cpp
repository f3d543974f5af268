/*
 * Edits, rescores, saves and loads the session from shell commands. The edits change the crossing
 * log or a racer's laps through shared functions, and the log edits are followed by a rescore so
 * the standings match the log. The handlers check their arguments first, report a usage error or
 * an error line, and print a result line on success. Race data read directly here is read under
 * the race's mutex.
 */
#include "tools/tavrick-sh/resultscommands.h"

#include "core/crossingedits.h"
#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/resultsfiles.h"
#include "platform/fileerrors.h"
#include "session/session.h"
#include "tools/tavrick-sh/shell.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

namespace {

// Takes the race's mutex itself, so callers let go of it first.
void PrintSession(const CRaceData &race)
{
    std::lock_guard lock(race.Mutex());
    Shell::Print("SESSION", {{"racers", std::to_string(static_cast<long long>(race.m_racers.GetCount()))},
                             {"crossings", std::to_string(static_cast<long long>(race.m_crossings.size()))},
                             {"official", std::to_string(static_cast<long long>(race.m_officialList.GetCount()))}});
}

void Rescore(Shell &shell, Session &session, const ShellArgs &args)
{
    if (args.Count() != 1)
        return shell.UsageError();
    session.Race().Rescore(false);
    PrintSession(session.Race());
}

// Insert Lap, Delete Crossing and Adjust Laps as the Timing page makes them.
void InsertMarker(Shell &shell, Session &session, const ShellArgs &args)
{
    const auto seconds = args.Count() == 2 ? Shell::ParseSeconds(args[1]) : std::nullopt;
    if (!seconds)
        return shell.UsageError();
    CRaceData &race = session.Race();
    // Seconds become ticks rounded to the nearest whole one: at 1000 ticks per second, 2.5 would
    // give 2500.
    const auto index = InsertCounterMarker(race, std::llround(*seconds * g_TicksPerSecond));
    // An empty result means there was no log to insert into, so nothing is rescored.
    if (!index)
        return Shell::Error("the crossing log is empty");
    race.Rescore(false);
    Shell::Print("MARKER", {{"index", std::to_string(static_cast<long long>(*index))}});
}

void Delete(Shell &shell, Session &session, const ShellArgs &args)
{
    const auto index = args.Count() == 2 ? Shell::ParseInteger(args[1]) : std::nullopt;
    if (!index)
        return shell.UsageError();
    CRaceData &race = session.Race();
    // Negative numbers are caught before the cast, which would turn -1 into a huge index.
    const DeleteResult result =
        *index < 0 ? DeleteResult::NoSuchEntry : DeleteCrossing(race, static_cast<std::size_t>(*index));
    if (result == DeleteResult::NoSuchEntry)
        return Shell::Error("no crossing " + args[1]);
    // Markers are refused before the rescore, so the standings stay as they were.
    if (result == DeleteResult::IsMarker)
        return Shell::Error("entry " + args[1] + " is a marker");
    race.Rescore(false);
    // The comparison prints as 1 when the result is Removed and as 0 for the outcomes not refused
    // above.
    Shell::Print("DELETED", {{"index", args[1]},
                             {"removed", std::to_string(result == DeleteResult::Removed)}});
}

void AdjustLaps(Shell &shell, Session &session, const ShellArgs &args)
{
    const auto tx = args.Count() == 3 ? Shell::ParseInteger(args[1]) : std::nullopt;
    const auto adjust = args.Count() == 3 ? Shell::ParseInteger(args[2]) : std::nullopt;
    if (!tx || !adjust)
        return shell.UsageError();
    CRaceData &race = session.Race();
    const auto txId = static_cast<std::int32_t>(*tx);
    // False means that no racer has this transponder, so the lookup below runs only for one that
    // was found.
    if (!AdjustRacerLaps(race, session.Engine(), txId, static_cast<std::int32_t>(*adjust)))
        return Shell::Error("no racer " + args[1]);
    std::lock_guard lock(race.Mutex());
    // Looked up after the adjustment, so the line shows the new laps and place. IndexOf counts
    // from 0, so the leader at index 0 prints as place 1.
    const POSITION position = race.m_racers.FindPosition(txId);
    Shell::Print("ADJUSTED", {{"tx", args[1]},
                              {"laps", std::to_string(race.m_racers.At(position).m_laps)},
                              {"place", std::to_string(race.m_racers.IndexOf(position) + 1)}});
}

void WriteResults(Shell &shell, CResultsFiles &files, const ShellArgs &args)
{
    if (args.Count() < 2)
        return shell.UsageError();
    // The path is the rest of the line, so it may contain blanks. On failure no line is printed
    // here.
    if (files.WriteResultsFile(args.Rest(1)))
        Shell::Print("WRITTEN", {{"path", args.Rest(1)}});
}

void WriteRecovery(Shell &shell, Session &session, const ShellArgs &args)
{
    if (args.Count() < 2)
        return shell.UsageError();
    // Returns an error number rather than a bool, with 0 for success; the number is turned into
    // text for the error line.
    const int error = session.Files().WriteRecoveryFileTo(args.Rest(1));
    if (error != 0)
        return Shell::Error(FileErrorText(error));
    Shell::Print("WRITTEN", {{"path", args.Rest(1)}});
}

void ReadResults(Shell &shell, Session &session, const ShellArgs &args)
{
    // Three arguments are accepted only when the last is "merge". The path is therefore a single
    // argument here, unlike in the write commands, which take the rest of the line.
    const bool merge = args.Count() == 3 && args[2] == "merge";
    if (args.Count() != 2 && !merge)
        return shell.UsageError();
    CResultsFiles &files = session.Files();
    // The reader takes its path from this member, so it is set before the call, and it keeps the
    // new path even when reading fails.
    files.m_strResultsPath = args[1];
    if (!files.ReadResultsFile(merge))
        return;
    const CRaceData &race = session.Race();
    {
        // The inner block ends the lock before PrintSession() takes the same mutex; holding it
        // across that call could deadlock.
        std::lock_guard lock(race.Mutex());
        Shell::Print("READ", {{"class", race.m_strClass},
                              {"qualify", std::to_string(files.m_bResultsQualify)},
                              {"ticks", std::to_string(g_TicksPerSecond)},
                              {"nextseq", std::to_string(race.m_nextSeq)}});
    }
    PrintSession(race);
}

} // namespace

void RegisterResultsCommands(Shell &shell, Session &session)
{
    CResultsFiles &files = session.Files();
    // Turns a plain handler into a shell command. The handler pointer is copied, while the shell
    // and session are held by reference and must outlive the registered commands.
    const auto bind = [&shell, &session](void (*command)(Shell &, Session &, const ShellArgs &)) {
        return [&shell, &session, command](const ShellArgs &args) { command(shell, session, args); };
    };
    shell.AddCommand("rescore", "rescore", bind(Rescore));
    shell.AddCommand("marker", "marker SECONDS", bind(InsertMarker));
    shell.AddCommand("delete", "delete INDEX", bind(Delete));
    shell.AddCommand("adjust", "adjust TX N", bind(AdjustLaps));
    shell.AddCommand("write-results", "write-results PATH",
                     [&shell, &files](const ShellArgs &args) { WriteResults(shell, files, args); });
    shell.AddCommand("write-recovery", "write-recovery PATH", [&shell, &session](const ShellArgs &args) {
        WriteRecovery(shell, session, args);
    });
    shell.AddCommand("read-results", "read-results PATH [merge]", bind(ReadResults));
}
