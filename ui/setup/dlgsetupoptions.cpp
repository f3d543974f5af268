// The Setup page's options: the lap filters and their dialogs, the caution, red-flag and
// first-crossing rules with the rescore they need, the finish windows, time display and
// precision, sound, the organisation name, the default track length and the live web data.

#include "ui/setup/dlgsetup.h"

#include "engine/options.h"
#include "engine/texthelpers.h"
#include "engine/racedata.h"
#include "links/rmonitorfeed.h"
#include "links/viewerfeed.h"
#include "platform/cformat.h"
#include "platform/messagebox.h"
#include "reports/webpageset.h"
#include "ui/core/optiontable.h"
#include "core/pagehost.h"
#include "ui/setup/dialogs/dlgbackupinterval.h"
#include "ui/setup/dialogs/dlgminhits.h"
#include "ui/setup/dialogs/dlgminpower.h"
#include "ui/setup/dialogs/dlgmintime.h"
#include "ui/setup/dialogs/dlgtimedisplay.h"
#include "ui/setup/dialogs/dlgtracklength.h"
#include "widgets/browseedit.h"
#include "widgets/dialogrunner.h"
#include "widgets/styledlabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

// The check boxes that only store their option, and those whose option changes how laps count.
std::span<const CDlgSetup::OptionCheck> CDlgSetup::OptionChecks()
{
    static const OptionCheck checks[] = {
        {kScoreCautionCheck, "Miscl", "CountCaution", Refresh::Counting},
        {kScoreRedFlagCheck, "Miscl", "CountRestart", Refresh::CountingAndViews},
        {kCountFirstCrossCheck, "Miscl", "CountFirstCross", Refresh::CountingAndViews},
        {kCountFirstCrossGreenCheck, "Miscl", "CountFirstCrossOnGreen", Refresh::CountingAndViews},
        {kAutoDeleteRedFlagCheck, "Miscl", "AutoDeleteRestart", Refresh::None},
        {kFinishLapOnCautionCheck, "Miscl", "RaceToYellow", Refresh::None},
        {kAutoDeleteCautionCheck, "Miscl", "AutoCaution", Refresh::None},
        {kRaceResultsLineupCheck, "Miscl", "UseRaceResultsForLineup", Refresh::None},
        {kUpdateScoreboardCautionCheck, "Miscl", "UpdateScoreboardScoredCaution", Refresh::None},
        {kShowCautionTimeSpeedCheck, "Miscl", "ShowCautionTimeSpeed", Refresh::None},
        {kFreezePlaceCheck, "Miscl", "FreezePlaceScoredCaution", Refresh::None},
        {kAutoFinishCheck, "Miscl", "AutoFinish", Refresh::None},
        {kLastLapCheck, "Miscl", "LastLap", Refresh::None},
        {kTwoToGoCheck, "Miscl", "2ToGo", Refresh::None},
        {kSoundCheck, "Miscl", "Sound", Refresh::None},
        {kCountUpTimerCheck, "Miscl", "CountUpTimer", Refresh::None},
        {kIncludeTimesCheck, "Miscl", "WriteXmlTimes", Refresh::None},
        {kSendSpCheck, "Miscl", "SendDakSP", Refresh::None},
        {kRMonNonStandardCheck, "RMonitor", "RMonNonStandard", Refresh::None},
        {kRMonRegFieldCheck, "RMonitor", "RMonRegField", Refresh::None},
    };
    return checks;
}

std::span<const CDlgSetup::PrecisionList> CDlgSetup::PrecisionLists()
{
    static const PrecisionList lists[] = {
        {kPrecisionList, "Precision"},
        {kPrecisionXmlList, "PrecisionXML"},
        {kPrecisionRMonList, "PrecisionRMon"},
    };
    return lists;
}

void CDlgSetup::OnOptionCheck(const OptionCheck &option)
{
    SetOptionNumber(option.section, option.key, Check(option.id)->isChecked() ? 1 : 0);
    if (option.refresh != Refresh::None)
        RefreshAfterRescore(option.refresh);
}

