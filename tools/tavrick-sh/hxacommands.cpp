#include "tools/tavrick-sh/hxacommands.h"

#include "engine/options.h"
#include "engine/raceengine.h"
#include "links/decoderlink.h"
#include "links/devicediscovery.h"
#include "links/hxaprotocol.h"
#include "options/optiontable.h"
#include "tools/tavrick-sh/shell.h"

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
    // The page lives on the stack, so it serves discovery only until the call below returns.
    ShellSetupPage page;
    const bool found = AutoDiscoverDecoder(link, &page, DeviceServerOptions());
    Shell::Print("DISCOVER", {{"found", found ? "1" : "0"}});
}

} // namespace

void RegisterHxaCommands(Shell &shell, CDecoderLink &link)
{
    // The cast gives null when the link's protocol is no HxaBusProtocol; then no STATE lines are
    // set up, but "discover" is still registered.
    if (auto *bus = dynamic_cast<HxaBusProtocol *>(link.Protocol(DecoderHxa)))
        bus->SetStateObserver([](std::uint32_t state) {
            Shell::Print("STATE", {{"hxa", std::to_string(state)}});
        });
    shell.AddCommand("discover", "discover", [&shell, &link](const ShellArgs &args) {
        if (args.Count() != 1)
            return shell.UsageError();
        Discover(link);
    });
}
