#pragma once

#include "widgets/modaldialog.h"

#include <cstdint>

class QLineEdit;

// A small dialog that enters one whole number of an option: an edit, the unit beside it and OK
// and Cancel. It opens with the option's value and on OK stores the number of the edit's text
// through the option table (which keeps it in the option's range) and closes; Cancel changes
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
        const char *key;
        // Only digits can be typed.
        bool digitsOnly;
        // A line of warning under the edit, or null.
        const char *warning;
    };

    CNumberEntryDialog(const Layout &layout, QWidget *parent);

    // The value the dialog opens with, from the option's mirror.
    virtual std::uint32_t ShownValue() const = 0;

    void OnInitDialog() override;

private:
    QLineEdit *m_edit;

    const char *m_key;
};
