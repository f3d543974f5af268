/*
 * Shows the assignment titles in a list and passes the selected ones to DeleteChosenAssignments.
 * OnInitDialog restores the window's place and fills the list, accept collects the selection, and
 * done stores the place again. m_strTimed travels both ways: it goes into the deletion as the list
 * being timed and is replaced by what the deletion returns.
 */
#include "ui/dialogs/dlgdeleteassign.h"

#include "backoffice/assignfolder.h"
#include "backoffice/deleteassignments.h"
#include "widgets/dialogtemplate.h"
#include "widgets/windowplace.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr const char *kPlaceKey = "DlgDeleteAssign";
constexpr int kBorder = 5;

} // namespace

CDlgDeleteAssign::CDlgDeleteAssign(QWidget *parent) : CModalDialog(parent), m_list(new QListWidget(this))
{
    setObjectName(ControlName(kDialogId));
    setWindowTitle(QStringLiteral("Click on Assignments to Delete"));
    setSizeGripEnabled(true);
    DialogTemplate dialog(this, 233, 172);
    m_list->setObjectName(ControlName(kListId));
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    auto *remove = new QPushButton(QStringLiteral("Delete"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    remove->setObjectName(ControlName(1));
    cancel->setObjectName(ControlName(2));
    remove->setDefault(true);
    // Only the size of the converted 50 by 14 rectangle is used, as the layout below decides where
    // the buttons stand.
    for (QPushButton *button : {remove, cancel})
        button->setFixedSize(dialog.Rect(0, 0, 50, 14).size());
    connect(remove, &QPushButton::clicked, this, &CDlgDeleteAssign::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgDeleteAssign::reject);

    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    root->addWidget(m_list, 1);
    auto *buttons = new QVBoxLayout;
    buttons->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    buttons->addWidget(remove);
    buttons->addWidget(cancel);
    // Takes up the spare height, so both buttons stay at the top when the window is made taller.
    buttons->addStretch(1);
    root->addLayout(buttons);
}

void CDlgDeleteAssign::OnInitDialog()
{
    // Without a stored place the dialog keeps the size and position it already has.
    if (const std::optional<QRect> place = StoredWindowPlace(kPlaceKey))
        setGeometry(*place);
    std::vector<std::string> titles = ListAssignmentTitles();
    SortStrings(titles, true, true);
    // The list keeps its entries in alphabetical order, letters compared without regard to case.
    std::stable_sort(titles.begin(), titles.end(), [](const std::string &a, const std::string &b) {
        // Titles that differ only in case, such as "Club" and "CLUB", compare equal here; the
        // stable sort then leaves them in the order SortStrings gave them.
        return FoldCase(a) < FoldCase(b);
    });
    for (const std::string &title : titles)
        m_list->addItem(QString::fromLatin1(title));
}

void CDlgDeleteAssign::accept()
{
    std::vector<std::string> chosen;
    // Walking the rows gives the titles in list order, whatever order they were clicked in. With
    // nothing selected, chosen stays empty and is still passed on.
    for (int row = 0; row < m_list->count(); ++row)
        if (m_list->item(row)->isSelected())
            chosen.push_back(m_list->item(row)->text().toLatin1().toStdString());
    m_strTimed = DeleteChosenAssignments(chosen, m_strTimed);
    CModalDialog::accept();
}

void CDlgDeleteAssign::done(int result)
{
    // QDialog's accept and reject both end in done, so the place is kept after Cancel as well as
    // after Delete.
    StoreWindowPlace(kPlaceKey, geometry());
    CModalDialog::done(result);
}
