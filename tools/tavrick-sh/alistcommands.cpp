/*
 * Carries out the alist shell command by making the calls the Assign page would make on its list
 * model, and prints what came of them as tagged lines. One AlistState, built with the command,
 * holds the model, so the list chosen by one command is the one the next command saves or edits.
 * The session is given a list chooser on that same model. Calls the model makes to its outputs
 * pass through a wrapper that prints each and hands it on to the session.
 */
#include "tools/tavrick-sh/alistcommands.h"

#include "backoffice/assignfolder.h"
#include "backoffice/assignmodel.h"
#include "backoffice/newassignment.h"
#include "core/sessioncommands.h"
#include "engine/options.h"
#include "engine/racedata.h"
#include "session/session.h"
#include "platform/cformat.h"
#include "tools/tavrick-sh/shell.h"

#include <mutex>

namespace {

// The outputs a take-over refreshes: the session's, as the Assign page's, each call also printed
// as a line. There is no transponder check window.
class ShellAssignOutputs : public CAssignOutputs
{
public:
    // Keeps a reference only, so the session's outputs must outlive this object.
    explicit ShellAssignOutputs(CAssignOutputs &session) : m_session(session) {}
    void ShowTransponderCheck(bool reset) override
    {
        Print("ShowTransponderCheck");
        m_session.ShowTransponderCheck(reset);
    }
    void ResendRMonitorHeader() override
    {
        Print("ResendRMonitorHeader");
        m_session.ResendRMonitorHeader();
    }
    void SendRunningOrder() override
    {
        Print("SendRunningOrder");
        m_session.SendRunningOrder();
    }
    void SendRaceState() override
    {
        Print("SendRaceState");
        m_session.SendRaceState();
    }
    void ClearBoard() override
    {
        Print("ClearBoard");
        m_session.ClearBoard();
    }
    void RefreshBoard() override
    {
        Print("RefreshBoard");
        m_session.RefreshBoard();
    }

private:
    // Each caller prints before it forwards, so this line stands ahead of whatever the forwarded
    // call prints.
    static void Print(const char *call) { Shell::Print("OUTPUT", {{"call", call}}); }

    CAssignOutputs &m_session;
};

} // namespace

// The Assign page's list model on the session's race data, as long as the shell runs.
struct AlistCommands::AlistState
{
    explicit AlistState(Session &session)
        : race(session.Race()), outputs(session.AssignOutputs()), model(race, &outputs)
    {
        model.SetNoticeTarget(&session.NoticeTarget());
    }

    // Members are initialised in this order. The model is given the race data and the address of
    // the outputs, so it has to stay last.
    CRaceData &race;
    ShellAssignOutputs outputs;
    CAssignModel model;
};

