#include "tools/tavrick-sh/hxacommands.h"

#include "engine/options.h"
#include "engine/raceengine.h"
#include "links/decoderlink.h"
#include "links/devicediscovery.h"
#include "links/hxaprotocol.h"
#include "links/recoveryrequest.h"
#include "tools/tavrick-sh/shell.h"

#include <limits>
#include <mutex>

namespace {

// The Setup page as discovery tells it what to show.
class ShellSetupPage : public DiscoveryPage
{
public:
    void ShowDecoderStatus() override { Shell::Print("SETUP", {{"status", "shown"}}); }
    void SetDemoModeCheck(bool on) override { Shell::Print("SETUP", {{"demo", on ? "1" : "0"}}); }
    void ShowDecoderAddress(const std::string &text) override
    {
        Shell::Print("SETUP", {{"address", text}});
    }
    void EnableRecoverCommand() override { Shell::Print("SETUP", {{"recover", "enabled"}}); }
};

void Discover(CDecoderLink &link)
{
    ShellSetupPage page;
    const bool found = AutoDiscoverDecoder(link, &page);
    Shell::Print("DISCOVER", {{"found", found ? "1" : "0"}});
}

void Recover(CDecoderLink &link, std::uint32_t count, bool clear)
{
    CRaceEngine &engine = link.Engine();
    CRaceData &race = engine.RaceData();
    const int recover = RecoverStoredCrossings(link, count, clear);
    Shell::Print("RECOVER", {{"flag", std::to_string(recover)},
                             {"nextseq", std::to_string(race.m_nextSeq.load())}});
    // The Timing page after the dialog's OK: the ZARN decoder re-sends from the next sequence;
    // otherwise the session is read back from the recovery file (in the shell: read-results)
    // and the decoder re-read from it.
    if (recover == 1 && link.m_decoderType.load() == DecoderZarn) {
        race.m_recoverToSeq = 0;
    } else {
        engine.m_bRecoveryPromptPending = 1;
        std::lock_guard lock(race.Mutex());
        race.RestoreAssignments();
    }
    link.StartRecovery();
}

} // namespace

void RegisterHxaCommands(Shell &shell, CDecoderLink &link)
{
    if (auto *bus = dynamic_cast<HxaBusProtocol *>(link.Protocol(DecoderHxa)))
        bus->SetStateObserver([](std::uint32_t state) {
            Shell::Print("STATE", {{"hxa", std::to_string(state)}});
        });
    shell.AddCommand("discover", "discover", [&shell, &link](const ShellArgs &args) {
        if (args.Count() != 1)
            return shell.UsageError();
        Discover(link);
    });
    shell.AddCommand("recover", "recover N [clear]", [&shell, &link](const ShellArgs &args) {
        const bool clear = args.Count() == 3 && args[2] == "clear";
        const auto count = args.Count() == 2 || clear ? Shell::ParseInteger(args[1]) : std::nullopt;
        if (!count || *count < 0 || *count > std::numeric_limits<std::uint32_t>::max())
            return shell.UsageError();
        if (g_DemoMode.load())
            return Shell::Error("Recover does nothing in demo mode");
        Recover(link, static_cast<std::uint32_t>(*count), clear);
    });
}
