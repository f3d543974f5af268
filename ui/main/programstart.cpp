#include "ui/main/programstart.h"

#include "engine/runningcopy.h"
#include "engine/settingsstore.h"
#include "engine/startupfiles.h"
#include "options/optiontable.h"
#include "platform/messagebox.h"
#include "platform/process.h"
#include "ui/main/raceapp.h"

#include <csignal>
#include <memory>

int RunTavrick(const std::string &settingsFile)
{
    // A peer that goes away mid-send must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    // Peers holding connections must not use up the descriptors of the program's own files.
    RaiseOpenFilesLimit();

    // The settings store, in place before the main window and its session are made.
    const auto settings = settingsFile.empty() ? std::make_unique<CSettingsStore>()
                                               : std::make_unique<CSettingsStore>(settingsFile);
    SetSettingsStore(settings.get());
    // One copy runs in a data folder and on its settings (tavrick-settings must not write values
    // that it would undo either): a second one is told so and ends before it writes anything.
    RunningCopy copy;
    if (!copy.Hold(*settings, CurrentDirectory())) {
        ShowMessageBox(copy.Refusal(), "Tavrick", MB_OK, MB_ICONERROR);
        SetSettingsStore(nullptr);
        return RunningCopy::kRefusedStatus;
    }
    // A store on a read-only disk runs the program on its values; the operator hears that
    // changes are not kept.
    settings->TellIfChangesAreNotKept();
    // What a crash left of the atomic writes, in the data root (the working directory), beside
    // the settings and in the folders the operator chose for the files written there.
    RemoveLeftoverTemporaryFiles(CurrentDirectory(), settings->FileName(), StoredOutputFolders());

    CRaceApp app;
    const int status = app.InitInstance();
    SetSettingsStore(nullptr);
    return status;
}
