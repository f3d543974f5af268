/*
 * Puts the decoder link under shell commands: connecting, closing, timing, polling, waiting and
 * listing the crossings received. Commands without arguments share one wrapper that checks the
 * count and then calls a plain function on the link. "start" and "sleep" take arguments and check
 * them on their own.
 */
#include "tools/tavrick-sh/linkcommands.h"

#include "engine/raceengine.h"
#include "links/decoderconnect.h"
#include "links/decoderlink.h"
#include "tools/tavrick-sh/hxacommands.h"
#include "tools/tavrick-sh/shell.h"
#include "options/optiontable.h"

#include <cstdlib>
#include <mutex>

namespace {

std::string Number(long long value)
{
    return std::to_string(value);
}

// The crossing log with what the decoder gave for each crossing.
void PrintPassings(const CRaceData &race)
{
    // Held for the whole listing, so the reader can't add crossings between two lines.
    std::lock_guard lock(race.Mutex());
    long long index = 0;
    // The number after D is the place in the log, from D0 up, and is separate from the decoder's
    // own seq.
    for (const CrossingRecord &crossing : race.m_crossings)
        Shell::Print("D" + Number(index++), {{"seq", Number(crossing.m_seq)},
                                             {"tx", Number(crossing.m_txId)},
                                             {"ticks", Number(crossing.m_time)},
                                             {"hits", Number(crossing.m_hits)},
                                             {"power", Number(crossing.m_power)},
                                             {"loop", Number(crossing.m_loop)}});
    Shell::Print("END");
}

} // namespace

void RegisterLinkCommands(Shell &shell, CDecoderLink &link)
{
    RegisterHxaCommands(shell, link);
    const auto noArguments = [&shell](void (*action)(CDecoderLink &), CDecoderLink &link) {
        // The action is copied because it is a parameter that is gone when the command runs; the
        // link is a reference to the caller's object, which must outlive the shell's commands.
        return [&shell, action, &link](const ShellArgs &args) {
            if (args.Count() != 1)
                return shell.UsageError();
            action(link);
        };
    };
    shell.AddCommand("open", "open", noArguments([](CDecoderLink &link) {
                         ConnectDecoder(link, StoredDecoderEndpoint());
                     }, link));
    shell.AddCommand("close", "close", noArguments([](CDecoderLink &link) { link.Close(); }, link));
    shell.AddCommand("stop", "stop", noArguments([](CDecoderLink &link) { link.StopTiming(); }, link));
    shell.AddCommand("poll", "poll", noArguments([](CDecoderLink &link) { link.PollDecoder(); }, link));
    shell.AddCommand("passings", "passings", noArguments([](CDecoderLink &link) {
                         PrintPassings(link.Engine().RaceData());
                     }, link));
    shell.AddCommand("start", "start [keep]", [&shell, &link](const ShellArgs &args) {
        if (args.Count() > 2 || (args.Count() == 2 && args[1] != "keep"))
            return shell.UsageError();
        // After the check above, two arguments can only mean "start keep", so the count itself
        // gives the flag.
        link.StartTiming(args.Count() == 2);
    });
    shell.AddCommand("sleep", "sleep MS", [&shell](const ShellArgs &args) {
        char *end = nullptr;
        // A wrong count gives -1 and leaves end null, which the test below refuses. "sleep 250"
        // ends at the terminating zero and passes; "sleep 5x" stops at the x and is refused.
        const long ms = args.Count() == 2 ? std::strtol(args[1].c_str(), &end, 10) : -1;
        if (ms < 0 || !end || *end != '\0')
            return shell.UsageError();
        shell.Wait(static_cast<int>(ms));
    });
}
