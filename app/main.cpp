// Tavrick, the program at the timing desk. The working directory is the data root; the
// settings live in "tavrick.QSX" next to the program.

#include "engine/raceengine.h"
#include "engine/settingsstore.h"
#include "links/decoderlink.h"
#include "links/lapreceiverport.h"
#include "links/rmonitorserial.h"
#include "links/signwriter.h"
#include "engine/startupfiles.h"
#include "platform/process.h"
#include "platform/qt/filechooserhook.h"
#include "platform/qt/messageboxhook.h"
#include "ui/main/raceapp.h"

#include <QApplication>

#include <csignal>

int main(int argc, char *argv[])
{
    // A peer that goes away mid-send must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    // Peers holding connections must not use up the descriptors of the program's own files.
    RaiseOpenFilesLimit();

    QApplication application(argc, argv);
    InstallQtMessageBoxHook();
    InstallQtFileChooserHook();

    // The process-wide objects, all in place before the main window initialises.
    CSettingsStore settings;
    SetSettingsStore(&settings);
    // tavrick-settings must not write values that this program would undo.
    settings.HoldAgainstOtherWriters();
    // What a crash left of the atomic writes, in the data root (the working directory) and
    // beside the settings.
    RemoveLeftoverTemporaryFiles(CurrentDirectory(), settings.FileName());
    TheRaceData();
    TheRaceEngine();
    TheDecoderLink();
    TheSignWriter();
    TheLapReceiverPort();
    InstallRMonitorSerialSender();

    CRaceApp app;
    const int status = app.InitInstance();
    SetSettingsStore(nullptr);
    return status;
}
