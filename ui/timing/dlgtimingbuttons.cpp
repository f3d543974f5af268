// Which flag buttons the operator can use in each state of the session, and the keys of the
// page. A function key presses its button, so it acts only while the button is enabled: a key
// can never do what the button in the same state could not (empty the official results after
// STOP, put a finish marker into a stopped session, send flags with no session running).

#include "ui/timing/dlgtiming.h"

#include "engine/options.h"
#include "engine/raceengine.h"
#include "ui/timing/dlgallcrossings.h"
#include "widgets/colortabctrl.h"
#include "widgets/iconbutton.h"
#include "widgets/styledlabel.h"

#include <QKeyEvent>

#include <mutex>

void CDlgTiming::EnableFlagButtons(const FlagEnables &enables)
{
    const struct {
        int enable;
        QWidget *button;
    } buttons[] = {
        {enables.preStart, m_btnPreStart},
        {enables.start, m_btnStart},
        {enables.caution, m_btnCaution},
        {enables.cautionScore, m_btnCautionScore},
        {enables.redFlag, m_btnRedFlag},
        {enables.finish, m_btnFinish},
        {enables.stop, m_btnStop},
        {enables.continueButton, m_btnContinue},
        {enables.lineup, m_btnLineup},
        {enables.refreshNetwork, m_btnRefreshNetwork},
    };
    for (const auto &entry : buttons) {
        if (entry.enable >= 0)
            entry.button->setEnabled(entry.enable != 0);
    }
}

void CDlgTiming::EnableResultsTab(bool enable)
{
    m_paneTabs->EnableTab(2, enable);
    if (!enable && m_paneTabs->GetCurSel() == 2)
        m_paneTabs->SelectTab(0);
}

void CDlgTiming::UpdateFlagButtons()
{
    CRaceData &race = TheRaceData();
    const CRaceEngine &engine = TheRaceEngine();
    std::lock_guard lock(race.Mutex());
    const bool timing = race.m_bTiming != 0;
    const bool decoderFound = engine.m_interfaceSerial > 0 && engine.m_decoderSerial > 0;
    if (!timing && (decoderFound || g_DemoMode))
        EnableFlagButtons({.preStart = 1, .start = 1, .continueButton = 1});
    if (!timing) {
        EnableFlagButtons({.caution = 0, .cautionScore = 0, .redFlag = 0, .finish = 0, .stop = 0,
                           .refreshNetwork = 0});
        if (g_DemoMode) {
            for (CStyledLabel *clock : {m_lblElapsedTotal, m_lblElapsedGreen, m_lblTimeRemaining})
                clock->SetText(QStringLiteral("---"));
        }
        return;
    }

    UpdateRaceClock();
    if (!g_DemoMode)
        UpdateClockDisplay();
    FlagEnables pattern{.preStart = 0, .start = 1, .caution = 0, .cautionScore = 0, .redFlag = 0,
                        .finish = 0, .stop = 1, .continueButton = 0, .refreshNetwork = 1};
    switch (race.GetFlagState()) {
    case FlagState::PreStart:
    case FlagState::Finish:
        break;
    case FlagState::Caution:
        pattern.cautionScore = pattern.redFlag = pattern.finish = 1;
        break;
    case FlagState::CautionScore:
        pattern.caution = pattern.redFlag = pattern.finish = 1;
        break;
    case FlagState::RedFlag:
        pattern.finish = 1;
        break;
    default:
        pattern.start = 0;
        pattern.caution = pattern.cautionScore = pattern.redFlag = pattern.finish = 1;
        break;
    }
    EnableFlagButtons(pattern);
}

bool CDlgTiming::PreTranslateMessage(QKeyEvent *event)
{
    if (event->key() == Qt::Key_D && (event->modifiers() & Qt::ControlModifier)) {
        ShowStatistics();
        return true;
    }
    CIconButton *button = nullptr;
    switch (event->key()) {
    case Qt::Key_F1: button = m_btnPreStart; break;
    case Qt::Key_F2: button = m_btnStart; break;
    case Qt::Key_F3: button = m_btnCaution; break;
    case Qt::Key_F4: button = m_btnCautionScore; break;
    case Qt::Key_F5: button = m_btnRedFlag; break;
    case Qt::Key_F6: button = m_btnFinish; break;
    case Qt::Key_F7: button = m_btnStop; break;
    case Qt::Key_F10: {
        // "Add Driver" on the row after the last crossing.
        CRaceData &race = TheRaceData();
        int row = 0;
        {
            std::lock_guard lock(race.Mutex());
            row = static_cast<int>(race.m_crossings.size()) + 1;
        }
        m_pAllPane->m_selection.SetMinRow(row);
        m_pAllPane->m_selection.SetMaxRow(row);
        OnAddDriver();
        return true;
    }
    default:
        return false;
    }
    button->click();
    return true;
}
