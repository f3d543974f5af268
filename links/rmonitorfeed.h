#pragma once

#include "links/socketsession.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

class CRaceData;
class CRaceEngine;
struct RacerRecord;
struct ScoredCrossing;

// The RMonitor feed: the live state of a session as RMonitor records, sent to the TCP clients
// of the feed's own server (at most 20 at a time) and queued for the RMonitor serial sender.
// The session's live outputs own it (SessionOutputs); the Timing page runs its server and
// forwards to it. Everything here runs on the user-interface thread, and the slots' socket
// workers only post WM_SOCKET_EVENT to the owner, which hands it to OnRMonitorSocketEvent.
//
// A client that stops reading never holds the feed up: every send to a client is only queued
// (the slot's worker sends it), and a client whose queue overflows, or that has not taken
// records queued several seconds ago (its system's buffers counted as not taken), is closed,
// so that its slot is free for a scoreboard that reads. A slot more than the clients listens
// when every client slot is held: a new client then makes the held one that has taken least
// give way, so that clients that never read cannot lock a real scoreboard out.
class CRMonitorFeed
{
public:
    static constexpr int kSlotCount = 20;
    static constexpr std::uint32_t kDefaultPort = 50000;

    CRMonitorFeed(CRaceData &race, CRaceEngine &engine);
    ~CRMonitorFeed();
    CRMonitorFeed(const CRMonitorFeed &) = delete;
    CRMonitorFeed &operator=(const CRMonitorFeed &) = delete;

    // The window that receives the slots' events; not owned.
    void SetOwner(MessageTarget *owner) { m_pOwner = owner; }
    // Bytes that may wait for one client before it counts as having stopped reading.
    void SetClientQueueLimit(std::size_t bytes) { m_clientQueueLimit = bytes; }
    // How long records may wait for a client before it counts as having stopped reading.
    void SetClientStallLimit(std::chrono::milliseconds limit) { m_clientStallLimit = limit; }
    static constexpr std::chrono::milliseconds kClientStallLimit{10000};

    // Starts listening on the port ("RMonitor"/"Port"), which every later listener of the
    // server takes too; false when the port cannot be listened on.
    bool StartRMonitorServer(int port);
    // Closes every client and the listener.
    void StopRMonitorServer();
    // The first closed slot becomes the listener; null when every slot is open (never while the
    // server runs: a slot more than the clients is kept for listening).
    void PickListenerSlot();
    // The listener slot listens on the configured port and starts its worker.
    bool ListenRMonitor();
    // Handler of WM_SOCKET_EVENT: wParam the event code, lParam the slot. Always 1.
    LRESULT OnRMonitorSocketEvent(WPARAM code, LPARAM session);

    // Appends CR LF and sends the line to the TCP clients and the serial queues, each when its
    // output is on and no recovery runs.
    void SendRMonitorLine(const std::string &line);

    // The single records.
    void SendRMonitorCompetitor(const std::string &carNo, std::int32_t txId,
                                const std::string &firstName, const std::string &lastName,
                                const std::string &nationality, int classNo,
                                const std::string &misc);
    void SendRMonitorRunInfo(int runNo, const std::string &runText);
    void SendRMonitorClassInfo(int classNo, const std::string &className);
    void SendRMonitorSetting(const std::string &name, const std::string &value);
    void SendRMonitorTrackName(const std::string &value);
    void SendRMonitorTrackLength(const std::string &value);
    void SendRMonitorHeartbeat(int lapsToGo, const std::string &timeToGo,
                               const std::string &timeOfDay, const std::string &raceTime);
    void SendRMonitorRaceInfo(int position, const std::string &registration, int laps,
                              const std::string &totalTime);
    void SendRMonitorQualInfo(int place, const std::string &registration, int bestLapNo,
                              const std::string &bestLapTime);
    // Forgets what was sent (both snapshots, both serial queues), then sends $I.
    void SendRMonitorInit();
    void SendRMonitorPassing(const std::string &registration, const std::string &lapTime,
                             const std::string &totalTime);

