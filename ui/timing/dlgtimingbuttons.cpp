// The keys of the page. A function key presses its button, so it acts only while the button is
// enabled: a key can never do what the button in the same state could not (empty the official
// results after STOP, put a finish marker into a stopped session, send flags with no session
// running).

#include "ui/timing/dlgtiming.h"

#include "engine/raceengine.h"
#include "ui/timing/dlgallcrossings.h"
#include "widgets/iconbutton.h"

#include <QKeyEvent>

#include <mutex>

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
