#pragma once

#include <functional>

class QDialog;

// The pages run their modal dialogs through one runner, as message boxes go through their hook:
// without one a dialog runs modally (exec); a test installs a runner that shows the dialog, works
// its controls and ends it, so that no test waits on a dialog. The result is the dialog's
// (QDialog::Accepted or QDialog::Rejected).
using DialogRunner = std::function<int(QDialog &dialog)>;

// Returns the previous runner so that a test can put it back.
DialogRunner SetDialogRunner(DialogRunner runner);

int RunDialog(QDialog &dialog);
