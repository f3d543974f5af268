/*
 * Runs the results upload and its settings as modal dialogs, lending the server object callbacks
 * for the windows it needs.
 */
#include "reports/dialogs/uploadcommands.h"

#include "reports/dialogs/dlgstatus.h"
#include "reports/dialogs/dlguploadsettings.h"
#include "reports/ftp/uploadserver.h"

void RunUploadResults(CUploadServer &server, bool timing, CResultsConversionPage *conversion,
                      const CDlgEventManagement::NewEventPrompt &askNewEvent, QWidget *parent)
{
    // The first callback holds references to this function's parameters, so it may run only until
    // OnUploadResults returns.
    server.OnUploadResults(
        timing,
        [&] {
            CDlgEventManagement dialog(server, conversion, parent);
            dialog.SetNewEventPrompt(askNewEvent);
            dialog.exec();
        },
        [parent](const std::function<bool()> &connect) {
            return ConnectWithStatusWindow(connect, parent);
        });
}

bool RunUploadSettings(QWidget *parent)
{
    CDlgUploadSettings dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}
