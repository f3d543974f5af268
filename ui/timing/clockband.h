#pragma once

#include "core/raceclock.h"

#include <QWidget>

#include <string>

class CStyledLabel;
class CommandTable;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The Timing page's top band: the lap display, the session's name and its three clocks, and
// the page's check boxes (lap count down, RMonitor practice, Qualify View, Scoreboard, the two
// hide filters, Scroll Lock) with "ID Check" and "Refresh Network", each but Qualify View run
// by its row of the page's command table. It also holds the hidden results-file title edit and
// lap offset, which nothing shows.
class TimingClockBand : public QWidget
{
public:
    static constexpr int kTitleEditId = 1050;
    static constexpr int kIdCheckId = 1330;
    static constexpr int kQualifyViewId = 1107;

    TimingClockBand(const CommandTable &commands, QWidget *parent);

    void ShowLaps(const std::string &laps);
    void ShowLapOffset(const std::string &offset);
    void ShowSessionName(const std::string &name);
    void ShowElapsed(const std::string &total, const std::string &green);
    void ShowTimeRemaining(const std::string &text, ClockBackground background);
    void ShowNoClocks();

    CStyledLabel *Laps() const { return m_lblLaps; }
    CStyledLabel *SessionName() const { return m_lblSessionName; }
    CStyledLabel *TimeRemaining() const { return m_lblTimeRemaining; }
    CStyledLabel *LabelById(int id) const;
    QCheckBox *LapCountdown() const { return m_chkLapCountdown; }
    QCheckBox *HideFiltered() const { return m_chkHideFiltered; }
    QCheckBox *HideDeleted() const { return m_chkHideDeleted; }
    QCheckBox *RMonPractice() const { return m_chkRMonPractice; }
    QCheckBox *ScrollLock() const { return m_chkScrollLock; }
    QPushButton *Scoreboard() const { return m_chkScoreboard; }
    QPushButton *QualifyView() const { return m_chkQualifyView; }
    QLineEdit *TitleEdit() const { return m_editTitle; }

private:
    void BuildLayout();

    CStyledLabel *m_lblLap;
    CStyledLabel *m_lblLaps;
    QCheckBox *m_chkLapCountdown;
    QCheckBox *m_chkRMonPractice;
    QPushButton *m_chkQualifyView;
    QPushButton *m_chkScoreboard;
    CStyledLabel *m_lblSessionName;
    QPushButton *m_btnIdCheck;
    CStyledLabel *m_lblElapsedTotal;
    CStyledLabel *m_lblElapsedGreen;
    CStyledLabel *m_lblTimeRemaining;
    QCheckBox *m_chkHideFiltered;
    QCheckBox *m_chkHideDeleted;
    QPushButton *m_btnRefreshNetwork;
    QCheckBox *m_chkScrollLock;
    QLineEdit *m_editTitle;
    QLabel *m_lblLapOffset;
    QSpinBox *m_spinLapOffset;
};