namespace {

using AlistState = AlistCommands::AlistState;


// As the New Assignment dialog's name edit turns letters into capitals while they are typed.
std::string UpperCaseLatin1(std::string text)
{
    for (char &c : text) {
        // char may be signed, and then the bytes from 0xE0 up would compare as negative numbers
        // and be missed.
        const auto byte = static_cast<unsigned char>(c);
        // In Latin-1 a capital lies 0x20 below its small letter: 0x61 becomes 0x41, 0xE9 becomes
        // 0xC9. 0xF7 is the division sign and would turn into the multiplication sign; 0xFF is
        // left alone because its capital is not in Latin-1.
        if ((byte >= 'a' && byte <= 'z') || (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7))
            c = static_cast<char>(byte - 0x20);
    }
    return text;
}

std::string Seconds(std::int64_t ticks)
{
    // The cast comes before the division, so that parts of a second are kept.
    return Shell::Seconds(static_cast<double>(ticks) / g_TicksPerSecond);
}

void PrintEntries(const AlistState &state)
{
    const CAssignModel &model = state.model;
    // The index printed is the one the model's selection is compared with, so at most one line has
    // selected 1.
    for (std::size_t i = 0; i < model.Entries().size(); ++i)
        Shell::Print("LIST", {{"index", std::to_string(i)},
                              {"name", model.Entries()[i]},
                              {"selected", std::to_string(model.Selection() == static_cast<int>(i))}});
    Shell::Print("END");
}

void PrintList(const AlistState &state)
{
    const CAssignModel &model = state.model;
    // Row 0 is not a row of the list: it is taken off the count here, and the loop below starts at
    // 1.
    Shell::Print("ASSIGN", {{"name", model.Name()},
                            {"title", model.Title()},
                            {"editable", std::to_string(model.IsEditable())},
                            {"rows", std::to_string(model.GetRowCount() - 1)},
                            {"laps", model.ParamText(CAssignModel::kLaps)},
                            {"length", model.ParamText(CAssignModel::kLength)},
                            {"duration", model.ParamText(CAssignModel::kDuration)},
                            {"breakout", model.ParamText(CAssignModel::kBreakout)}});
    // Looked up by the model's column number, so the order must follow its columns. The loop
    // starts at kTxId and passes over the empty key.
    static const char *const keys[CAssignModel::kColumnCount] = {"", "tx", "car", "last", "first",
                                                                 "misc", "backup", "qualify"};
    for (int row = 1; row < model.GetRowCount(); ++row) {
        std::vector<ShellField> fields;
        for (int col = CAssignModel::kTxId; col < CAssignModel::kColumnCount; ++col)
            fields.emplace_back(keys[col], model.GetItemText(row, col));
        Shell::Print("ROW" + std::to_string(row), fields);
    }

    const CRaceData &race = state.race;
    // Held to the end of the function, so that no thread taking the same mutex can change the
    // racers between one line and the next.
    std::lock_guard lock(race.Mutex());
    Shell::Print("RACE", {{"timing", std::to_string(race.m_bTiming.load())},
                          {"laps", std::to_string(race.m_raceLaps.load())},
                          {"length", FormatC("%.3f", race.m_trackLength.load())},
                          {"duration", FormatC("%.3f", race.m_raceDuration.load())},
                          {"session", FormatC("%.3f", g_SessionDuration.load())},
                          {"breakout", FormatC("%.3f", race.m_breakoutSec.load())},
                          {"class", race.m_strSavedClass},
                          {"saved", std::to_string(race.m_savedAssignments.size())},
                          {"working", std::to_string(race.m_assignments.size())}});
    for (std::size_t i = 0; i < race.m_racers.GetCount(); ++i) {
        const RacerRecord &racer = race.m_racers[i];
        // Numbered from 1: the record at position 0 is printed as R1.
        Shell::Print("R" + std::to_string(i + 1), {{"tx", std::to_string(racer.m_txId)},
                                                   {"car", racer.m_carNo},
                                                   {"name", racer.m_fullName},
                                                   {"misc", racer.m_misc},
                                                   {"qualify", Seconds(racer.m_qualifyTime)}});
    }
    Shell::Print("END");
}

// The list named by the rest of the line, from the folder refreshed as the page refreshes it;
// -1, with the error printed, when there is none.
int NamedList(Shell &shell, AlistState &state, const ShellArgs &args)
{
    // The words are the command, the verb and the name, so fewer than three means that no name was
    // given.
    if (args.Count() < 3) {
        shell.UsageError();
        return -1;
    }
    CAssignModel &model = state.model;
    // Refreshing comes first because the index returned is a position in the refreshed entries. A
    // caller must use it before anything refreshes them again.
    model.RefreshAssignmentList();
    const int index = model.FindEntry(args.Rest(2));
    if (index < 0)
        Shell::Error("no list " + args.Rest(2));
    return index;
}

void Dir(AlistState &state)
{
    state.model.OnPageShown();
    PrintEntries(state);
}

// The name is the rest of the line; two numbers at its end (after at least one word of name)
// are the laps and the track length entered once the new list is chosen. An empty name gets
// the dialog's answer to it.
void New(AlistState &state, const ShellArgs &args)
{
    std::string name = args.Rest(2);
    std::string laps, length;
    // "alist new CLUB RACE 10 0.25" has six words and gives the name CLUB RACE, 10 laps and length
    // 0.25. "alist new 10 0.25" has only four, so all of "10 0.25" is the name. A name ending in
    // two numbers of its own loses them: "alist new HEAT 1 2" makes HEAT.
    if (args.Count() >= 5 && Shell::ParseSeconds(args[args.Count() - 2]) &&
        Shell::ParseSeconds(args[args.Count() - 1])) {
        laps = args[args.Count() - 2];
        length = args[args.Count() - 1];
        // Both texts end where the line ends, so cutting by length removes just the numbers. "CLUB
        // RACE 10 0.25" has 17 characters and the tail 7, which leaves "CLUB RACE " with a blank
        // for the loop to strip.
        name.resize(name.size() - args.Rest(args.Count() - 2).size());
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
            name.pop_back();
    }
    // Done before the list is made, so that the search further down uses the name it was made
    // with.
    name = UpperCaseLatin1(name);
    CAssignModel &model = state.model;
    if (MakeNewAssignment(name, state.race.m_defaultTrackLength) != NewAssignmentResult::Made)
        return;
    // The entries have to be read again before the new list can be found among them.
    model.RefreshAssignmentList();
    if (!laps.empty()) {
        const int index = model.FindEntry(name);
        if (index < 0)
            return Shell::Error("no list " + name);
        // The laps and the length are entered into the chosen list, so the choice must come first.
        model.OnSelChangeAssignList(index);
        model.OnKillFocusLaps(laps);
        model.OnKillFocusLength(length);
    }
    PrintEntries(state);
    PrintList(state);
}

void Load(Shell &shell, AlistState &state, const ShellArgs &args)
{
    const int index = NamedList(shell, state, args);
    if (index < 0)
        return;
    state.model.OnSelChangeAssignList(index);
    PrintList(state);
}

void Save(Shell &shell, AlistState &state, const ShellArgs &args)
{
    if (args.Count() < 3)
        return shell.UsageError();
    CAssignModel &model = state.model;
    // SaveAssignment takes no name and saves the model's current list. The name typed is only
    // compared with it, ignoring case, so that asking for another list gives an error instead of
    // saving this one.
    if (model.Name().empty() || !EqualNoCase(args.Rest(2), model.Name()))
        return Shell::Error(args.Rest(2) + " is not the current list");
    model.SaveAssignment();
    PrintList(state);
}

void Delete(Shell &shell, AlistState &state, const ShellArgs &args)
{
    const int index = NamedList(shell, state, args);
    if (index < 0)
        return;
    // Passes the name as the entry spells it, not as it was typed.
    state.model.DeleteList(state.model.Entries()[static_cast<std::size_t>(index)]);
    PrintEntries(state);
}

void Set(Shell &shell, AlistState &state, const ShellArgs &args)
{
    // Missing words and words that are not integers both end as nullopt and get the same usage
    // error. Four words are enough, so the text may be left out.
    const auto row = args.Count() >= 4 ? Shell::ParseInteger(args[2]) : std::nullopt;
    const auto col = args.Count() >= 4 ? Shell::ParseInteger(args[3]) : std::nullopt;
    if (!row || !col)
        return shell.UsageError();
    CAssignModel &model = state.model;
    // Asked before the row is looked at, since the next step may add one.
    if (!model.IsEditable())
        return Shell::Error("no list is chosen");
    // A row one past the last is added as Enter in the last row adds it.
    if (*row == model.GetRowCount() && model.OnOK(model.GetRowCount() - 1) < 0)
        return Shell::Error("the last row is empty");
    // The row count is read afresh, as OnOK may just have added a row. With rows 1 to 3 the count
    // is 4: "set 4" adds a row, the count becomes 5 and row 4 passes, while "set 5" adds nothing
    // and is refused.
    if (*row < 1 || *row >= model.GetRowCount() || *col < CAssignModel::kTxId ||
        *col >= CAssignModel::kColumnCount)
        return Shell::Error("no cell " + args[2] + " " + args[3]);
    // The page shows the duplicate's box after the edit, from the message it posts itself.
    if (model.OnEndEdit(static_cast<int>(*row), static_cast<int>(*col), args.Rest(4)))
        model.OnDuplicateTx();
    PrintList(state);
}

} // namespace

