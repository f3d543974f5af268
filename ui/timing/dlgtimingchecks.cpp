// The Timing page's check boxes that steer its displays and outputs (lap count down, Scroll
// Lock, RMonitor practice, the two hide filters).

#include "ui/timing/dlgtiming.h"

#include "core/pagehost.h"
#include "engine/options.h"
#include "engine/racedata.h"
#include "links/signwriter.h"
#include "links/viewerfeed.h"
#include "ui/core/optiontable.h"
#include "ui/timing/clockband.h"
#include "ui/timing/dlgallcrossings.h"

#include <QCheckBox>

#include <mutex>

void CDlgTiming::OnLapCountDown()
{
    SetOptionNumber("Miscl", "LapCountdown", m_clocks->LapCountdown()->isChecked() ? 1 : 0);
    UpdateLapsToGo();
    {
        std::lock_guard lock(TheRaceData().Mutex());
        TheSignWriter().ClearBoard();
    }
    UpdateScoreboardOnce();
}

void CDlgTiming::OnScrollLock()
{
    CRaceData &race = TheRaceData();
    std::lock_guard lock(race.Mutex());
    race.m_bScrollLock = m_clocks->ScrollLock()->isChecked() ? 1 : 0;
}

void CDlgTiming::OnRMonPractice()
{
    TheRaceData().m_bRMonPractice = m_clocks->RMonPractice()->isChecked() ? 1 : 0;
}

void CDlgTiming::OnHideFiltered()
{
    const std::uint32_t hide = m_clocks->HideFiltered()->isChecked() ? 1 : 0;
    g_HideFiltered = hide;
    ApplyHideFilters();
    SetOptionNumber("Miscl", "HideFiltered", hide);
}

void CDlgTiming::OnHideDeleted()
{
    const std::uint32_t hide = m_clocks->HideDeleted()->isChecked() ? 1 : 0;
    g_HideDeleted = hide;
    ApplyHideFilters();
    SetOptionNumber("Miscl", "HideDeleted", hide);
}

void CDlgTiming::ApplyHideFilters()
{
    m_pAllPane->ApplyRowHiding();
}

void CDlgTiming::PublishOfficialResults()
{
    m_host.Viewers().SendResultsOrder(true, 0);
    m_rmonFeed.ResendRMonitorHeader();
    SetFtpUploadPending(true);
    WriteLiveRaceData();
}
