/*
 * Drives the scoreboard by hand from a small window that the operator cannot close. The
 * constructor builds and connects the controls, then OnInitDialog fills them from the stored
 * options and disables what the sign type or a closed port rules out. Flag and clear buttons call
 * the writer directly, while a change of display mode goes through SetDisplayMode, which redraws
 * the board by way of OnRefresh and then stores the mode. Brightness is clamped, sent and stored
 * on each change of its text.
 */
#include "ui/timing/dialogs/dlgsign.h"

#include "engine/options.h"
#include "engine/racedata.h"
#include "engine/settingsstore.h"
#include "links/signwriter.h"
#include "options/optiontable.h"
#include "widgets/dialogtemplate.h"
#include "widgets/updownctrl.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include <climits>
#include <mutex>

namespace {

// These limits serve both the spin's range and the clamping of typed text in OnBrightnessChange.
constexpr int kLowestBrightness = 1;
constexpr int kHighestBrightness = 10;

} // namespace

CDlgSign::CDlgSign(CSignWriter &writer, CRaceData &race, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_writer(writer),
      m_race(race)
{
    setObjectName(ControlName(kDialogId));
    setWindowTitle(QStringLiteral("Sign"));
    DialogTemplate dialog(this, 79, 185);
    m_green = dialog.Add(new QPushButton(QStringLiteral("G"), this), kGreen, 6, 6, 20, 16);
    m_yellow = dialog.Add(new QPushButton(QStringLiteral("Y"), this), kYellow, 29, 6, 20, 16);
    m_red = dialog.Add(new QPushButton(QStringLiteral("R"), this), kRed, 52, 6, 20, 16);
    auto *clear = dialog.Add(new QPushButton(QStringLiteral("Clear"), this), kClear, 6, 28, 66, 14);
    auto *refresh =
        dialog.Add(new QPushButton(QStringLiteral("Refresh"), this), kRefresh, 6, 46, 66, 14);
    dialog.AddText(QStringLiteral("Brightness"), 6, 68, 66, 8, Qt::AlignHCenter | Qt::AlignTop);
    auto *brightness = dialog.Add(new QLineEdit(this), kBrightnessEdit, 22, 78, 26, 12);
    brightness->setAlignment(Qt::AlignHCenter);
    // A number edit: digits only.
    brightness->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), brightness));
    m_brightnessSpin = dialog.Add(new CUpDownCtrl(this), kBrightnessSpin, 48, 78, 9, 12);
    m_brightnessSpin->SetBuddy(brightness);
    m_laps = dialog.Add(new QRadioButton(QStringLiteral("Laps"), this), kLaps, 14, 100, 56, 10);
    m_time = dialog.Add(new QRadioButton(QStringLiteral("Time"), this), kTime, 14, 112, 56, 10);
    m_both = dialog.Add(new QRadioButton(QStringLiteral("Both"), this), kBoth, 14, 124, 56, 10);
    m_countdownTime = dialog.Add(new QCheckBox(QStringLiteral("Countdown Time"), this),
                                 kCountdownTime, 6, 144, 68, 10);

    // The buttons are connected by clicked, which setChecked does not emit, so OnInitDialog can
    // tick them without sending anything. The brightness edit uses textChanged, which setText does
    // emit.
    connect(m_green, &QPushButton::clicked, this, &CDlgSign::OnGreen);
    connect(m_yellow, &QPushButton::clicked, this, &CDlgSign::OnYellow);
    connect(m_red, &QPushButton::clicked, this, &CDlgSign::OnRed);
    connect(clear, &QPushButton::clicked, this, &CDlgSign::OnClear);
    connect(refresh, &QPushButton::clicked, this, &CDlgSign::OnRefresh);
    connect(m_laps, &QRadioButton::clicked, this, &CDlgSign::OnLaps);
    connect(m_time, &QRadioButton::clicked, this, &CDlgSign::OnTime);
    connect(m_both, &QRadioButton::clicked, this, &CDlgSign::OnBoth);
    connect(m_countdownTime, &QCheckBox::clicked, this, &CDlgSign::OnCountdownTime);
    connect(brightness, &QLineEdit::textChanged, this, &CDlgSign::OnBrightnessChange);
    // From here on the brightness handler acts.
    m_brightness = brightness;

    // Has to come after m_brightness is assigned, because it writes the stored level through that
    // pointer.
    OnInitDialog();
}