    // Every racer of the standings.
    void SendRMonitorCompetitors();
    // $G from the position on down to where the racer there stood before; every position when
    // the argument is below 1.
    void SendRMonitorRaceInfoAll(int firstPosition);
    // $H likewise for the qualifying order, only while a session is timed.
    void SendRMonitorQualInfoAll(int firstPlace);
    void RebuildQualifyingOrder();

    // The bursts.
    void ResendRMonitorHeader();
    void SendRMonitorSessionStart();
    // The Timing page's "Refresh Network".
    void SendRMonitorRefresh();
    // The records of a crossing published, for his racer (his record in the standings and his
    // 1-based place in them now): the competitor once per racer, the passing with the lap and
    // total time of that crossing, and the positions and places that may have moved since,
    // whatever the flag state: for a caller that has checked it and holds the race-data mutex
    // (the per-crossing outputs).
    void SendRMonitorCrossingRecords(const ScoredCrossing &crossing, RacerRecord &racer, int place);

    // Clients connected now, and whether a slot listens for the next one.
    int ClientCount() const;
    bool IsListening() const;

private:
    // While one lives, what goes to the clients is gathered and handed to each of them when
    // it ends.
    class HoldClientSends
    {
    public:
        explicit HoldClientSends(CRMonitorFeed &feed);
        ~HoldClientSends();
        HoldClientSends(const HoldClientSends &) = delete;
        HoldClientSends &operator=(const HoldClientSends &) = delete;

    private:
        CRMonitorFeed &m_feed;
        bool m_outer;
    };

    bool AnyOutputOn() const;
    // The walks of SendRMonitorRaceInfoAll and SendRMonitorQualInfoAll, for a caller that holds
    // the race-data mutex.
    void SendRaceInfoFrom(int firstPosition);
    void SendQualInfoFrom(int firstPlace);
    // After each record the processor is yielded, so that the slots' workers get to what it
    // queued; not between the records of one crossing, which reach the workers together.
    void YieldUnlessHeld();
    CSocketSession *FindSlot(LPARAM session);
    void SendToClients(const std::string &bytes);
    void SendTo(CSocketSession &slot, const std::string &bytes);
    // Closes the slot and, unless a client's opening burst is under way, makes sure that a
    // slot listens for the next client.
    void DropSlot(CSocketSession &slot);
    // With every client slot held, the client of another slot than the new one that has taken
    // least gives way.
    void MakeRoomFor(const CSocketSession &newClient);
    void RearmListener();
    void SendOpeningBurst();
    // $B, $E "TRACKNAME", $E "TRACKLENGTH", $C.
    void SendHeaderRecords(const std::string &runText);
    // The class name, and with it the start's time of day when the session has a date.
    std::string ClassName() const;
    std::string SessionRunText() const;

    CRaceData &m_race;
    CRaceEngine &m_engine;
    MessageTarget *m_pOwner = nullptr;
    std::size_t m_clientQueueLimit = 256 * 1024;
    std::chrono::milliseconds m_clientStallLimit = kClientStallLimit;

    // The client slots and the one that listens when all of them are held.
    std::array<CSocketSession, kSlotCount + 1> m_rmonSessions;
    CSocketSession *m_pRMonListener = nullptr;
    // Between a start and a stop of the server: only then is a freed slot armed again.
    bool m_serverStarted = false;
    int m_port = static_cast<int>(kDefaultPort);
    std::uint8_t m_bRMonOpening = 0;
    // The marks of the standings and of the qualifying order as their positions were last sent
    // ($G, $H); 0 when nothing tells.
    std::uint64_t m_rmonRaceMark = 0;
    std::uint64_t m_rmonQualMark = 0;
    bool m_holdingSends = false;
    std::string m_heldSends;
};
