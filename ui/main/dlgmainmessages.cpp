// The main window's own messages, and what it shows of the notices that the session's parts
// post to the session.

#include "ui/main/dlgmain.h"

#include "engine/windowmessages.h"
#include "links/decoderconnect.h"
#include "options/optiontable.h"
#include "ui/setup/dlgsetup.h"
#include "ui/timing/dlgtiming.h"
#include "widgets/colortabctrl.h"


LRESULT CDlgMain::OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CONNECT_DECODER: return OnConnectDecoder(wParam, lParam);
    case WM_COMMAND: return OnCommand(wParam, lParam) ? 1 : 0;
    case WM_CLOSE:
        close();
        return 0;
    case WM_ENDSESSION:
        OnEndSession();
        return 0;
    default:
        return 0;
    }
}

LRESULT CDlgMain::OnConnectDecoder(WPARAM, LPARAM)
{
    // A decoder that cannot be opened leaves the program running: a TCP one is looked for
    // again every few seconds by the link, a serial one waits for the operator to fix the port
    // on the Setup page, which opens the link again.
    ConnectDecoder(m_session.Link(), StoredDecoderEndpoint());
    if (m_pTiming)
        m_pTiming->SetTimer(kTimerOneSecond, 1000);
    return 0;
}

void CDlgMain::ShowNewPassings()
{
    if (m_tabCtrl->GetCurSel() == kSetupPage && m_pSetup)
        m_pSetup->RefreshDeviceStatus();
}

void CDlgMain::ShowDecoderStatus()
{
    if (m_pSetup)
        m_pSetup->ShowDecoderStatus();
}

void CDlgMain::ShowDecoderErrors()
{
    if (m_pTiming)
        m_pTiming->OnDecoderErrors();
}

void CDlgMain::ShowDeviceStatus()
{
    if (m_pSetup)
        m_pSetup->RefreshDeviceStatus();
}

void CDlgMain::ShowSignPortLost()
{
    if (m_pSetup)
        m_pSetup->OnSignPortLost();
}

void CDlgMain::ShowRecoveringSession()
{
    m_tabCtrl->SelectTab(kTimingPage);
    m_tabCtrl->update();
}