void CDlgSign::OnInitDialog()
{
    const bool portOpen = m_writer.IsOpen();
    for (QPushButton *flag : {m_green, m_yellow, m_red})
        flag->setEnabled(portOpen);

    // Putting the stored level in sends it to the sign.
    m_brightness->setText(
        QString::number(Option::Brightness.Get()));
    m_brightnessSpin->SetRange(kHighestBrightness, kLowestBrightness);

    // Type 3 offers all three modes, types 4 and 7 offer laps and time, and any other type has the
    // mode buttons, the countdown box and the brightness spin disabled. A stored mode of 2 matches
    // no button, so none is ticked.
    const int type = m_writer.m_signType;
    const std::uint32_t mode = Option::DisplayMode.Get();
    if (type == 3) {
        m_laps->setChecked(mode == 0);
        m_time->setChecked(mode == 1);
        m_both->setChecked(mode == 3);
    } else if (type == 4 || type == 7) {
        // These signs cannot show both; a stored "both" shows laps.
        m_laps->setChecked(mode == 0 || mode == 3);
        m_time->setChecked(mode == 1);
        m_both->setEnabled(false);
    }
    if (type == 3 || type == 4 || type == 7) {
        m_countdownTime->setChecked(g_TimeCountdown == 1);
    } else {
        m_brightnessSpin->setEnabled(false);
        for (QWidget *control : {static_cast<QWidget *>(m_laps), static_cast<QWidget *>(m_time),
                                 static_cast<QWidget *>(m_both),
                                 static_cast<QWidget *>(m_countdownTime)})
            control->setEnabled(false);
    }
}

void CDlgSign::OnGreen()
{
    m_writer.SendGreenFlag();
}

void CDlgSign::OnYellow()
{
    m_writer.SendYellowFlag();
}

void CDlgSign::OnRed()
{
    m_writer.SendRedFlag();
}

void CDlgSign::OnClear()
{
    m_writer.ClearBoard();
}

void CDlgSign::OnRefresh()
{
    // The board is drawn from the race data store.
    std::lock_guard lock(m_race.Mutex());
    // The clear goes first because it would wipe whatever had been sent before it; flag, mode and
    // rows then follow.
    m_writer.ClearBoard();
    // Caution is tested first, so with both caution and red flag set the yellow flag is sent.
    // Green stands for neither being set.
    if (m_race.m_bCaution == 1)
        m_writer.SendYellowFlag();
    else if (m_race.m_bRedFlag == 1)
        m_writer.SendRedFlag();
    else
        m_writer.SendGreenFlag();
    // The mode is taken from the writer, not from the stored option. A value other than 0, 1 or 3
    // sends no mode command, and the rows are still redrawn.
    switch (m_writer.m_displayMode) {
    case 0:
        m_writer.SendDisplayModeLaps();
        break;
    case 1:
        m_writer.SendDisplayModeTime();
        break;
    case 3:
        m_writer.SendDisplayModeBoth();
        break;
    default:
        break;
    }
    m_writer.RefreshBoard();
}

void CDlgSign::SetDisplayMode(int mode)
{
    // Must be set before OnRefresh, which reads it to choose the mode command; otherwise the board
    // would be redrawn in the previous mode.
    m_writer.m_displayMode = mode;
    OnRefresh();
    Option::DisplayMode.Set(static_cast<std::uint32_t>(mode));
}

void CDlgSign::OnLaps()
{
    SetDisplayMode(0);
}

void CDlgSign::OnTime()
{
    SetDisplayMode(1);
}

void CDlgSign::OnBoth()
{
    SetDisplayMode(3);
}

// Setting the edit's text runs this handler again, with the clamped level.
void CDlgSign::OnBrightnessChange()
{
    // Null until the constructor has finished wiring the controls.
    if (!m_brightness)
        return;
    // Typing "25" gives 10 and "0" gives 1. In both cases setText runs a nested call that sends
    // and stores the clamped level, and the outer call then does the same once more. The nesting
    // ends there, since the new text is within range. An empty edit counts as 1 but is left empty,
    // so the operator can go on typing.
    const QString text = m_brightness->text();
    bool number = false;
    long long level = text.toLongLong(&number);
    if (text.isEmpty())
        level = kLowestBrightness;
    else if (!number)
        level = LLONG_MAX; // more digits than any number holds
    if (level > kHighestBrightness) {
        level = kHighestBrightness;
        m_brightness->setText(QString::number(kHighestBrightness));
    } else if (level < kLowestBrightness) {
        level = kLowestBrightness;
        m_brightness->setText(QString::number(kLowestBrightness));
    }
    m_writer.SendBrightness(static_cast<int>(level));
    Option::Brightness.Set(static_cast<std::uint32_t>(level));
}

void CDlgSign::OnCountdownTime()
{
    // Only the option is set here; unlike the mode buttons, this handler makes no call to the
    // writer and does not redraw the board.
    Option::TimeCountdown.SetOn(m_countdownTime->isChecked());
}

// QDialog calls reject on Esc and would hide the window; the empty body keeps it open.
void CDlgSign::reject() {}

void CDlgSign::closeEvent(QCloseEvent *event)
{
    // Refuses close requests from the window system too. Deleting the window sends no close event,
    // so its owner can still remove it.
    event->ignore();
}
