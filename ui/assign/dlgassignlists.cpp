// The Assign page's list of lists and its commands: choosing a list, Add New, Delete, Delete
// Multiple and, in database mode, Select Event; the title and the four race parameters.

#include "ui/assign/dlgassign.h"

#include "backoffice/db/eventlist.h"
#include "ui/dialogs/dlgdeleteassign.h"
#include "ui/dialogs/dlgnewassignment.h"
#include "ui/dialogs/dlgselectevent.h"
#include "engine/options.h"
#include "engine/racedata.h"
#include "widgets/styledlabel.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {

QString Latin1(const std::string &text)
{
    return QString::fromLatin1(text);
}

// The way back from an edit to the model's text. Characters outside Latin-1 do not survive the
// conversion.
std::string Latin1(const QLineEdit *edit)
{
    return edit->text().toLatin1().toStdString();
}

} // namespace

// Commands change the model first and then call this, so that the page is drawn from the model
// alone. It does not set up the grid; where that is needed, ResetAssignGrid comes before it.
void CDlgAssign::ShowModel()
{
    ShowEntries();
    ShowGrid();
    ShowTitle();
    ShowParams();
}

void CDlgAssign::ShowEntries()
{
    const std::vector<std::string> &entries = m_model.Entries();
    m_fillingList = true;
    // The items are rebuilt only when a text or the count differs, so a refresh without news
    // leaves them alone. The count is compared first, which keeps the index into entries within
    // range.
    bool same = m_listAssign->count() == static_cast<int>(entries.size());
    for (int row = 0; same && row < m_listAssign->count(); ++row)
        same = m_listAssign->item(row)->text() == Latin1(entries[static_cast<std::size_t>(row)]);
    if (!same) {
        m_listAssign->clear();
        for (const std::string &entry : entries)
            m_listAssign->addItem(Latin1(entry));
    }
    const int selection = m_model.Selection();
    m_listAssign->setCurrentRow(selection);
    // Current row and highlight are separate things in a Qt item view; with no list selected both
    // are dropped.
    if (selection < 0)
        m_listAssign->clearSelection();
    m_fillingList = false;
}

void CDlgAssign::ShowTitle()
{
    m_lblTitle->SetText(Latin1(m_model.Title()));
}

void CDlgAssign::ShowParams()
{
    for (int param = CAssignModel::kLaps; param <= CAssignModel::kBreakout; ++param) {
        QLineEdit *edit = m_paramEdits[static_cast<std::size_t>(param)];
        // What the operator is typing is taken over when he leaves the edit, not overwritten.
        if (!edit->hasFocus())
            edit->setText(Latin1(m_model.ParamText(static_cast<CAssignModel::Param>(param))));
    }
}

void CDlgAssign::RefreshAssignmentList()
{
    m_model.RefreshAssignmentList();
    ShowModel();
}

void CDlgAssign::OnSelChangeAssignList()
{
    // Must come before the model moves on: ResetAssignGrid loads the saved widths again, and
    // widths the operator has dragged would be lost. An empty name means that no list is shown
    // whose widths could be kept.
    if (!m_model.Name().empty())
        SaveColumnWidths();
    m_model.OnSelChangeAssignList(m_listAssign->currentRow());
    // A list of the folder taken over starts the grid afresh; a moto leaves it as it is.
    if (!g_UseBackOfficeDb && m_model.Selection() >= 0)
        ResetAssignGrid();
    ShowModel();
}

bool CDlgAssign::ChooseList(const std::string &name)
{
    if (!m_model.Name().empty())
        SaveColumnWidths();
    const bool chosen = m_model.ChooseList(name);
    // When the model does not take the name, the grid keeps its set-up, but the page is still
    // shown afresh.
    if (chosen)
        ResetAssignGrid();
    ShowModel();
    return chosen;
}

void CDlgAssign::OnAddNew()
{
    CDlgNewAssignment dialog(m_race, this);
    dialog.exec();
    // The dialog's result is not asked for, so the list is read again after a cancel too.
    RefreshAssignmentList();
}

void CDlgAssign::OnDelete()
{
    if (m_model.Name().empty())
        return;
    // Stopped only after the check above, so each stop here is matched by the restart at the end.
    StopRefreshTimer();
    m_model.OnDelete();
    if (m_model.Name().empty())
        ResetAssignGrid();
    ShowModel();
    RestartRefreshTimer();
}

void CDlgAssign::OnDeleteMultiple()
{
    CDlgDeleteAssign dialog(this);
    dialog.m_strTimed = m_model.TimedListName();
    // The dialog runs its own event loop, in which the refresh timer would go on firing. The
    // restart lies outside the condition so that a cancel resumes it as well.
    StopRefreshTimer();
    if (dialog.exec() == QDialog::Accepted) {
        m_model.OnDeleteMultipleDone(dialog.m_strTimed);
        if (m_model.Name().empty())
            ResetAssignGrid();
        ShowModel();
    }
    RestartRefreshTimer();
}

void CDlgAssign::OnSelectEvent()
{
    CDlgSelectEvent dialog(m_db, g_Events, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_lblEventName->setText(Latin1(dialog.m_strEventName));
    RefreshAssignmentList();
}

// Hands the typed text to the model, then shows what the model holds, so the edit ends up with the
// model's reading and not necessarily the text as typed. The other three handlers work the same
// way.
void CDlgAssign::OnKillFocusLaps()
{
    m_model.OnKillFocusLaps(Latin1(m_editLaps));
    ShowParams();
}

void CDlgAssign::OnKillFocusLength()
{
    m_model.OnKillFocusLength(Latin1(m_editLength));
    ShowParams();
}

void CDlgAssign::OnKillFocusDuration()
{
    m_model.OnKillFocusDuration(Latin1(m_editDuration));
    ShowParams();
}

void CDlgAssign::OnKillFocusBreakout()
{
    m_model.OnKillFocusBreakout(Latin1(m_editBreakout));
    ShowParams();
}
