/*
 * Lays out the Print Notes dialog and moves its settings between the controls, the race data and
 * the stored print options. OnInitDialog fills the controls from the race, the options and the
 * fields the caller set. From then on the click handlers write to members and options at once, so
 * Cancel takes back none of those choices, while the notes wait in their edit box for accept. The
 * notes in the race are read and written under the race's mutex. A click that turns on one
 * printout form turns the other two off.
 */
#include "print/dlgprintnotes.h"

#include "engine/options.h"
#include "engine/racedata.h"
#include "options/optiontable.h"
#include "platform/qt/filechooserhook.h"
#include "platform/qt/qtmessagetarget.h"
#include "widgets/browseedit.h"
#include "widgets/dialogtemplate.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <mutex>

CDlgPrintNotes::CDlgPrintNotes(CRaceData &race, QWidget *parent)
    : CModalDialog(parent),
      m_race(race),
      m_target(new QtMessageTarget(this, [this](std::uint32_t message, WPARAM wParam, LPARAM lParam) {
          return message == WM_BROWSE_CHANGED ? OnImagePathChosen(wParam, lParam) : 0;
      }))
{
    setObjectName(ControlName(kDialogId));
    setWindowTitle(QStringLiteral("Print Notes"));
    DialogTemplate dialog(this, 250, 90);
    auto *ok = dialog.Add(new QPushButton(QStringLiteral("OK"), this), 1, 193, 7, 50, 14);
    auto *cancel = dialog.Add(new QPushButton(QStringLiteral("Cancel"), this), 2, 193, 25, 50, 14);
    dialog.AddText(QStringLiteral("Enter Notes and Press OK to Print"), 8, 4, 114, 11);
    m_notes = dialog.Add(new QPlainTextEdit(this), kNotes, 7, 19, 176, 30);
    m_notes->setTabChangesFocus(true);
    m_imagePath = dialog.Add(new CBrowseEdit(this), kImagePath, 7, 53, 178, 16);
    m_imagePath->SetButtonText(QStringLiteral("Browse"));
    m_printImage = dialog.Add(new QCheckBox(QStringLiteral("Print Image"), this), kPrintImage, 188, 52, 49, 10);
    m_gridFormat = dialog.Add(new QCheckBox(QStringLiteral("Grid Format"), this), kGridFormat, 7, 72, 52, 10);
    m_lapChartFormat =
        dialog.Add(new QCheckBox(QStringLiteral("Lap Chart Format"), this), kLapChartFormat, 63, 69, 70, 14);
    m_showRaceOrder =
        dialog.Add(new QCheckBox(QStringLiteral("Show Race Order"), this), kShowRaceOrder, 139, 69, 71, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CDlgPrintNotes::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgPrintNotes::reject);
    // Clicks only: a check cleared by a handler runs no other handler.
    connect(m_printImage, &QCheckBox::clicked, this, &CDlgPrintNotes::OnPrintImage);
    connect(m_lapChartFormat, &QCheckBox::clicked, this, &CDlgPrintNotes::OnLapChartFormat);
    connect(m_showRaceOrder, &QCheckBox::clicked, this, &CDlgPrintNotes::OnShowRaceOrder);
    connect(m_gridFormat, &QCheckBox::clicked, this, &CDlgPrintNotes::OnGridFormat);
}