AlistCommands::AlistCommands(Shell &shell, Session &session)
    : m_state(std::make_unique<AlistState>(session))
{
    // Both lambdas below keep a reference to this state. It lives on the heap at a fixed address,
    // but this object must last as long as the session or the shell may call them.
    AlistState &state = *m_state;
    session.Commands().SetListChooser([&state](const std::string &name) { return state.model.ChooseList(name); });
    shell.AddCommand("alist", "alist dir|new NAME [LAPS LENGTH]|load NAME|save NAME|delete NAME|set ROW COL TEXT",
                     [&shell, &state](const ShellArgs &args) {
                         const std::string verb = args.Count() >= 2 ? args[1] : std::string();
                         // Extra words after dir fall through to the usage error, where the other
                         // verbs check their own words.
                         if (verb == "dir" && args.Count() == 2)
                             return Dir(state);
                         if (verb == "new")
                             return New(state, args);
                         if (verb == "load")
                             return Load(shell, state, args);
                         if (verb == "save")
                             return Save(shell, state, args);
                         if (verb == "delete")
                             return Delete(shell, state, args);
                         if (verb == "set")
                             return Set(shell, state, args);
                         shell.UsageError();
                     });
}

// Defined here because unique_ptr needs the whole of AlistState to delete it, and the header only
// declares that type.
AlistCommands::~AlistCommands() = default;
