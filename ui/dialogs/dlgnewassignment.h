#pragma once

#include "widgets/modaldialog.h"

class CRaceData;
class QLineEdit;

// "New Assignment": the name of a new assignment list. OK makes the list's two files in
// "Assign" and ends the dialog; an empty name, or one that would not stay a file of the
// folder, is refused with a box and the dialog stays open.
class CDlgNewAssignment : public CModalDialog
{
public:
    static constexpr int kDialogId = 164;
    static constexpr int kNameEdit = 1115;

    explicit CDlgNewAssignment(CRaceData &race, QWidget *parent = nullptr);

    QLineEdit *NameEdit() const { return m_name; }
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    CRaceData &m_race;
    QLineEdit *m_name;
};
