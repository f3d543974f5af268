// The Setup page's options: the lap filters and their dialogs, the caution, red-flag and
// first-crossing rules with the rescore they need, the finish windows, time display and
// precision, sound, the organisation name, the default track length and the live web data.

#include "ui/setup/dlgsetup.h"

#include "engine/options.h"
#include "engine/texthelpers.h"
#include "engine/racedata.h"
#include "platform/cformat.h"
#include "platform/messagebox.h"
#include "reports/webpageset.h"
#include "options/optiontable.h"
#include "session/session.h"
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

// The check boxes of the options; those that change how laps count rescore the session.
std::span<const CDlgSetup::OptionCheck> CDlgSetup::OptionChecks()
{
    // Each row ties a box to the option it switches, and OnOptionCheck serves them all, so a new
    // plain option needs a row rather than a handler. The list is static because the returned span
    // only points at it; a local array would be gone on return.
    static const OptionCheck checks[] = {
        {kScoreCautionCheck, Option::CountCaution},
        {kScoreRedFlagCheck, Option::CountRestart},
        {kCountFirstCrossCheck, Option::CountFirstCross},
        {kCountFirstCrossGreenCheck, Option::CountFirstCrossOnGreen},
        {kAutoDeleteRedFlagCheck, Option::AutoDeleteRestart},
        {kFinishLapOnCautionCheck, Option::RaceToYellow},
        {kAutoDeleteCautionCheck, Option::AutoCaution},
        {kRaceResultsLineupCheck, Option::UseRaceResultsForLineup},
        {kUpdateScoreboardCautionCheck, Option::UpdateScoreboardScoredCaution},
        {kShowCautionTimeSpeedCheck, Option::ShowCautionTimeSpeed},
        {kFreezePlaceCheck, Option::FreezePlaceScoredCaution},
        {kAutoFinishCheck, Option::AutoFinish},
        {kLastLapCheck, Option::LastLap},
        {kTwoToGoCheck, Option::TwoToGo},
        {kSoundCheck, Option::Sound},
        {kCountUpTimerCheck, Option::CountUpTimer},
        {kIncludeTimesCheck, Option::WriteXmlTimes},
        {kSendSpCheck, Option::SendDakSP},
        {kRMonNonStandardCheck, Option::RMonNonStandard},
        {kRMonRegFieldCheck, Option::RMonRegField},
    };
    return checks;
}

std::span<const CDlgSetup::PrecisionList> CDlgSetup::PrecisionLists()
{
    // Static for the same reason as the list of checks: the span does not own its rows.
    static const PrecisionList lists[] = {
        {kPrecisionList, Option::Precision},
        {kPrecisionXmlList, Option::PrecisionXML},
        {kPrecisionRMonList, Option::PrecisionRMon},
    };
    return lists;
}

// The option is stored before the session is told, so that a rescore counts with the new value.
// There is no test here for whether the option matters to laps; the session is told of each one.
void CDlgSetup::OnOptionCheck(const OptionCheck &option)
{
    option.option.SetOn(Check(option.id)->isChecked());
    m_session.FollowOption(option.option);
}

void CDlgSetup::ShowFilterValues()
{
    // The row number is the index into m_valueLabels, so the rows must stay in the order of the
    // labels. Example: a MinTime of 5 puts "5 secs" in the first label and a MinPower of 90 puts
    // "90 dB" in the third.
    const struct {
        const NumberOption &option;
        const char *format;
    } values[] = {
        {Option::MinTime, "%u secs"},
        {Option::MinHits, "%u hits"},
        {Option::MinPower, "%u dB"},
        {Option::BackupInterval, "%u secs"},
    };
    for (std::size_t i = 0; i < std::size(values); ++i)
        m_valueLabels[i]->SetText(
            QString::fromLatin1(FormatC(values[i].format, values[i].option.InEffect())));
}

