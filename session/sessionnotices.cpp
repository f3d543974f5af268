// The session as the inbox of its parts: what follows each notice that the decoder link, the
// scoreboard writer, the Assign page's take-over and the Setup page post to it, run on the
// session's loop; the window is told only what it shows.

#include "session/session.h"

#include "engine/windowmessages.h"
#include "platform/messagebox.h"

namespace {

const char *const kProgramTitle = "Tavrick";

} // namespace

void Session::SetNoticeView(SessionNoticeView *view)
{
    m_noticeView = view ? view : &m_noNoticeView;
}

void Session::FollowNewCrossings()
{
    m_followCrossings.Ask();
}

LRESULT Session::OnNotice(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    m_noticeView->NoticeArrived(message, wParam, lParam);
    switch (message) {
    case WM_DECODER_PASSINGS:
        FollowNewCrossings();
        break;
    case WM_DECODER_STATUS:
        m_commands.UpdateFlagButtons();
        m_noticeView->ShowDecoderStatus();
        break;
    case WM_DECODER_ERRORS:
        m_errorsShown.Ask();
        break;
    case WM_DECODER_NOT_FOUND:
        ShowMessageBox("Can't Find VKT - Check Power. Check and Select Port");
        break;
    case WM_DECODER_LINK_LOST:
        ShowMessageBox(wParam != 0 ? "Connection to Decoder Lost!"
                                   : "Serial Port Error! Connection to Decoder Lost!",
                       kProgramTitle, MB_OK, MB_ICONWARNING);
        m_engine.m_interfaceSerial = 0;
        m_engine.m_decoderSerial = 0;
        m_engine.m_daisySerial = 0;
        // The operator has seen it: the link goes on looking for the decoder by itself, so that
        // one back on the network is timed with again, without a box for every attempt.
        if (wParam != 0)
            m_link.ReconnectTcp();
        m_noticeView->ShowDeviceStatus();
        break;
    case WM_SIGN_PORT_LOST:
        m_noticeView->ShowSignPortLost();
        ShowMessageBox("Serial Port Error! Connection to Scoreboard Lost!", kProgramTitle, MB_OK,
                       MB_ICONWARNING);
        break;
    case WM_DECODER_HAS_DATA:
        if (m_commands.AskRecoveryQuestion() != SessionCommands::RecoveryAnswer::Recover)
            break;
        m_noticeView->ShowRecoveringSession();
        m_commands.RecoverSession();
        m_noticeView->StartFtpTimer();
        break;
    default:
        break;
    }
    return 0;
}