void CDlgSetup::RefreshAfterRescore(Refresh refresh)
{
    CRaceData &race = TheRaceData();
    race.Rescore(false);
    if (refresh == Refresh::Filters)
        race.RebuildQualifyingOrder();
    if (refresh == Refresh::Counting || refresh == Refresh::CountingAndViews)
        m_host.Viewers().SendRunningOrder(true, 0);
    if (CRMonitorFeed *rmonitor = m_host.RMonitorFeed()) {
        rmonitor->SendRMonitorQualInfoAll(0);
        rmonitor->SendRMonitorRaceInfoAll(0);
    }
    if (refresh == Refresh::Filters)
        m_host.ResizePlaceGridRows();
    if (refresh == Refresh::CountingAndViews)
        m_host.OnPassingsChanged();
}

void CDlgSetup::ShowFilterValues()
{
    const CRaceData &race = TheRaceData();
    m_valueLabels[0]->SetText(QString::fromLatin1(FormatC("%u secs", race.m_minLapSeconds.load())));
    m_valueLabels[1]->SetText(QString::fromLatin1(FormatC("%u hits", race.m_minHits.load())));
    m_valueLabels[2]->SetText(
        QString::fromLatin1(FormatC("%u dB", static_cast<unsigned>(race.m_minPower.load() / 2))));
    m_valueLabels[3]->SetText(
        QString::fromLatin1(FormatC("%u secs", race.m_backupIntervalSec.load())));
}

// The four filter buttons refresh whether the dialog ended with OK or Cancel: a cancelled
// dialog left the values, so the rescore gives the session it had.
void CDlgSetup::OnSetMinLapTime()
{
    CDlgMinTime dialog(this);
    RunDialog(dialog);
    ShowFilterValues();
    RefreshAfterRescore(Refresh::Filters);
}

void CDlgSetup::OnSetMinHits()
{
    CDlgMinHits dialog(this);
    RunDialog(dialog);
    ShowFilterValues();
    RefreshAfterRescore(Refresh::Filters);
}

void CDlgSetup::OnSetMinPower()
{
    CDlgMinPower dialog(this);
    RunDialog(dialog);
    ShowFilterValues();
    RefreshAfterRescore(Refresh::Filters);
    m_host.ApplyHideFilters();
}

void CDlgSetup::OnSetBackupInterval()
{
    CDlgBackupInterval dialog(this);
    RunDialog(dialog);
    ShowFilterValues();
    RefreshAfterRescore(Refresh::Backup);
}

void CDlgSetup::OnLaptimeFromFirstCross()
{
    CRaceData &race = TheRaceData();
    if (Check(kLapFromFirstCrossCheck)->isChecked()) {
        race.m_raceStartTicks =
            static_cast<std::int64_t>(std::trunc(race.m_startTimeDec.load())) * g_TicksPerSecond;
        race.m_bLapFromStart = 1;
    } else {
        race.m_bLapFromStart = 0;
    }
    race.Rescore(true);
}

void CDlgSetup::OnTimeDisplayOptions()
{
    CDlgTimeDisplay dialog(this);
    RunDialog(dialog);
}

void CDlgSetup::OnOrgNameChange()
{
    SetOptionText("Miscl", "OrgName", m_orgName->text().toLatin1().toStdString());
}

void CDlgSetup::ShowTrackLength()
{
    const CRaceData &race = TheRaceData();
    const double length = race.m_defaultTrackLength;
    Text(kTrackLengthText)
        ->setText(QString::fromLatin1(FormatC(race.m_bMetric ? "%.3f KM" : "%.3f Miles", length)));
}

void CDlgSetup::OnDefaultTrackLength()
{
    CDlgTrackLength dialog(this);
    RunDialog(dialog);
    ShowTrackLength();
}

void CDlgSetup::OnPrecisionListChange(int id, const char *key)
{
    const std::string text = List(id)->currentText().toLatin1().toStdString();
    SetOptionNumber("Miscl", key, LeadingNumber(text));
}

void CDlgSetup::OnEnableLiveWebData()
{
    const bool on = Check(kLiveWebDataCheck)->isChecked();
    if (on && g_SaveWebPath.empty()) {
        ShowMessageBox("You must first select a path before enabling!", "Tavrick", MB_OK,
                       MB_ICONWARNING);
        Check(kLiveWebDataCheck)->setChecked(false);
        return;
    }
    SetOptionNumber("Miscl", "ExportXML", on ? 1 : 0);
}

LRESULT CDlgSetup::OnWebDataFolderChanged(WPARAM wParam)
{
    const QByteArray folder = QFile::encodeName(m_webFolder->GetPathName());
    return ::OnWebDataFolderChanged(static_cast<int>(wParam), folder.toStdString());
}
