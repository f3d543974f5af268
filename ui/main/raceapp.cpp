#include "ui/main/raceapp.h"

#include "engine/options.h"
#include "platform/messagebox.h"
#include "platform/process.h"
#include "ui/main/dlgmain.h"

bool CRaceApp::RecordDataRoot()
{
    g_WorkingDir = CurrentDirectory();
    if (!g_WorkingDir.empty())
        return true;
    ShowMessageBox("Tavrick cannot determine the folder it was started in.  That folder holds "
                   "the results, assignments and exports, so Tavrick does not start without it."
                   "\n\nStart Tavrick from its data folder.",
                   "Tavrick", MB_OK, MB_ICONERROR);
    return false;
}

int CRaceApp::InitInstance()
{
    if (!RecordDataRoot())
        return 1;
    CDlgMain window;
    window.DoModal();
    return 0;
}
