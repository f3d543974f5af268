#pragma once

#include <QDialog>

class CRaceData;
class CSignWriter;
class CUpDownCtrl;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Sign": the small floating window through which the operator drives the scoreboard by hand
// while a session runs: the flags, clearing and refreshing the board, its brightness, display
// mode and whether its clock counts down. Every action goes straight to the sign writer; the
// window keeps nothing of its own beyond its controls.
//
// It has no close box and Esc leaves it open: it goes only when the Timing page's "Scoreboard"
// box is cleared, which deletes it. The sign type and the port state are read when it opens.
class CDlgSign : public QDialog
{
public:
    static constexpr int kDialogId = 162;
    static constexpr int kGreen = 1070;
    static constexpr int kYellow = 1071;
    static constexpr int kRed = 1072;
    static constexpr int kClear = 1073;
    static constexpr int kRefresh = 1183;
    static constexpr int kBrightnessEdit = 1247;
    static constexpr int kBrightnessSpin = 1249;
    static constexpr int kLaps = 1250;
    static constexpr int kTime = 1251;
    static constexpr int kBoth = 1252;
    static constexpr int kCountdownTime = 1260;

    CDlgSign(CSignWriter &writer, CRaceData &race, QWidget *parent = nullptr);

    void OnGreen();
    void OnYellow();
    void OnRed();
    void OnClear();
    // Clears the board and sends the flag, the display mode and every row again.
    void OnRefresh();
    void OnLaps();
    void OnTime();
    void OnBoth();
    void OnBrightnessChange();
    void OnCountdownTime();

    QPushButton *m_green;
    QPushButton *m_yellow;
    QPushButton *m_red;
    QLineEdit *m_brightness = nullptr;
    CUpDownCtrl *m_brightnessSpin;
    QRadioButton *m_laps;
    QRadioButton *m_time;
    QRadioButton *m_both;
    QCheckBox *m_countdownTime;

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void OnInitDialog();
    void SetDisplayMode(int mode);

    CSignWriter &m_writer;
    CRaceData &m_race;
};
