#pragma once

#include "widgets/modaldialog.h"

class CRaceData;
class QPlainTextEdit;

// The notes printed near the top of every HTML export page. It shows the race data's notes and
// on OK makes the edited text the new notes (its lines separated by CR LF); Cancel leaves them
// as they were, and the export does not go on.
class CDlgHtmlNotes : public CModalDialog
{
public:
    static constexpr int kDialogId = 185;
    static constexpr int kNotesEdit = 1181;

    explicit CDlgHtmlNotes(CRaceData &race, QWidget *parent = nullptr);

    QPlainTextEdit *m_editNotes;

    void accept() override;

protected:
    void OnInitDialog() override;

private:
    CRaceData &m_race;
};

// Runs the dialog modally with no parent window, as the HTML exports do; true on OK.
bool RunHtmlNotesDialog(CRaceData &race);
