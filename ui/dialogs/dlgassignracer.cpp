/*
 * Lets the operator edit one racer's texts, looked up by transponder number. RunAssignRacer puts
 * the number into m_txId, OnInitDialog reads the racer's names by it into the edits, and accept
 * writes the edits back under the same number. The race data is held by reference and is written
 * only on OK, so Cancel leaves it as it was.
 */
#include "ui/dialogs/dlgassignracer.h"

#include "backoffice/assignracer.h"
#include "engine/racedata.h"
#include "platform/qt/latin1input.h"
#include "widgets/dialogtemplate.h"
#include "widgets/styledlabel.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

constexpr Qt::Alignment kLabelAlignment = Qt::AlignRight | Qt::AlignVCenter;

// Each byte becomes the character of the same code, so a text that is shown and not edited goes
// back to the store with the same bytes.
QString Latin1(const std::string &text)
{
    return QString::fromLatin1(text);
}

// The way back, one byte per character. A character outside Latin-1 has no byte here and cannot be
// kept.
std::string Latin1(const QLineEdit *edit)
{
    return edit->text().toLatin1().toStdString();
}

void ShowIfAny(QLineEdit *edit, const std::string &text)
{
    if (!text.empty())
        edit->setText(Latin1(text));
}

} // namespace

CDlgAssignRacer::CDlgAssignRacer(CRaceData &race, QWidget *parent)
    : CModalDialog(parent),
      m_editMisc(new QLineEdit(this)),
      m_editCarNumber(new QLineEdit(this)),
      m_editLastName(new QLineEdit(this)),
      m_editFirstName(new QLineEdit(this)),
      m_editTx(new QLineEdit(this)),
      m_lblSerial(new CStyledLabel(this)),
      m_race(race)
{
    setObjectName(ControlName(kDialogId));
    setWindowTitle(QStringLiteral("Assign"));
    DialogTemplate dialog(this, 212, 113);
    dialog.AddText(QStringLiteral("Serial Number:"), 7, 8, 56, 12, kLabelAlignment);
    dialog.Add(m_lblSerial, kSerialLabel, 68, 6, 100, 14);
    dialog.AddText(QStringLiteral("Car Number:"), 7, 26, 56, 12, kLabelAlignment);
    dialog.Add(m_editCarNumber, kCarNumberEdit, 68, 26, 136, 12);
    dialog.AddText(QStringLiteral("First Name:"), 7, 42, 56, 12, kLabelAlignment);
    dialog.Add(m_editFirstName, kFirstNameEdit, 68, 42, 136, 12);
    dialog.AddText(QStringLiteral("Last Name:"), 7, 58, 56, 12, kLabelAlignment);
    dialog.Add(m_editLastName, kLastNameEdit, 68, 58, 136, 12);
    dialog.AddText(QStringLiteral("Misc:"), 7, 74, 56, 12, kLabelAlignment);
    dialog.Add(m_editMisc, kMiscEdit, 68, 74, 136, 12);
    dialog.Add(m_editTx, kTxEdit, 180, 8, 24, 12);
    m_editTx->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_editTx));
    // The edit is never seen or typed into: it only carries the transponder number from
    // OnInitDialog to accept, while the operator sees the number in m_lblSerial.
    m_editTx->setEnabled(false);
    m_editTx->hide();
    // The racer's texts go into the results and recovery files, whose fields hold no comma.
    for (QLineEdit *text : {m_editCarNumber, m_editFirstName, m_editLastName, m_editMisc})
        MarkCommaFreeField(text);
    auto *ok = dialog.Add(new QPushButton(QStringLiteral("OK"), this), 1, 48, 93, 50, 14);
    auto *cancel = dialog.Add(new QPushButton(QStringLiteral("Cancel"), this), 2, 114, 93, 50, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CDlgAssignRacer::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgAssignRacer::reject);
}

void CDlgAssignRacer::OnInitDialog()
{
    // Must be filled even though it is hidden, because accept reads the number back from this
    // edit; left empty, it would turn m_txId into 0.
    m_editTx->setText(QString::number(m_txId));
    RacerNames names;
    // names starts out empty and ShowIfAny skips empty texts, so a field without a stored text
    // leaves its edit untouched.
    ReadRacerNames(m_race, m_txId, names);
    ShowIfAny(m_editCarNumber, names.carNo);
    ShowIfAny(m_editFirstName, names.firstName);
    ShowIfAny(m_editLastName, names.lastName);
    ShowIfAny(m_editMisc, names.misc);
    m_lblSerial->SetFontName(QStringLiteral("MS Sans Serif")).SetFontSize(12).SetFontBold(true);
    m_lblSerial->SetText(QString::number(m_txId));
}

void CDlgAssignRacer::accept()
{
    // Written before m_txId is read back, so the texts go to the racer whose names were loaded.
    // The four values go by position: car number, first name, last name, misc. An edit that was
    // emptied is passed on as an empty text.
    WriteRacerNames(m_race, m_txId,
                    {Latin1(m_editCarNumber), Latin1(m_editFirstName), Latin1(m_editLastName), Latin1(m_editMisc)});
    m_txId = m_editTx->text().toInt();
    CModalDialog::accept();
}

bool RunAssignRacer(CRaceData &race, std::int32_t txId, QWidget *parent)
{
    CDlgAssignRacer dialog(race, parent);
    // Has to be set before exec, since OnInitDialog looks the racer up by it; the default of 0
    // would be used otherwise.
    dialog.m_txId = txId;
    return dialog.exec() == QDialog::Accepted;
}
