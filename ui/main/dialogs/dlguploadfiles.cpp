/*
 * Lets the operator check files of the upload folder and hands their names to the caller once the
 * dialog has closed. The caller sets m_strPattern before running it, since the list is filled from
 * that pattern on opening, and reads the result with GetChosenFiles() afterwards. Choosing a
 * results folder in the browse control sends a message that m_target routes to the conversion,
 * after which the list is read again. The rows carry names without the extension, which is put
 * back when the choice is handed over.
 */
#include "ui/main/dialogs/dlguploadfiles.h"

#include "engine/options.h"
#include "platform/messagebox.h"
#include "platform/qt/dialogunits.h"
#include "platform/qt/filechooserhook.h"
#include "platform/qt/qtmessagetarget.h"
#include "upload/resultsconversion.h"
#include "upload/uploadfolder.h"
#include "options/optiontable.h"
#include "widgets/browseedit.h"
#include "widgets/dialogtemplate.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Auto-default is switched off so that Enter goes to OK, the one button made default, even while
// another has the focus.
QPushButton *Button(QWidget *dialog, int id, const char *text)
{
    auto *button = new QPushButton(QString::fromLatin1(text), dialog);
    button->setObjectName(ControlName(id));
    button->setAutoDefault(false);
    return button;
}

} // namespace

CDlgUploadFiles::CDlgUploadFiles(CResultsConversionPage *page, QWidget *parent)
    : CModalDialog(parent),
      m_chkManualTimes(new QCheckBox(QStringLiteral("Show Manual Times"), this)),
      m_browse(new CBrowseEdit(this)),
      m_list(new QListWidget(this)),
      m_page(page),
      m_target(new QtMessageTarget(this, [this](std::uint32_t message, WPARAM wParam, LPARAM lParam) {
          // The browse control reports by message, not by signal; other messages are answered with
          // 0.
          return message == WM_BROWSE_CHANGED ? ConvertResultsFolder(wParam, lParam) : 0;
      }))
{
    setObjectName(ControlName(kDialogId));
    setWindowTitle(QStringLiteral("Current Races in Upload Directory - Select Files to Upload"));
    DialogTemplate(this, 329, 169);
    m_list->setObjectName(ControlName(kList));
    m_list->setSortingEnabled(true);
    m_chkManualTimes->setObjectName(ControlName(kManualTimes));
    m_browse->setObjectName(ControlName(kBrowse));
    m_browse->SetButtonText(QStringLiteral("Browse"));
    // The layout moves the template's controls but keeps their sizes as the least they get.
    m_browse->setMinimumSize(DialogUnitsToPixels(font(), 50, 14));
    m_browse->setEnabled(page != nullptr);
    auto *label = new QLabel(QStringLiteral("Generate Upload Data From Following Results Directory"), this);
    label->setObjectName(ControlName(kBrowseLabel));
    auto *selectAll = Button(this, kSelectAll, "Select All");
    auto *selectNone = Button(this, kSelectNone, "Select None");
    auto *deleteSelected = Button(this, kDeleteSelected, "Delete Selected");
    auto *ok = Button(this, 1, "OK");
    auto *cancel = Button(this, 2, "Cancel");
    ok->setDefault(true);

    // From top to bottom: the label, Browse and the list sharing the room, the check box, and
    // the row of buttons with OK and Cancel at its right end.
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(5, 5, 5, 5);
    root->addWidget(label);
    root->addWidget(m_browse);
    root->addWidget(m_list, 1);
    root->addWidget(m_chkManualTimes);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(5, 5, 5, 5);
    for (QPushButton *button : {selectAll, selectNone, deleteSelected})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    // The focus goes from the list to the check box and then to Browse, although Browse stands
    // above both.
    setTabOrder(m_list, m_chkManualTimes);
    setTabOrder(m_chkManualTimes, m_browse);

    connect(selectAll, &QPushButton::clicked, this, [this] { SetAllChecked(true); });
    connect(selectNone, &QPushButton::clicked, this, [this] { SetAllChecked(false); });
    connect(deleteSelected, &QPushButton::clicked, this, &CDlgUploadFiles::OnDeleteSelected);
    // clicked comes only from the operator, so the setChecked() in OnInitDialog does not write the
    // option back.
    connect(m_chkManualTimes, &QCheckBox::clicked, this, &CDlgUploadFiles::OnManualTimes);
    connect(ok, &QPushButton::clicked, this, &CDlgUploadFiles::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgUploadFiles::reject);
}

