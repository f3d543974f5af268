// The main window's handlers of the notifications that the worker threads and the output links
// post to the user interface.

#include "ui/main/dlgmain.h"

#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/windowmessages.h"
#include "links/decoderconnect.h"
#include "links/decoderlink.h"
#include "platform/controlnotify.h"
#include "platform/messagebox.h"
#include "options/optiontable.h"
#include "platform/qt/coalescedcall.h"
#include "ui/setup/dlgsetup.h"
#include "ui/timing/dlgtiming.h"
#include "widgets/colortabctrl.h"


LRESULT CDlgMain::OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DECODER_PASSINGS: return OnDecoderPassings(wParam, lParam);
    case WM_DECODER_NOT_FOUND: return OnDecoderNotFound(wParam, lParam);
    case WM_DECODER_HAS_DATA: return OnDecoderHasData(wParam, lParam);
    case WM_DECODER_STATUS: return OnDecoderStatus(wParam, lParam);
    case WM_CONNECT_DECODER: return OnConnectDecoder(wParam, lParam);
    case WM_DECODER_ERRORS: return OnDecoderErrors(wParam, lParam);
    case WM_DECODER_LINK_LOST: return OnDecoderLinkLost(wParam, lParam);
    case WM_SIGN_PORT_LOST: return OnSignPortLost(wParam, lParam);
    case WM_COMMAND: return OnCommand(wParam, lParam) ? 1 : 0;
    case WM_CLOSE:
        close();
        return 0;
    default:
        return 0;
    }
}

LRESULT CDlgMain::OnConnectDecoder(WPARAM, LPARAM)
{
    // A decoder that cannot be opened leaves the program running with the link closed; the
    // operator fixes the port on the Setup page, which opens the link again.
    ConnectDecoder(m_session.Link(), StoredDecoderEndpoint());
    if (m_pTiming)
        m_pTiming->SetTimer(kTimerOneSecond, 1000);
    return 0;
}

LRESULT CDlgMain::OnDecoderPassings(WPARAM, LPARAM)
{
    m_passingsShown->Ask();
    return 0;
}

bool CDlgMain::PassingsWaitingToBeShown() const
{
    return m_passingsShown->IsPending();
}

void CDlgMain::ShowNewPassings()
{
    const int tab = m_tabCtrl->GetCurSel();
    if (tab == 0 && m_pSetup)
        m_pSetup->RefreshDeviceStatus();
    else if ((tab == 1 || tab == 2) && m_pTiming)
        m_pTiming->OnPassingsChanged();
}

LRESULT CDlgMain::OnDecoderStatus(WPARAM, LPARAM)
{
    if (m_pTiming)
        m_pTiming->UpdateFlagButtons();
    if (m_pSetup)
        m_pSetup->ShowDecoderStatus();
    return 0;
}

LRESULT CDlgMain::OnDecoderErrors(WPARAM, LPARAM)
{
    m_errorsShown->Ask();
    return 0;
}

LRESULT CDlgMain::OnDecoderNotFound(WPARAM, LPARAM)
{
    ShowMessageBox("Can't Find VKT - Check Power. Check and Select Port");
    return 0;
}

LRESULT CDlgMain::OnDecoderLinkLost(WPARAM wParam, LPARAM)
{
    ShowMessageBox(wParam != 0 ? "Connection to Decoder Lost!"
                               : "Serial Port Error! Connection to Decoder Lost!",
                   "Tavrick", MB_OK, MB_ICONWARNING);
    CRaceEngine &engine = m_session.Engine();
    engine.m_interfaceSerial = 0;
    engine.m_decoderSerial = 0;
    engine.m_daisySerial = 0;
    if (m_pSetup)
        m_pSetup->RefreshDeviceStatus();
    return 0;
}

LRESULT CDlgMain::OnSignPortLost(WPARAM, LPARAM)
{
    if (m_pSetup)
        m_pSetup->OnSignPortLost();
    ShowMessageBox("Serial Port Error! Connection to Scoreboard Lost!", "Tavrick", MB_OK,
                   MB_ICONWARNING);
    return 0;
}

LRESULT CDlgMain::OnDecoderHasData(WPARAM, LPARAM)
{
    if (!m_pTiming || m_pTiming->ShownSession().Commands().AskRecoveryQuestion() !=
                          SessionCommands::RecoveryAnswer::Recover)
        return 0;
    m_tabCtrl->SelectTab(2);
    m_tabCtrl->update();
    m_pTiming->ShownSession().Commands().RecoverSession();
    m_pTiming->StartFtpTimer();
    return 0;
}