void CDlgPrintNotes::OnInitDialog()
{
    {
        // The braces end the lock before the options and the other controls are handled.
        std::lock_guard lock(m_race.Mutex());
        QString notes = QString::fromLatin1(m_race.m_strPrintNotes.c_str());
        // Carriage returns are dropped for the edit box and not put back by accept, so notes saved
        // on OK have bare line feeds between their lines.
        m_notes->setPlainText(notes.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    m_printImage->setChecked(m_race.m_bPrintImage != 0);
    m_lapChartFormat->setVisible(m_bShowFormats == 1);
    m_showRaceOrder->setVisible(m_bShowFormats == 1);
    // Loaded even when the two boxes stay hidden, so the caller reads the stored choices from
    // these members in either case.
    m_bLapChart = Option::PrintLapChart.IsOn() ? 1 : 0;
    m_lapChartFormat->setChecked(m_bLapChart == 1);
    m_bRaceOrder = Option::PrintRaceOrder.IsOn() ? 1 : 0;
    m_showRaceOrder->setChecked(m_bRaceOrder == 1);
    m_gridFormat->setChecked(m_bGridFormat != 0);
    m_imagePath->ModifyBrowseStyle(BES_GLYPH_ARROW | BES_GLYPH_FOLDER, BES_GLYPH | BES_FLAT | BES_GLYPH_SEARCH);
    m_imagePath->SetNotifyMessage(WM_BROWSE_CHANGED);
    m_imagePath->SetFilter(QStringLiteral("BMP Files (*.bmp)|*.bmp|"));
    m_imagePath->SetPathName(ChooserPathText(g_PrintImagePath));
    // The notes are what the operator came to type: a blank typed there must not press OK.
    m_notes->setFocus();
}

void CDlgPrintNotes::accept()
{
    // Latin-1 matches the decoding in OnInitDialog; characters outside it do not survive. The text
    // is converted before the lock, which is then held for the assignment alone.
    const std::string notes = m_notes->toPlainText().toLatin1().toStdString();
    {
        std::lock_guard lock(m_race.Mutex());
        m_race.m_strPrintNotes = notes;
    }
    CModalDialog::accept();
}

void CDlgPrintNotes::OnPrintImage(bool checked)
{
    m_race.m_bPrintImage = checked ? 1 : 0;
    Option::PrintImage.SetOn(checked);
}

void CDlgPrintNotes::OnLapChartFormat(bool checked)
{
    ChooseChart(checked, m_bLapChart, Option::PrintLapChart, m_showRaceOrder, m_bRaceOrder,
                Option::PrintRaceOrder);
}

void CDlgPrintNotes::OnShowRaceOrder(bool checked)
{
    ChooseChart(checked, m_bRaceOrder, Option::PrintRaceOrder, m_lapChartFormat, m_bLapChart,
                Option::PrintLapChart);
}

void CDlgPrintNotes::ChooseChart(bool checked, int &chosen, const NumberOption &chosenOption,
                                 QCheckBox *other, int &otherChosen,
                                 const NumberOption &otherOption)
{
    // Clearing a chart form touches neither the other one nor the grid format, so all the forms
    // can end up off.
    if (!checked) {
        chosen = 0;
        chosenOption.Set(0);
        return;
    }
    // setChecked sends no clicked signal, so the handlers of the boxes cleared here do not run.
    // Their members and options therefore have to be reset by hand below.
    m_gridFormat->setChecked(false);
    other->setChecked(false);
    chosen = 1;
    otherChosen = 0;
    m_bGridFormat = 0;
    chosenOption.Set(1);
    otherOption.Set(0);
}

void CDlgPrintNotes::OnGridFormat(bool checked)
{
    // The grid choice is kept in m_bGridFormat alone, with no option to store. Clearing it brings
    // back no chart form that it had switched off.
    if (!checked) {
        m_bGridFormat = 0;
        return;
    }
    m_lapChartFormat->setChecked(false);
    m_showRaceOrder->setChecked(false);
    m_bGridFormat = 1;
    m_bRaceOrder = 0;
    m_bLapChart = 0;
    Option::PrintRaceOrder.Set(0);
    Option::PrintLapChart.Set(0);
}

LRESULT CDlgPrintNotes::OnImagePathChosen(WPARAM wParam, LPARAM)
{
    // Any other notification leaves the stored path as it was.
    if (wParam != BROWSE_CHOSEN)
        return 0;
    Option::PrintImagePath.Set(ChooserPathBytes(m_imagePath->GetPathName()));
    return 0;
}
