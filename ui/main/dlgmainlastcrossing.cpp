// The main window's handler of each crossing that the decoder reader hands over and waits for.

#include "ui/main/dlgmain.h"

LRESULT CDlgMain::OnLastCrossing(WPARAM number, LPARAM)
{
    return m_session.OnLastCrossing(number);
}
