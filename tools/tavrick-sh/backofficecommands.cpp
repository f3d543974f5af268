/*
 * Answers the backoffice shell command from the shared database and the shared event list, and
 * prints the results as tagged lines. The verbs build on each other: open chooses the database
 * file, events fills the list from it, event picks one of the listed events by its id, and motos
 * lists what the database gives for its event. Listings close with an END line that holds their
 * count.
 */
#include "tools/tavrick-sh/backofficecommands.h"

#include "backoffice/db/assigndbmode.h"
#include "backoffice/db/backofficedb.h"
#include "backoffice/db/eventlist.h"
#include "tools/tavrick-sh/shell.h"

#include <string>

namespace {

std::string Number(long long value)
{
    return std::to_string(value);
}

void PrintEnd(std::size_t count)
{
    Shell::Print("END", {{"count", Number(static_cast<long long>(count))}});
}

void BackOffice(Shell &shell, const ShellArgs &args)
{
    const std::string verb = args.Count() >= 2 ? args[1] : std::string();
    if (verb == "open" && args.Count() >= 3) {
        // The rest of the line, so that a path may hold blanks.
        const std::string path = args.Rest(2);
        const bool opened = ChooseBackOfficeFile(g_BackOfficeDb, path);
        // The path comes from the database and not from the argument, so the line shows what the
        // database holds even when opening failed.
        Shell::Print("BACKOFFICE", {{"open", opened ? "1" : "0"}, {"database", Shell::Value(g_BackOfficeDb.Path())}});
    } else if (verb == "events" && args.Count() == 2) {
        // The event verb searches this list without refilling it, so it sees the events as they
        // were at the last fill.
        FillEventList(g_BackOfficeDb, g_Events);
        for (std::size_t i = 0; i < g_Events.size(); ++i)
            Shell::Print("EVENT", {{"index", Number(static_cast<long long>(i))},
                                   {"id", Number(g_Events[i].eventId)},
                                   {"name", Shell::Value(g_Events[i].name)},
                                   {"date", Shell::Value(g_Events[i].dateText)}});
        PrintEnd(g_Events.size());
    } else if (verb == "event" && args.Count() == 3) {
        const auto id = Shell::ParseInteger(args[2]);
        if (!id)
            return shell.UsageError();
        // The row of the last event list that holds this event, as the operator selects it.
        int row = -1;
        // Stops at the first match, because row is then no longer negative. With ids 7, 12 and 9,
        // "event 12" gives row 1.
        for (std::size_t i = 0; row < 0 && i < g_Events.size(); ++i)
            if (g_Events[i].eventId == *id)
                row = static_cast<int>(i);
        if (row < 0)
            return Shell::Error("event " + args[2] + " is not in the event list (backoffice events lists them)");
        std::string name;
        // Takes the row, not the id, and sets name for the line below; on failure nothing is
        // printed here.
        if (OpenListedEvent(g_BackOfficeDb, g_Events, row, name))
            Shell::Print("CHOSEN", {{"id", Number(g_BackOfficeDb.EventId())}, {"name", Shell::Value(name)}});
    } else if (verb == "motos" && args.Count() == 2) {
        const std::vector<std::string> motos = ListEventMotos(g_BackOfficeDb);
        for (std::size_t i = 0; i < motos.size(); ++i)
            Shell::Print("MOTO", {{"index", Number(static_cast<long long>(i))}, {"text", Shell::Value(motos[i])}});
        PrintEnd(motos.size());
    } else {
        shell.UsageError();
    }
}

} // namespace

void RegisterBackOfficeCommands(Shell &shell)
{
    shell.AddCommand("backoffice", "backoffice open PATH|events|event ID|motos",
                     [&shell](const ShellArgs &args) { BackOffice(shell, args); });
}
