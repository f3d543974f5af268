/*
 * Holds the one replaceable function that modal dialogs pass through; it starts empty, and
 * RunDialog then falls back to exec().
 */
#include "widgets/dialogrunner.h"

#include <QDialog>

#include <utility>

namespace {

DialogRunner &Runner()
{
    static DialogRunner runner;
    return runner;
}

} // namespace

DialogRunner SetDialogRunner(DialogRunner runner)
{
    return std::exchange(Runner(), std::move(runner));
}

int RunDialog(QDialog &dialog)
{
    if (const DialogRunner &runner = Runner())
        return runner(dialog);
    return dialog.exec();
}
