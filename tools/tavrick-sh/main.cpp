// The test shell: the engine's and the links' process-wide objects without any window,
// driven by commands on standard input (see tools/README.md).
//   tavrick-sh [--settings FILE]
// The working directory is the data root.

#include "engine/options.h"
#include "engine/racedata.h"
#include "engine/raceengine.h"
#include "engine/settingsstore.h"
#include "engine/startupfiles.h"
#include "engine/windowmessages.h"
#include "platform/process.h"
#include "tools/tavrick-sh/enginecommands.h"
#include "tools/tavrick-sh/linkcommands.h"
#include "tools/tavrick-sh/resultscommands.h"
#include "tools/tavrick-sh/rmoncommands.h"
#include "tools/tavrick-sh/shell.h"
#include "tools/tavrick-sh/signcommands.h"
#include "tools/tavrick-sh/viewercommands.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

int main(int argc, char *argv[])
{
    std::unique_ptr<CSettingsStore> settings;
    if (argc == 3 && std::strcmp(argv[1], "--settings") == 0) {
        settings = std::make_unique<CSettingsStore>(argv[2]);
    } else if (argc == 1) {
        settings = std::make_unique<CSettingsStore>();
    } else {
        std::fprintf(stderr, "usage: tavrick-sh [--settings FILE]\n");
        return 2;
    }
    // Started as the program starts: the open-files limit raised, the store held against
    // tavrick-settings, what a crash left of the atomic writes removed.
    RaiseOpenFilesLimit();
    SetSettingsStore(settings.get());
    settings->HoldAgainstOtherWriters();
    g_WorkingDir = CurrentDirectory();
    RemoveLeftoverTemporaryFiles(g_WorkingDir, settings->FileName());
    LoadEngineOptions(TheRaceData());

    Shell shell;
    RegisterEngineCommands(shell);
    RegisterSignCommands(shell);
    ViewerCommands viewer(shell, TheRaceEngine());
    RegisterResultsCommands(shell);
    g_pMainDlg = &shell;
    {
        LinkCommands links(shell);
        RMonitorCommands rmonitor(shell);
        shell.Run(STDIN_FILENO);
    }
    g_pMainDlg = nullptr;
    SetSettingsStore(nullptr);
    return 0;
}
