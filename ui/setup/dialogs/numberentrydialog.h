#pragma once

#include "options/option.h"
#include "widgets/modaldialog.h"

#include <cstdint>

class QLineEdit;

// A small dialog that enters one whole number of an option: an edit, the unit beside it and OK
// and Cancel. It opens with the option's value in effect and on OK stores the number of the
// edit's text through the option (which keeps it in its range) and closes; Cancel changes
// nothing.
class CNumberEntryDialog : public CModalDialog
{
public:
    void accept() override;

protected:
    struct Layout
    {
        int dialogId;
        const char *caption;
        int editId;
        const char *unit;
        const NumberOption &option;
        // Only digits can be typed.
        bool digitsOnly;
        // A line of warning under the edit, or null.
        const char *warning;
    };

    CNumberEntryDialog(const Layout &layout, QWidget *parent);

    void OnInitDialog() override;

private:
    QLineEdit *m_edit;

    const NumberOption &m_option;
};