void CDlgUploadFiles::OnInitDialog()
{
    m_list->clear();
    m_browse->ModifyBrowseStyle(BES_GLYPH_ARROW | BES_GLYPH_FOLDER,
                                BES_GLYPH | BES_FLAT | BES_GLYPH_SEARCH | BES_FOLDER);
    // The message set here is the one m_target listens for; without it a chosen folder would never
    // reach ConvertResultsFolder.
    m_browse->SetNotifyMessage(WM_BROWSE_CHANGED);
    // The stored results folder, or the save folder while there is none.
    Option::AddRacesPath.Load();
    m_browse->SetPathName(ChooserPathText(g_AddRacesPath));
    m_chkManualTimes->setChecked(g_ShowManualTimes == 1);
    ListUploadFiles();
}

// The leading :: calls the free function that reads the folder; the member of the same name hides
// it here. An item built with the list as its parent is inserted by that alone. Every refill
// starts with all rows unchecked.
void CDlgUploadFiles::ListUploadFiles()
{
    m_list->clear();
    for (const std::string &row : ::ListUploadFiles(m_strPattern)) {
        auto *item = new QListWidgetItem(QString::fromLatin1(row), m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

std::vector<std::string> CDlgUploadFiles::CheckedRows() const
{
    std::vector<std::string> rows;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            rows.push_back(m_list->item(i)->text().toLatin1().toStdString());
    return rows;
}

void CDlgUploadFiles::SetAllChecked(bool checked)
{
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Reading the folder again, rather than removing the rows, keeps a file in the list that could not
// be deleted.
void CDlgUploadFiles::OnDeleteSelected()
{
    DeleteUploadFiles(CheckedRows());
    ListUploadFiles();
}

void CDlgUploadFiles::OnManualTimes(bool checked)
{
    Option::ShowManualTimes.SetOn(checked);
}

// Only a folder the operator has chosen starts a conversion, and only with a page to run it on and
// after the question is confirmed.
LRESULT CDlgUploadFiles::ConvertResultsFolder(WPARAM wParam, LPARAM)
{
    if (wParam != BROWSE_CHOSEN || !m_page)
        return 0;
    if (ShowMessageBox(kConvertQuestion, "Tavrick", MB_OKCANCEL, MB_ICONWARNING) != IDOK)
        return 0;
    const ResultsConversion result =
        ::ConvertResultsFolder(ChooserPathBytes(m_browse->GetPathName()), *m_page);
    // With nothing found the list is left alone, which also keeps the operator's check marks.
    if (result.found > 0)
        ListUploadFiles();
    return 0;
}

// The choice is saved before the dialog closes, because GetChosenFiles() reads m_chosen and not
// the list. reject() does not fill it, so a cancelled chooser hands over nothing.
void CDlgUploadFiles::accept()
{
    m_chosen = CheckedRows();
    CModalDialog::accept();
}

void CDlgUploadFiles::reject()
{
    m_list->clear();
    CModalDialog::reject();
}

// Appends without clearing `files` and returns the number chosen, not the size of the vector: with
// one name already in it and two rows chosen, it returns 2 and leaves three names.
int CDlgUploadFiles::GetChosenFiles(std::vector<std::string> &files) const
{
    for (const std::string &row : m_chosen)
        files.push_back(row + kUploadExtension);
    return static_cast<int>(m_chosen.size());
}
