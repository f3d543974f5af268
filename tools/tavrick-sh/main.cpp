// The test shell: the session the program runs (its engine, links and outputs) without any
// window, driven by commands on standard input (see tools/README.md).
//   tavrick-sh [--settings FILE]
// The working directory is the data root.

#include "engine/options.h"
#include "engine/runningcopy.h"
#include "engine/settingsstore.h"
#include "engine/startupfiles.h"
#include "options/optiontable.h"
#include "outputs/sessionoutputs.h"
#include "platform/messagebox.h"
#include "platform/process.h"
#include "platform/tonesink.h"
#include "session/session.h"
#include "tools/tavrick-sh/alistcommands.h"
#include "tools/tavrick-sh/backofficecommands.h"
#include "tools/tavrick-sh/crossingeditcommands.h"
#include "tools/tavrick-sh/enginecommands.h"
#include "tools/tavrick-sh/eventcommands.h"
#include "tools/tavrick-sh/exportcommands.h"
#include "tools/tavrick-sh/ftpcommands.h"
#include "tools/tavrick-sh/lineupcommands.h"
#include "tools/tavrick-sh/linkcommands.h"
#include "tools/tavrick-sh/printcommands.h"
#include "tools/tavrick-sh/rmoncommands.h"
#include "tools/tavrick-sh/sessionshell.h"
#include "tools/tavrick-sh/shell.h"
#include "tools/tavrick-sh/signcommands.h"
#include "tools/tavrick-sh/viewercommands.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

int main(int argc, char *argv[])
{
    // The user's locale, as the program takes it when its window starts: what a locale changes
    // in the shell's files and lines it would change in the program's.
    std::setlocale(LC_ALL, "");
    std::unique_ptr<CSettingsStore> settings;
    if (argc == 3 && std::strcmp(argv[1], "--settings") == 0) {
        settings = std::make_unique<CSettingsStore>(argv[2]);
    } else if (argc == 1) {
        settings = std::make_unique<CSettingsStore>();
    } else {
        std::fprintf(stderr, "usage: tavrick-sh [--settings FILE]\n");
        return 2;
    }
    // Started as the program starts: the open-files limit raised, the store and the data root
    // held against tavrick-settings and a second copy, what a crash left of the atomic writes
    // removed.
    RaiseOpenFilesLimit();
    SetSettingsStore(settings.get());
    g_WorkingDir = CurrentDirectory();
    Shell shell;
    RunningCopy copy;
    if (!copy.Hold(*settings, g_WorkingDir)) {
        // A box line, and nothing timed, run or written here.
        ShowMessageBox(copy.Refusal());
        SetSettingsStore(nullptr);
        return RunningCopy::kRefusedStatus;
    }
    RemoveLeftoverTemporaryFiles(g_WorkingDir, settings->FileName(), StoredOutputFolders());

    {
        // The session with its live outputs, made on the shell's loop as the main window makes
        // it on its own; its decoder link is silent. The options then feed it, as the window
        // loads them once it is made.
        Session session(shell, MakeNullToneSink());
        LoadOptions();
        // Once a box can be shown: a box line.
        settings->TellIfChangesAreNotKept();
        SessionOutputs &outputs = session.Outputs();
        CRaceData &race = session.Race();
        RegisterLinkCommands(shell, session.Link());
        RegisterEngineCommands(shell, session);
        RegisterSignCommands(shell, session);
        ViewerCommands viewer(shell, outputs.Viewers());
        AlistCommands alist(shell, session);
        RegisterBackOfficeCommands(shell);
        PrintCommands print(shell, race);
        RegisterExportCommands(shell, race);
        RegisterLineupCommands(shell, race);
        RMonitorCommands rmonitor(shell, outputs.RMonitorFeed(), race, session.Engine());
        SessionShell sessionShell(shell, session);
        RegisterOptionCommands(shell, session);
        RegisterCrossingEditCommands(shell, session);
        FtpCommands ftp(shell, outputs, race);
        EventCommands events(shell, ftp.UploadServer(), session);
        shell.Run(STDIN_FILENO);
    }
    SetSettingsStore(nullptr);
    return 0;
}
