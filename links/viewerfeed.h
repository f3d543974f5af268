#pragma once

#include "links/messageserver.h"

#include <cstdint>

class CRaceData;
struct RacerRecord;
struct ScoredCrossing;

// The viewer feed of a session: the viewer server with the program's answers to its
// viewers and the senders of the running order, the race state and each racer's line, each of
// which does nothing while g_ViewerServerOn is 0. The session's live outputs own one
// (SessionOutputs); whoever owns those pumps it from its event loop.
class ViewerFeed : public CMessageServer
{
public:
    explicit ViewerFeed(CRaceData &race, const MessageConnectionLimits &limits = {});
    ~ViewerFeed() override;

    // Restarts the server on the port ("Network"/"Port") when the output is enabled
    // ("Network"/"EnableServer"); 0 when it listens, -1 when it is off or the start failed.
    int StartViewerServer(bool enabled, int port);
    void StopViewerServer();

    void BroadcastViewerMessage(const CNDKMessage &message);
    void SendViewerMode(bool toAll, int userId);
    void SendRaceState(bool toAll, int userId);
    void SendRunningOrder(bool toAll, int userId);
    void SendResultsOrder(bool toAll, int userId);
    // The line of the racer of a crossing scored and announced (his record in the standings),
    // with what the crossing made of him, with the lap times to the decimals of "Precision":
    // for a caller that has checked the flag state and holds the race-data mutex (the
    // per-crossing outputs).
    void SendCrossingLine(const ScoredCrossing &crossing, const RacerRecord &racer);

protected:
    bool IsConnectionAccepted() override;
    void OnViewerConnected(int userId) override;
    void OnViewerMessage(int userId, CNDKMessage &message) override;
    void OnViewerDisconnected(int userId, ViewerDisconnectReason reason) override;

private:
    void SendTo(bool toAll, int userId, const CNDKMessage &message);

    CRaceData &m_race;
};
