/*
 * Writes the race data in memory to files from one shell command. Exports() maps a kind name to a
 * flag, set when the kind needs a transponder, and to a function that returns how many files it
 * wrote. RunExport checks the arguments against that flag before it calls the function, so an
 * entry that needs a transponder can rely on having one. The count then goes out in an EXPORTED
 * line.
 */
#include "tools/tavrick-sh/exportcommands.h"

#include "engine/racedata.h"
#include "reports/csvexports.h"
#include "reports/htmlexports.h"
#include "reports/racedataxml.h"
#include "reports/resultsxml.h"
#include "reports/exportfile.h"
#include "tools/tavrick-sh/shell.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace {

const char *const kUsage =
    "export xml|live|feed|html-place|html-final|html-single|html-session|csv-place|csv-final|"
    "csv-single|csv-session PATH [TX]";

// An export of the race data: the files it wrote (0 when it failed).
using Export =
    std::function<int(CRaceData &race, const std::string &path, std::optional<std::int32_t> tx)>;

int One(bool written)
{
    return written ? 1 : 0;
}

// The display list as the Timing page's one-second timer keeps it for the live data.
void BuildDisplayList(CRaceData &race)
{
    race.BuildDisplayList(race.m_bQualify ? 1 : 0);
}

// The map is built on the first call and kept until the program ends, so the reference and the
// iterators into it stay valid from one call to the next.
const std::map<std::string, std::pair<bool, Export>> &Exports()
{
    // name -> (needs a transponder, export)
    static const std::map<std::string, std::pair<bool, Export>> exports = {
        {"xml", {false, [](CRaceData &race, const std::string &path, auto) {
             return One(ExportXmlFile(true, path, race.m_bQualify != 0, {}, race));
         }}},
        {"live", {false, [](CRaceData &race, const std::string &path, auto) {
             BuildDisplayList(race);
             const int error = WriteLiveRaceDataTo(path, race);
             // Zero means success here, the reverse of the bool that One() takes, hence the
             // comparison in the return.
             if (error != 0)
                 ShowExportError(error, "Live Race Data - ");
             return One(error == 0);
         }}},
        {"feed", {false, [](CRaceData &race, const std::string &path, auto) {
             BuildDisplayList(race);
             std::string text;
             BuildRaceDataXml(text, race);
             return One(WriteExportFile(path, text, "Race Data Feed - "));
         }}},
        {"html-place", {false, [](CRaceData &race, const std::string &path, auto) {
             return One(WriteHtmlPlace(path, race));
         }}},
        {"html-final", {false, [](CRaceData &race, const std::string &path, auto) {
             return One(WriteHtmlFinalResults(path, race));
         }}},
        {"html-single", {true, [](CRaceData &race, const std::string &path, auto tx) {
             // The true flag of this entry makes RunExport set tx before the call; with false the
             // dereference would meet an empty optional.
             return One(WriteHtmlCrossingsSingle(path, *tx, race));
         }}},
        {"html-session", {false, [](CRaceData &race, const std::string &path, auto) {
             // The count comes back through the pointer, and the 0 set here is what gets reported
             // if the writer leaves it alone.
             int files = 0;
             WriteHtmlFullSession(path, race, &files);
             return files;
         }}},
        {"csv-place", {false, [](CRaceData &race, const std::string &path, auto) {
             return One(WriteCsvPlace(path, race));
         }}},
        {"csv-final", {false, [](CRaceData &race, const std::string &path, auto) {
             return One(WriteCsvFinalResults(path, race));
         }}},
        {"csv-single", {true, [](CRaceData &race, const std::string &path, auto tx) {
             return One(WriteCsvCrossingsSingle(path, *tx, race));
         }}},
        {"csv-session", {false, [](CRaceData &race, const std::string &path, auto) {
             int files = 0;
             WriteCsvFullSession(path, race, &files);
             return files;
         }}},
    };
    return exports;
}

void RunExport(Shell &shell, CRaceData &race, const ShellArgs &args)
{
    // The command name counts as an argument, so "export xml out.xml" gives 3.
    if (args.Count() < 3)
        return shell.UsageError();
    const auto found = Exports().find(args[1]);
    if (found == Exports().end())
        return shell.UsageError();
    const bool needsTx = found->second.first;
    std::optional<std::int32_t> tx;
    // "export csv-single out.csv 12" has 4 arguments and sets tx to 12; "export xml out.xml 12"
    // has 4 as well but is refused, since that kind takes no transponder.
    if (needsTx) {
        const auto number = args.Count() == 4 ? Shell::ParseInteger(args[3]) : std::nullopt;
        if (!number)
            return shell.UsageError();
        tx = static_cast<std::int32_t>(*number);
    } else if (args.Count() != 3) {
        return shell.UsageError();
    }
    // A failed export still prints EXPORTED, with files=0, so a script has to read the count.
    const int files = found->second.second(race, args[2], tx);
    Shell::Print("EXPORTED", {{"kind", args[1]}, {"path", args[2]}, {"files", std::to_string(files)}});
}

} // namespace

void RegisterExportCommands(Shell &shell, CRaceData &race)
{
    shell.AddCommand("export", kUsage, [&shell, &race](const ShellArgs &args) { RunExport(shell, race, args); });
}
