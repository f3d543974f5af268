#include "links/viewerfeed.h"

#include "engine/options.h"
#include "engine/racedata.h"
#include "engine/scoredcrossing.h"
#include "links/viewermessages.h"

#include <mutex>

ViewerFeed::ViewerFeed(CRaceData &race, const MessageConnectionLimits &limits)
    : CMessageServer(limits), m_race(race)
{
}

ViewerFeed::~ViewerFeed()
{
    Stop();
}

int ViewerFeed::StartViewerServer(bool enabled, int port)
{
    Stop();
    // A change of port restarts the server; it must not open a port the operator has not
    // switched on.
    if (!enabled)
        return -1;
    return Start(port) ? 0 : -1;
}

void ViewerFeed::StopViewerServer()
{
    Stop();
}

void ViewerFeed::SendTo(bool toAll, int userId, const CNDKMessage &message)
{
    if (toAll)
        SendToAll(message);
    else
        SendToUser(userId, message);
}

void ViewerFeed::BroadcastViewerMessage(const CNDKMessage &message)
{
    if (g_ViewerServerOn)
        SendToAll(message);
}

void ViewerFeed::SendViewerMode(bool toAll, int userId)
{
    if (g_ViewerServerOn)
        SendTo(toAll, userId, BuildViewerModeMessage(m_race.m_bQualify != 0));
}

void ViewerFeed::SendRaceState(bool toAll, int userId)
{
    if (!g_ViewerServerOn)
        return;
    // Pre-start, scored caution and the red flag all count as green here.
    int state = ViewerRaceGreen;
    if (!m_race.m_bTiming)
        state = ViewerRaceStopped;
    else if (m_race.m_bCaution)
        state = ViewerRaceCaution;
    std::string className;
    {
        std::lock_guard lock(m_race.Mutex());
        className = m_race.m_strClass;
    }
    SendTo(toAll, userId, BuildRaceStateMessage(className, m_race.m_bQualify != 0, state));
}

void ViewerFeed::SendRunningOrder(bool toAll, int userId)
{
    if (!g_ViewerServerOn)
        return;
    std::lock_guard lock(m_race.Mutex());
    if (m_race.m_racers.IsEmpty() || !m_race.m_bTiming)
        return;
    // In qualifying the qualifying order takes the place of the standings from its first
    // place on; it holds only racers with laps.
    const bool qualify = m_race.m_bQualify == 1;
    int position = 1;
    for (const RacerRecord &standing : m_race.m_racers) {
        const std::size_t index = static_cast<std::size_t>(position - 1);
        const RacerRecord &racer =
            qualify && index < m_race.m_sortedRacers.GetSize() ? m_race.m_sortedRacers[index] : standing;
        if (racer.m_laps == 0)
            continue;
        SendTo(toAll, userId, BuildRacerLineMessage(m_race, racer, position));
        ++position;
    }
}

void ViewerFeed::SendResultsOrder(bool toAll, int userId)
{
    if (!g_ViewerServerOn)
        return;
    std::lock_guard lock(m_race.Mutex());
    int position = 1;
    for (const RacerRecord &racer : m_race.m_displayList) {
        if (racer.m_laps == 0)
            continue;
        SendTo(toAll, userId, BuildRacerLineMessage(m_race, racer, position));
        ++position;
    }
}

void ViewerFeed::SendCrossingLine(const ScoredCrossing &crossing, const RacerRecord &racer)
{
    if (!g_ViewerServerOn)
        return;
    const int place = m_race.m_bQualify ? crossing.m_qualifyingPlace : crossing.m_place;
    const int precision = static_cast<int>(g_Precision.load());
    BroadcastViewerMessage(BuildCrossingLineMessage(m_race, racer, crossing, place, precision));
}

bool ViewerFeed::IsConnectionAccepted()
{
    return true;
}

void ViewerFeed::OnViewerConnected(int userId)
{
}

void ViewerFeed::OnViewerMessage(int userId, CNDKMessage &message)
{
    switch (message.GetId()) {
    case kViewerJoin:
        // The join itself is not relayed: a message with id 0 never goes out.
        SendViewerMode(false, userId);
        SendRaceState(false, userId);
        SendRunningOrder(false, userId);
        break;
    case kViewerText: {
        std::string text;
        message.GetElementAt(0, text);
        message.SetElementAt(0, std::string());
        message.SetElementAt(1, text);
        SendToAllExcept(userId, message);
        break;
    }
    default:
        // The test message (3) and ids the program does not know are read and dropped.
        break;
    }
}

void ViewerFeed::OnViewerDisconnected(int userId, ViewerDisconnectReason reason)
{
    CNDKMessage removed(kViewerRemoved);
    removed.AddElement(std::string());
    SendToAll(removed);
}
