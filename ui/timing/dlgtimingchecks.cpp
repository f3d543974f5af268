// The Timing page's check boxes that steer its displays and outputs (lap count down, Scroll
// Lock, RMonitor practice, the two hide filters).

#include "ui/timing/dlgtiming.h"

#include "core/pagehost.h"
#include "engine/options.h"
#include "engine/racedata.h"
#include "links/signwriter.h"
#include "links/viewerfeed.h"
#include "outputs/sessionoutputs.h"
#include "options/optiontable.h"
#include "ui/timing/clockband.h"
#include "ui/timing/dlgallcrossings.h"

#include <QCheckBox>

#include <mutex>

void CDlgTiming::OnLapCountDown()
{
    Option::LapCountdown.SetOn(m_clocks->LapCountdown()->isChecked());
    // Runs before the block below takes the race lock, because it locks the same mutex itself.
    UpdateLapsToGo();
    {
        std::lock_guard lock(m_race.Mutex());
        m_session.Sign().ClearBoard();
    }
    // Redraws the cleared board, again taking the lock itself. It returns without drawing when
    // timing is off or the sign port is closed.
    UpdateScoreboardOnce();
}

void CDlgTiming::OnScrollLock()
{
    CRaceData &race = m_race;
    std::lock_guard lock(race.Mutex());
    race.m_bScrollLock = m_clocks->ScrollLock()->isChecked() ? 1 : 0;
}

void CDlgTiming::OnRMonPractice()
{
    m_race.m_bRMonPractice = m_clocks->RMonPractice()->isChecked() ? 1 : 0;
}

void CDlgTiming::OnHideFiltered()
{
    const std::uint32_t hide = m_clocks->HideFiltered()->isChecked() ? 1 : 0;
    // Set before the rows are hidden again, so that pass already runs with the new value; the
    // stored option follows last.
    g_HideFiltered = hide;
    ApplyHideFilters();
    Option::HideFiltered.Set(hide);
}

void CDlgTiming::OnHideDeleted()
{
    const std::uint32_t hide = m_clocks->HideDeleted()->isChecked() ? 1 : 0;
    g_HideDeleted = hide;
    ApplyHideFilters();
    Option::HideDeleted.Set(hide);
}

// Shared by both hide boxes. No filter value is passed, so each handler sets its global before
// calling.
void CDlgTiming::ApplyHideFilters()
{
    m_pAllPane->ApplyRowHiding();
}

void CDlgTiming::PublishOfficialResults()
{
    m_outputs.Viewers().SendResultsOrder(true, 0);
    m_outputs.RMonitorFeed().ResendRMonitorHeader();
    // The upload is marked pending before the live race data is written.
    m_outputs.SetFtpUploadPending(true);
    m_outputs.WriteLiveRaceData();
}
