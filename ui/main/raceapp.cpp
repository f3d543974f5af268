#include "ui/main/raceapp.h"

#include "engine/options.h"
#include "platform/messagebox.h"
#include "platform/process.h"
#include "platform/qt/printjob.h"
#include "platform/qt/qtmessagetarget.h"
#include "platform/terminationsignals.h"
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
    // From here a logout, a shutdown or a kill ends the program as Exit does, after what it
    // writes, not half way through it.
    const TerminationSignals endings([target = window.Target()](int) {
        PostAppMessage(target, WM_ENDSESSION, 0, 0);
    });
    window.DoModal();
    // A printout is made or given up by now (Exit asks which, a signal gives it up): its thread,
    // which paints with the application's fonts, is joined before the application ends.
    WaitForPrintJobs();
    return 0;
}
