/*
 * Lets the user type the notes to print and choose an image and a page format. OnInitDialog fills
 * the controls from the race data, the stored options and the image path global. Only the notes
 * wait for OK: the check handlers and the image path handler store their values at once, so Cancel
 * does not take those back. Of the grid, lap chart and race order checks, switching one on clears
 * the other two in the controls, the members and the stored options.
 */
#include "reports/print/dlgprintnotes.h"

#include "engine/options.h"
#include "engine/racedata.h"
#include "platform/qt/filechooserhook.h"
#include "platform/qt/qtmessagetarget.h"
#include "ui/core/optiontable.h"
#include "widgets/browseedit.h"
#include "widgets/dialogtemplate.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <mutex>

namespace {

// Shared by reading and writing; settings saved under this name are not found under another.
constexpr const char *kSection = "Miscl";

void StoreNumber(const char *key, std::uint32_t value)
{
    SetOptionNumber(kSection, key, value);
}

std::uint32_t StoredNumber(const char *key)
{
    return OptionNumber(kSection, key);
}

} // namespace

CDlgPrintNotes::CDlgPrintNotes(CRaceData &race, QWidget *parent)
    : CModalDialog(parent),
      m_race(race),
      m_target(new QtMessageTarget(this, [this](std::uint32_t message, WPARAM wParam, LPARAM lParam) {
          // Takes up only the message that OnInitDialog gives the image path box to send; other
          // messages are answered with 0.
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
    // Without this the Tab key would type a tab into the notes instead of moving on to the next
    // control.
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
        std::lock_guard lock(m_race.Mutex());
        // The bytes are read as Latin-1, one character each, and accept turns them back the same
        // way. Line ends become single newlines, so "a\r\nb" is shown, and after OK stored, as
        // "a\nb".
        QString notes = QString::fromLatin1(m_race.m_strPrintNotes.c_str());
        m_notes->setPlainText(notes.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    m_printImage->setChecked(m_race.m_bPrintImage != 0);
    // Only the two chart checks depend on m_bShowFormats; the grid check is shown either way.
    m_lapChartFormat->setVisible(m_bShowFormats == 1);
    m_showRaceOrder->setVisible(m_bShowFormats == 1);
    // Any stored number but 0 counts as on and is brought to 1, since the check is compared with
    // exactly 1.
    m_bLapChart = StoredNumber("PrintLapChart") != 0 ? 1 : 0;
    m_lapChartFormat->setChecked(m_bLapChart == 1);
    m_bRaceOrder = StoredNumber("PrintRaceOrder") != 0 ? 1 : 0;
    m_showRaceOrder->setChecked(m_bRaceOrder == 1);
    m_gridFormat->setChecked(m_bGridFormat != 0);
    m_imagePath->ModifyBrowseStyle(BES_GLYPH_ARROW | BES_GLYPH_FOLDER, BES_GLYPH | BES_FLAT | BES_GLYPH_SEARCH);
    m_imagePath->SetNotifyMessage(WM_BROWSE_CHANGED);
    m_imagePath->SetFilter(QStringLiteral("BMP Files (*.bmp)|*.bmp|"));
    // OnImagePathChosen converts the other way, with ChooserPathBytes, before it stores the path.
    m_imagePath->SetPathName(ChooserPathText(g_PrintImagePath));
}

void CDlgPrintNotes::accept()
{
    // The text is taken from the control and converted before the lock, so the race-data mutex is
    // held just for the assignment. Characters outside Latin-1 are not kept.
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
    StoreNumber("PrintImage", checked ? 1 : 0);
}

void CDlgPrintNotes::OnLapChartFormat(bool checked)
{
    ChooseChart(checked, m_bLapChart, "PrintLapChart", m_showRaceOrder, m_bRaceOrder, "PrintRaceOrder");
}

void CDlgPrintNotes::OnShowRaceOrder(bool checked)
{
    ChooseChart(checked, m_bRaceOrder, "PrintRaceOrder", m_lapChartFormat, m_bLapChart, "PrintLapChart");
}

// The common part of both chart handlers, which pass their own member and option key first and
// those of the other chart after. The members come by reference, so the assignments here change
// the dialog's state.
void CDlgPrintNotes::ChooseChart(bool checked, int &chosen, const char *chosenKey, QCheckBox *other,
                                 int &otherChosen, const char *otherKey)
{
    // Clearing a chart leaves the other choices as they are, so all three checks can be off.
    if (!checked) {
        chosen = 0;
        StoreNumber(chosenKey, 0);
        return;
    }
    // Lap chart clicked while race order is on: m_bLapChart becomes 1, m_bRaceOrder and
    // m_bGridFormat 0, and the options PrintLapChart 1 and PrintRaceOrder 0.
    m_gridFormat->setChecked(false);
    other->setChecked(false);
    chosen = 1;
    otherChosen = 0;
    m_bGridFormat = 0;
    StoreNumber(chosenKey, 1);
    StoreNumber(otherKey, 0);
}

void CDlgPrintNotes::OnGridFormat(bool checked)
{
    // The grid choice is held in m_bGridFormat alone, with no option written for it. Clearing it
    // does not bring back a chart that it switched off.
    if (!checked) {
        m_bGridFormat = 0;
        return;
    }
    m_lapChartFormat->setChecked(false);
    m_showRaceOrder->setChecked(false);
    m_bGridFormat = 1;
    m_bRaceOrder = 0;
    m_bLapChart = 0;
    StoreNumber("PrintRaceOrder", 0);
    StoreNumber("PrintLapChart", 0);
}

LRESULT CDlgPrintNotes::OnImagePathChosen(WPARAM wParam, LPARAM)
{
    // Other notices from the box leave the path and the stored option untouched.
    if (wParam != BROWSE_CHOSEN)
        return 0;
    g_PrintImagePath = ChooserPathBytes(m_imagePath->GetPathName());
    SetOptionText(kSection, "PrintImagePath", g_PrintImagePath);
    return 0;
}
