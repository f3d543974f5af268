// What the pages beside the session's view ask of it, each reaching that view through the
// session: an option set on the Setup page, an assignment list taken over on the Assign page.

#include "session/session.h"

#include "core/scoringoptions.h"

#include <mutex>

void Session::FollowOption(const OptionHandle &option)
{
    if (FollowScoringOption(option, m_race, m_outputs, *m_view))
        FollowNewCrossings();
}

void Session::ShowTransponderCheck(bool reset)
{
    m_view->ShowTransponderCheck(reset);
}

void Session::ResendRMonitorHeader()
{
    m_outputs.RMonitorFeed().ResendRMonitorHeader();
}

void Session::SendRunningOrder()
{
    m_outputs.Viewers().SendRunningOrder(true, 0);
}

void Session::SendRaceState()
{
    m_outputs.Viewers().SendRaceState(true, 0);
}

void Session::ClearBoard()
{
    m_sign.ClearBoard();
}

// The boards read the standings: under the race data's hold, as every refresh.
void Session::RefreshBoard()
{
    std::lock_guard lock(m_race.Mutex());
    m_sign.RefreshBoard();
}
