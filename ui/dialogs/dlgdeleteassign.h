#pragma once

#include "widgets/modaldialog.h"

#include <string>

class QListWidget;

// "Click on Assignments to Delete": the assignment lists of "Assign", of which the operator
// picks several (a click toggles an entry) and deletes their files with Delete, never the list
// being timed. The window's place is kept under "DlgDeleteAssign".
//
// The caller sets m_strTimed to the list being timed (empty when no session is timed) and, when
// the dialog ended with OK, takes m_strTimed as the Assign page's current list.
class CDlgDeleteAssign : public CModalDialog
{
public:
    static constexpr int kDialogId = 243;
    static constexpr int kListId = 1340;

    explicit CDlgDeleteAssign(QWidget *parent = nullptr);

    std::string m_strTimed;
    QListWidget *m_list;

    // Delete: the chosen lists after the operator's Yes; the dialog ends with OK also after No.
    void accept() override;
    void done(int result) override;

protected:
    void OnInitDialog() override;
};
