/*
 * Switches the viewer server from the "viewer" command and pumps it from the shell's loop. The
 * command and the pump both capture this object, so it must live as long as the shell runs them. A
 * switch stores the option first, then starts or stops the server, sets g_ViewerServerOn and
 * prints the outcome.
 */
#include "tools/tavrick-sh/viewercommands.h"

#include "engine/options.h"
#include "links/viewerfeed.h"
#include "options/optiontable.h"
#include "tools/tavrick-sh/shell.h"

#include <string>

ViewerCommands::ViewerCommands(Shell &shell, ViewerFeed &feed) : m_feed(feed)
{
    shell.AddCommand("viewer", "viewer start|stop", [this, &shell](const ShellArgs &args) {
        if (args.Count() == 2 && (args[1] == "start" || args[1] == "stop"))
            Switch(shell, args[1] == "start");
        else
            shell.UsageError();
    });
    shell.AddPump([this] { m_feed.Pump(); });
}

void ViewerCommands::Switch(Shell &shell, bool on)
{
    // A failed write is reported, but the switch still goes ahead.
    if (!Option::ViewerEnableServer.Set(on ? 1 : 0))
        Shell::Error("cannot write the settings store");
    if (!on) {
        m_feed.StopViewerServer();
        g_ViewerServerOn = 0;
        Shell::Print("VIEWER", {{"state", "stopped"}});
        return;
    }
    // As the Setup page does, the output counts as on whether or not the server could start.
    const bool started = m_feed.StartViewerServer(
                             true, static_cast<int>(Option::ViewerPort.Get())) == 0;
    g_ViewerServerOn = 1;
    if (started) {
        Shell::Print("VIEWER", {{"state", "started"}, {"port", std::to_string(m_feed.GetPort())}});
    } else {
        // After a failed start the configured port is printed, not one reported by the server.
        const std::uint32_t port = Option::ViewerPort.Get();
        Shell::Print("VIEWER", {{"state", "failed"}, {"port", std::to_string(port)}});
    }
}
