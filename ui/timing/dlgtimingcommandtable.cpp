// The Timing page's command table: every button and key of the page is made from its row, and
// each button is enabled as the session's state says. The function keys F1 to F7 run their flag
// command whatever the state of its button: the race director's flag must reach the session even
// when a decoder that has not yet reported itself leaves the buttons disabled, and each flag
// command tests the state it runs in itself.

#include "ui/timing/dlgtiming.h"

#include "engine/racedata.h"
#include "resources/resourceids.h"
#include "widgets/commandtable.h"
#include "ui/timing/dlgallcrossings.h"

#include <QAbstractButton>
#include <QKeyEvent>

#include <mutex>

void CDlgTiming::BuildCommands()
{
    const auto when = [this](SessionCommand command) {
        return [this, command] { return m_session.CanRun(command); };
    };
    m_commands = std::make_unique<CommandTable>(this, std::vector<CommandRow>{
        {kContinueId, "CONTINUE", {}, IDI_CONTINUE, [this] { OnContinue(); },
         when(SessionCommand::Continue)},
        {kPreStartId, "PRE-         START (F1)", Qt::Key_F1, IDI_PRE_START, [this] { OnPreStart(); },
         when(SessionCommand::PreStart), true},
        {kStartId, "START (F2)", Qt::Key_F2, IDI_START, [this] { OnStart(); }, when(SessionCommand::Start),
         true},
        {kCautionId, "CAUTION (F3)", Qt::Key_F3, IDI_CAUTION, [this] { OnCaution(); },
         when(SessionCommand::Caution), true},
        {kCautionScoreId, "CAUTION -  SCORE (F4)", Qt::Key_F4, IDI_CAUTION_SCORE,
         [this] { OnCautionScore(); }, when(SessionCommand::CautionScore), true},
        {kRedFlagId, "RED FLAG (F5)", Qt::Key_F5, IDI_RED_FLAG, [this] { OnRedFlag(); },
         when(SessionCommand::RedFlag), true},
        {kFinishId, "FINISH (F6)", Qt::Key_F6, IDI_FINISH, [this] { OnFinish(); },
         when(SessionCommand::Finish), true},
        {kStopId, "STOP (F7)", Qt::Key_F7, IDI_STOP, [this] { OnStop(); }, when(SessionCommand::Stop),
         true},
        {kLineupId, "LINEUP", {}, 0, [this] { OnLineup(); }, when(SessionCommand::Lineup)},
        {kRefreshNetworkId, "Refresh Network", {}, 0, [this] { OnRefreshNetwork(); },
         when(SessionCommand::RefreshNetwork)},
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
             CRaceData &race = TheRaceData();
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
    return findChild<QAbstractButton *>(QStringLiteral("id%1").arg(id));
}
