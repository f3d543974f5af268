/*
 * Opens the upload dialogs for the main window. One RunUploadResults gives the server two
 * callbacks, one to run the event dialog and one to connect behind a status window; the other
 * builds the file conversion and forwards to the first.
 */
#include "ui/main/dialogs/uploadcommands.h"

#include "engine/racedata.h"
#include "ui/main/dialogs/dlgstatus.h"
#include "ui/main/dialogs/dlguploadsettings.h"
#include "reports/ftp/uploadserver.h"
#include "upload/resultsconversion.h"

void RunUploadResults(CUploadServer &server, bool timing, CResultsConversionPage *conversion,
                      const CDlgEventManagement::NewEventPrompt &askNewEvent, QWidget *parent)
{
    server.OnUploadResults(
        timing,
        [&] {
            CDlgEventManagement dialog(server, conversion, parent);
            dialog.SetNewEventPrompt(askNewEvent);
            dialog.exec();
        },
        [&server, parent](const std::function<bool()> &connect) {
            return ConnectWithStatusWindow(connect, [&server] { server.GiveUpConnect(); }, parent);
        });
}

void RunUploadResults(CUploadServer &server, CResultsCommandPage &timingPage,
                      CResultsFileCommands &commands, CRaceData &race,
                      const CDlgEventManagement::NewEventPrompt &askNewEvent, QWidget *parent)
{
    // The conversion is a local passed on by address, so it must outlive the forwarded call, which
    // holds here because the dialog runs modally inside it.
    CResultsFileConversion conversion(timingPage, commands, race);
    RunUploadResults(server, race.m_bTiming != 0, &conversion, askNewEvent, parent);
}

bool RunUploadSettings(QWidget *parent)
{
    CDlgUploadSettings dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}
