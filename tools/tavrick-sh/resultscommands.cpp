#include "tools/tavrick-sh/resultscommands.h"

#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/resultsfiles.h"
#include "links/decoderlink.h"
#include "platform/fileerrors.h"
#include "tools/tavrick-sh/shell.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

namespace {

// The Timing page as the files see it: the decoder kind from the settings, and as sequence
// counter the highest decoder sequence number handed off; the shell has no grids.
class ShellTimingPage : public CResultsFilePage
{
public:
    int DecoderType() const override
    {
        return TheDecoderLink().m_decoderType.load();
    }
    std::uint32_t DecoderSequence() const override
    {
        const CRaceData &race = TheRaceData();
        std::lock_guard lock(race.Mutex());
        std::uint32_t highest = 0;
        for (const CrossingRecord &crossing : race.m_crossings)
            highest = std::max(highest, crossing.m_seq);
        return highest;
    }
    void ClearPlaceGrid() override {}
    void ClearCrossingGrids() override {}
    void GrowAllCrossingsGrid(std::size_t) override {}
    void RebuildQualifyingOrder() override { TheRaceData().RebuildQualifyingOrder(); }
};

CResultsFiles &Files()
{
    static ShellTimingPage page;
    static CResultsFiles files(page);
    return files;
}

void PrintSession()
{
    const CRaceData &race = TheRaceData();
    std::lock_guard lock(race.Mutex());
    Shell::Print("SESSION", {{"racers", std::to_string(static_cast<long long>(race.m_racers.GetCount()))},
                             {"crossings", std::to_string(static_cast<long long>(race.m_crossings.size()))},
                             {"official", std::to_string(static_cast<long long>(race.m_officialList.GetCount()))}});
}

void Rescore(Shell &shell, const ShellArgs &args)
{
    if (args.Count() != 1)
        return shell.UsageError();
    TheRaceData().Rescore(false);
    PrintSession();
}

// Insert Lap: a counter marker in time order, with the state bytes of the entry it goes
// before (of the last entry when it goes at the end); every later crossing is credited a lap.
void InsertMarker(Shell &shell, const ShellArgs &args)
{
    const auto seconds = args.Count() == 2 ? Shell::ParseSeconds(args[1]) : std::nullopt;
    if (!seconds)
        return shell.UsageError();
    CRaceData &race = TheRaceData();
    std::size_t index = 0;
    {
        std::lock_guard lock(race.Mutex());
        CrossingArray &log = race.m_crossings;
        if (log.empty())
            return Shell::Error("the crossing log is empty");
        CrossingRecord marker = MakeMarker(kCounterMarkerTx, std::llround(*seconds * g_TicksPerSecond));
        while (index < log.size() && log[index].m_time <= marker.m_time)
            ++index;
        const CrossingRecord &neighbour = log[std::min(index, log.size() - 1)];
        marker.m_bPreStart = neighbour.m_bPreStart;
        marker.m_bCaution = neighbour.m_bCaution;
        marker.m_bCautionScore = neighbour.m_bCautionScore;
        marker.m_bRestart = neighbour.m_bRestart;
        log.insert(log.begin() + static_cast<std::ptrdiff_t>(index), marker);
    }
    race.Rescore(false);
    Shell::Print("MARKER", {{"index", std::to_string(static_cast<long long>(index))}});
}

// Delete Crossing: a manual crossing leaves the log; any other keeps its place, deleted and
// with its state bytes cleared. Markers are not crossings and stay.
void DeleteCrossing(Shell &shell, const ShellArgs &args)
{
    const auto index = args.Count() == 2 ? Shell::ParseInteger(args[1]) : std::nullopt;
    if (!index)
        return shell.UsageError();
    CRaceData &race = TheRaceData();
    bool removed = false;
    {
        std::lock_guard lock(race.Mutex());
        CrossingArray &log = race.m_crossings;
        if (*index < 0 || static_cast<std::size_t>(*index) >= log.size())
            return Shell::Error("no crossing " + args[1]);
        CrossingRecord &entry = log[static_cast<std::size_t>(*index)];
        if (entry.IsMarker())
            return Shell::Error("entry " + args[1] + " is a marker");
        removed = entry.m_bManual != 0;
        if (removed) {
            log.erase(log.begin() + static_cast<std::ptrdiff_t>(*index));
        } else {
            entry.m_bPreStart = entry.m_bCaution = entry.m_bCautionScore = entry.m_bRestart = 0;
            entry.m_bDeleted = 1;
        }
    }
    race.Rescore(false);
    Shell::Print("DELETED", {{"index", args[1]}, {"removed", std::to_string(removed)}});
}

// Notes / Adjust Laps: the racer's lap adjustment, then his place.
void AdjustLaps(Shell &shell, const ShellArgs &args)
{
    const auto tx = args.Count() == 3 ? Shell::ParseInteger(args[1]) : std::nullopt;
    const auto adjust = args.Count() == 3 ? Shell::ParseInteger(args[2]) : std::nullopt;
    if (!tx || !adjust)
        return shell.UsageError();
    CRaceData &race = TheRaceData();
    {
        std::lock_guard lock(race.Mutex());
        const POSITION position = race.m_racers.FindPosition(static_cast<std::int32_t>(*tx));
        if (!position)
            return Shell::Error("no racer " + args[1]);
        race.m_racers.At(position).m_adjust = static_cast<std::int32_t>(*adjust);
    }
    TheRaceEngine().ResortRacer(static_cast<std::int32_t>(*tx));
    std::lock_guard lock(race.Mutex());
    const POSITION position = race.m_racers.FindPosition(static_cast<std::int32_t>(*tx));
    Shell::Print("ADJUSTED", {{"tx", args[1]},
                              {"laps", std::to_string(race.m_racers.At(position).m_laps)},
                              {"place", std::to_string(race.m_racers.IndexOf(position) + 1)}});
}

void WriteResults(Shell &shell, const ShellArgs &args)
{
    if (args.Count() < 2)
        return shell.UsageError();
    if (Files().WriteResultsFile(args.Rest(1)))
        Shell::Print("WRITTEN", {{"path", args.Rest(1)}});
}

void WriteRecovery(Shell &shell, const ShellArgs &args)
{
    if (args.Count() < 2)
        return shell.UsageError();
    CResultsFiles &files = Files();
    ShellTimingPage page;
    const int error = files.WriteRecoveryFileTo(args.Rest(1), page.DecoderSequence());
    if (error != 0)
        return Shell::Error(FileErrorText(error));
    Shell::Print("WRITTEN", {{"path", args.Rest(1)}});
}

void ReadResults(Shell &shell, const ShellArgs &args)
{
    const bool merge = args.Count() == 3 && args[2] == "merge";
    if (args.Count() != 2 && !merge)
        return shell.UsageError();
    CResultsFiles &files = Files();
    files.m_strResultsPath = args[1];
    if (!files.ReadResultsFile(merge))
        return;
    const CRaceData &race = TheRaceData();
    {
        std::lock_guard lock(race.Mutex());
        Shell::Print("READ", {{"class", race.m_strClass},
                              {"qualify", std::to_string(files.m_bResultsQualify)},
                              {"ticks", std::to_string(g_TicksPerSecond)},
                              {"nextseq", std::to_string(race.m_nextSeq)}});
    }
    PrintSession();
}

} // namespace

void RegisterResultsCommands(Shell &shell)
{
    const auto bind = [&shell](void (*command)(Shell &, const ShellArgs &)) {
        return [&shell, command](const ShellArgs &args) { command(shell, args); };
    };
    shell.AddCommand("rescore", "rescore", bind(Rescore));
    shell.AddCommand("marker", "marker SECONDS", bind(InsertMarker));
    shell.AddCommand("delete", "delete INDEX", bind(DeleteCrossing));
    shell.AddCommand("adjust", "adjust TX N", bind(AdjustLaps));
    shell.AddCommand("write-results", "write-results PATH", bind(WriteResults));
    shell.AddCommand("write-recovery", "write-recovery PATH", bind(WriteRecovery));
    shell.AddCommand("read-results", "read-results PATH [merge]", bind(ReadResults));
}
