// The Timing page's command table: every button and key of the page is made from its row. The
// session's commands come from their one description with what the page adds to each; they are
// enabled as the session's state says, and a flag command's key runs it whatever the state of
// its button.

#include "ui/timing/dlgtiming.h"

#include "engine/racedata.h"
#include "ui/timing/clockband.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/timing/sessionbuttons.h"
#include "widgets/commandtable.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QKeyEvent>

#include <mutex>

void CDlgTiming::BuildCommands()
{
    std::vector<CommandRow> rows;
    for (const SessionButton &button : kSessionButtons) {
        const SessionCommandRow &command = SessionCommandRowOf(button.command);
        rows.push_back({command.id, button.caption, button.key ? QKeySequence(button.key) : QKeySequence(),
                        button.icon, [this, run = command.run] { (m_sessionCommands.*run)(); },
                        [this, which = command.command] { return m_sessionCommands.CanRun(which); },
                        command.flag});
    }
    rows.insert(rows.end(), {
        {kPrintPlaceId, "PLACE", {}, 0, [this] { OnPrintPlace(); }, nullptr},
        {kPrintAllId, "ALL", {}, 0, [this] { OnPrintAll(); }, nullptr},
        {kIdCheckId, "ID Check", {}, 0, [this] { OnIdCheck(); }, nullptr},
        {kScoreboardId, "Scoreboard", {}, 0, [this] { OnScoreboard(); }, nullptr},
        {kLapCountdownId, "Down", {}, 0, [this] { OnLapCountDown(); }, nullptr},
        {kScrollLockId, "Scroll Lock", {}, 0, [this] { OnScrollLock(); }, nullptr},
        {kRMonPracticeId, "RMon - Practice", {}, 0, [this] { OnRMonPractice(); }, nullptr},
        {kHideFilteredId, "Hide Filtered", {}, 0, [this] { OnHideFiltered(); }, nullptr},
        {kHideDeletedId, "Hide Deleted", {}, 0, [this] { OnHideDeleted(); }, nullptr},
        {kStatisticsCommand, "Statistics", QKeySequence(Qt::CTRL | Qt::Key_D), 0,
         [this] { ShowStatistics(); }, nullptr},
        // "Add Driver" on the row after the last crossing.
        {kAddDriverCommand, "Add Driver", Qt::Key_F10, 0,
         [this] {
             CRaceData &race = m_race;
             int row = 0;
             {
                 std::lock_guard lock(race.Mutex());
                 row = static_cast<int>(race.m_crossings.size()) + 1;
             }
             m_pAllPane->m_selection.SetMinRow(row);
             m_pAllPane->m_selection.SetMaxRow(row);
             OnAddDriver();
         },
         nullptr},
    });
    m_commands = std::make_unique<CommandTable>(this, std::move(rows));
}

bool CDlgTiming::PreTranslateMessage(QKeyEvent *event)
{
    return m_commands->HandleKey(*event);
}

void CDlgTiming::ApplyCommandStates()
{
    m_commands->Refresh();
}

QAbstractButton *CDlgTiming::Button(int id) const
{
    // The view switch is the one button of the page that runs no command.
    if (id == TimingClockBand::kQualifyViewId)
        return m_clocks ? m_clocks->QualifyView() : nullptr;
    return m_commands->Button(id);
}

QAbstractButton *CDlgTiming::Button(SessionCommand command) const
{
    return Button(SessionCommandId(command));
}
