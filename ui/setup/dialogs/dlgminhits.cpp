/*
 * Sets up the shared number dialog for the MinHits option and passes a warning text, for which the
 * base class adds a line and makes the window taller.
 */
#include "ui/setup/dialogs/dlgminhits.h"

#include "options/optiontable.h"

namespace {

constexpr const char *kWarning = "Beware: any crossings with hits below this value will be "
                                 "permanently discarded. They will not be grayed out.";

} // namespace

CDlgMinHits::CDlgMinHits(QWidget *parent)
    : CNumberEntryDialog({kDialogId, "Enter Min Hits Accepted (Squelch)", kValueEdit,
                          "Hits", Option::MinHits, false, kWarning},
                         parent)
{
}
