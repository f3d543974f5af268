/*
 * Runs the shell's "sign" and "lapr" commands on the session's sign writer and lap-receiver port.
 * Each handler takes the second word as the action, checks the words after it, and answers
 * whatever does not fit with the usage error. Registration applies the sign options first and then
 * binds both handlers to the shell and the session by reference, so both objects must outlive the
 * commands. g_LapReceiverOn carries the lap receiver's state from one command to the next and
 * decides whether a lap line is queued or only printed.
 */
#include "tools/tavrick-sh/signcommands.h"

#include "engine/options.h"
#include "engine/racedata.h"
#include "engine/settingsstore.h"
#include "engine/texthelpers.h"
#include "links/lapreceiverline.h"
#include "links/lapreceiverport.h"
#include "links/signwriter.h"
#include "session/session.h"
#include "tools/tavrick-sh/shell.h"
#include "options/optiontable.h"

#include <algorithm>
#include <mutex>
#include <optional>

namespace {

const char *const kLapReceiverPreamble = "\xFF\xFF";

// The number must be the last word: for index 2 the count must be 3, so "sign open 3 4" gives none
// just as "sign open x" does.
std::optional<long long> Number(const ShellArgs &args, std::size_t index)
{
    return args.Count() == index + 1 ? Shell::ParseInteger(args[index]) : std::nullopt;
}

bool SendFlag(CSignWriter &sign, const std::string &flag)
{
    static const std::pair<const char *, void (CSignWriter::*)()> kFlags[] = {
        {"green", &CSignWriter::SendGreenFlag},   {"yellow", &CSignWriter::SendYellowFlag},
        {"red", &CSignWriter::SendRedFlag},       {"white", &CSignWriter::SendWhiteFlag},
        {"finish", &CSignWriter::SendFinishFlag}, {"reset", &CSignWriter::SendFlagReset},
    };
    // A word that is not in the table sends nothing, and the caller turns the false into the usage
    // error.
    for (const auto &[name, send] : kFlags) {
        if (flag == name) {
            (sign.*send)();
            return true;
        }
    }
    return false;
}

void Sign(Shell &shell, Session &session, const ShellArgs &args)
{
    CSignWriter &sign = session.Sign();
    // A bare "sign" leaves this empty, which matches no branch below and ends in the usage error.
    const std::string what = args.Count() >= 2 ? args[1] : std::string();
    if (what == "open") {
        const auto port = Number(args, 2);
        if (!port)
            return shell.UsageError();
        // Prints OpenPort's own return value, unlike "lapr open", which prints 1 for a return of
        // 0.
        Shell::Print("SIGN", {{"open", std::to_string(sign.OpenPort(static_cast<int>(*port)))}});
    } else if (what == "type") {
        const auto type = Number(args, 2);
        if (!type)
            return shell.UsageError();
        Option::SignType.Set(static_cast<std::uint32_t>(*type));
        Shell::Print("SIGN", {{"type", std::to_string(*type)},
                              {"name", CSignWriter::SignTypeName(static_cast<int>(*type))}});
    } else if (what == "positions") {
        const auto positions = Number(args, 2);
        // The range is checked while the value is still signed; after the cast below, -1 would be
        // a huge count. Both 0 and kMostPositions are accepted.
        if (!positions || *positions < 0 || *positions > CSignWriter::kMostPositions)
            return shell.UsageError();
        Option::NSignPos.Set(static_cast<std::uint32_t>(*positions));
    } else if (what == "refresh" && args.Count() == 2) {
        // The race data's mutex is held for the whole refresh, so the caller of RunLine must not
        // hold it already.
        std::lock_guard lock(session.Race().Mutex());
        sign.RefreshBoard();
    } else if (what == "clear" && args.Count() == 2) {
        sign.ClearBoard();
    } else if (what == "flag" && args.Count() == 3) {
        if (!SendFlag(sign, args[2]))
            return shell.UsageError();
    } else if (what == "close" && args.Count() == 2) {
        sign.ClosePort();
    } else {
        shell.UsageError();
    }
}

void LapReceiver(Shell &shell, Session &session, const ShellArgs &args)
{
    CLapReceiverPort &receiver = session.LapReceiver();
    const std::string what = args.Count() >= 2 ? args[1] : std::string();
    if (what == "open") {
        const auto port = Number(args, 2);
        if (!port)
            return shell.UsageError();
        // As "Enable Pellorix" is checked on the Setup page.
        receiver.Close();
        // Open returns 0 on success. The flag follows the result, so after a failed open the laps
        // are still printed but not queued, and the preamble goes out only on an open port, ahead
        // of the first lap.
        const bool opened = receiver.Open(static_cast<int>(*port)) == 0;
        g_LapReceiverOn = opened ? 1 : 0;
        if (opened)
            receiver.QueueLine(kLapReceiverPreamble);
        Shell::Print("LAPR", {{"open", opened ? "1" : "0"}});
    } else if (what == "lap") {
        const auto tx = args.Count() == 4 ? Shell::ParseInteger(args[2]) : std::nullopt;
        // With any other word count both values are none, so the one test below covers missing,
        // extra and malformed words.
        const auto seconds = args.Count() == 4 ? Shell::ParseSeconds(args[3]) : std::nullopt;
        if (!tx || !seconds)
            return shell.UsageError();
        const double lap = RoundToPrecision(*seconds, static_cast<int>(g_Precision.load()));
        const std::string line = FormatLapReceiverLine(static_cast<std::int32_t>(*tx), lap);
        if (g_LapReceiverOn)
            receiver.QueueLine(line);
        // The line without its STX and ETX.
        Shell::Print("LAPR", {{"line", line.substr(1, line.size() - 2)},
                              {"queued", g_LapReceiverOn ? "1" : "0"}});
    } else if (what == "close" && args.Count() == 2) {
        // The flag goes off before the port closes, so whoever tests it stops queueing first.
        g_LapReceiverOn = 0;
        receiver.Close();
    } else {
        shell.UsageError();
    }
}

} // namespace

void RegisterSignCommands(Shell &shell, Session &session)
{
    ApplySignOptions();
    // Adapts a three-argument handler to the one-argument Command that the shell stores. The
    // function pointer is copied into the inner lambda, since the parameter is gone once bind
    // returns.
    auto bind = [&shell, &session](void (*run)(Shell &, Session &, const ShellArgs &)) {
        return [&shell, &session, run](const ShellArgs &args) { run(shell, session, args); };
    };
    shell.AddCommand("sign",
                     "sign open PORT|type N|positions N|refresh|clear|"
                     "flag green|yellow|red|white|finish|reset|close",
                     bind(Sign));
    shell.AddCommand("lapr", "lapr open PORT|lap TX SECONDS|close", bind(LapReceiver));
}