// The four filter buttons refresh whether the dialog ended with OK or Cancel: a cancelled
// dialog left the values, so the rescore gives the session it had.
void CDlgSetup::OnSetMinLapTime()
{
    CDlgMinTime dialog(this);
    // The dialog's result is not read. ShowFilterValues takes the value from the option
    // afterwards, so the label is right after OK and after Cancel.
    RunDialog(dialog);
    ShowFilterValues();
    m_session.FollowOption(Option::MinTime);
}

void CDlgSetup::OnSetMinHits()
{
    CDlgMinHits dialog(this);
    RunDialog(dialog);
    ShowFilterValues();
    m_session.FollowOption(Option::MinHits);
}

void CDlgSetup::OnSetMinPower()
{
    CDlgMinPower dialog(this);
    RunDialog(dialog);
    ShowFilterValues();
    m_session.FollowOption(Option::MinPower);
}

void CDlgSetup::OnSetBackupInterval()
{
    CDlgBackupInterval dialog(this);
    RunDialog(dialog);
    ShowFilterValues();
    m_session.FollowOption(Option::BackupInterval);
}

// Changes the race data directly rather than an option, and both ways end in a rescore, because
// the laps already counted depend on the choice.
void CDlgSetup::OnLaptimeFromFirstCross()
{
    CRaceData &race = m_race;
    if (Check(kLapFromFirstCrossCheck)->isChecked()) {
        // The fraction is cut off before the conversion to ticks, so the start lies on a whole
        // second. Example: a start of 12.75 at 1000 ticks per second gives 12000, not 12750. The
        // cast to 64 bits comes before the multiplication, which keeps large tick counts from
        // overflowing.
        race.m_raceStartTicks =
            static_cast<std::int64_t>(std::trunc(race.m_startTimeDec.load())) * g_TicksPerSecond;
        race.m_bLapFromStart = 1;
    } else {
        // Only the flag is cleared; the start ticks keep their last value.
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
    // The name is stored as Latin-1 text, so characters outside that set are not kept.
    Option::OrgName.Set(m_orgName->text().toLatin1().toStdString());
}

void CDlgSetup::ShowTrackLength()
{
    const CRaceData &race = m_race;
    const double length = race.m_defaultTrackLength;
    Text(kTrackLengthText)
        ->setText(QString::fromLatin1(
            FormatC("%.3f %s", length, CDlgTrackLength::UnitText(race.m_bMetric != 0))));
}

void CDlgSetup::OnDefaultTrackLength()
{
    CDlgTrackLength dialog(m_race, this);
    RunDialog(dialog);
    // Read back from the race data whatever way the dialog ended; after a cancel this shows the
    // same length again.
    ShowTrackLength();
}

void CDlgSetup::OnPrecisionListChange(const PrecisionList &precision)
{
    // The value comes from the entry's text, not its position, so the entries must begin with
    // their number but may stand in a different order.
    const std::string text = List(precision.id)->currentText().toLatin1().toStdString();
    precision.option.Set(LeadingNumber(text));
}

void CDlgSetup::OnEnableLiveWebData()
{
    const bool on = Check(kLiveWebDataCheck)->isChecked();
    // Switching on without a folder is refused before the option is touched, and the box is
    // cleared to match it. Switching off needs no folder.
    if (on && g_SaveWebPath.empty()) {
        ShowMessageBox("You must first select a path before enabling!", "Tavrick", MB_OK,
                       MB_ICONWARNING);
        Check(kLiveWebDataCheck)->setChecked(false);
        return;
    }
    Option::ExportXML.SetOn(on);
}

LRESULT CDlgSetup::OnWebDataFolderChanged(WPARAM wParam)
{
    // encodeName gives the bytes the file system expects. The Latin-1 conversion used for the
    // other texts could spoil a folder name with other characters.
    const QByteArray folder = QFile::encodeName(m_webFolder->GetPathName());
    // The leading colons pick the free function; without them the name would mean this method
    // itself.
    return ::OnWebDataFolderChanged(static_cast<int>(wParam), folder.toStdString());
}
