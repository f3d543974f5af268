/*
 * Runs the TCP side of the feed: one array of sockets serves both as listener and as clients, and
 * m_pRMonListener alone tells which slot is the listener. When a connection arrives, that slot
 * gets its opening burst while it is still the listener, then becomes a client as another closed
 * slot takes over listening. Lines pass from SendRMonitorLine through SendToClients to SendTo,
 * which drops a slot that refuses its bytes; a drop can in turn arm a new listener.
 */
#include "links/rmonitorfeed.h"

#include "engine/options.h"
#include "engine/raceengine.h"
#include "links/rmonitorrecords.h"
#include "platform/cformat.h"
#include "platform/sockets.h"

#include <ctime>
#include <mutex>
#include <thread>

namespace {

std::tm LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

} // namespace

CRMonitorFeed::CRMonitorFeed(CRaceData &race, CRaceEngine &engine) : m_race(race), m_engine(engine)
{
}

CRMonitorFeed::~CRMonitorFeed()
{
    StopRMonitorServer();
}

bool CRMonitorFeed::AnyOutputOn() const
{
    return g_RMonitorTcpOn != 0 || g_RMonitorSerialOn != 0;
}

bool CRMonitorFeed::StartRMonitorServer(int port)
{
    // A start while running is a restart, on the port configured now.
    StopRMonitorServer();
    m_port = port;
    // The slots take the owner here, so a SetOwner made later reaches them only at the next start.
    for (CSocketSession &slot : m_rmonSessions) {
        slot.SetOwner(m_pOwner);
        slot.SetServerMode(1);
    }
    // Set before listening is tried: if that fails, a later DropSlot still tries again through
    // RearmListener.
    m_serverStarted = true;
    PickListenerSlot();
    return ListenRMonitor();
}

void CRMonitorFeed::StopRMonitorServer()
{
    // Cleared first, as RearmListener does nothing while it is false and so cannot open the port
    // again after a stop.
    m_serverStarted = false;
    for (CSocketSession &slot : m_rmonSessions)
        if (slot.IsOpen() || slot.IsRunning())
            slot.StopWorker();
    m_pRMonListener = nullptr;
}

void CRMonitorFeed::PickListenerSlot()
{
    m_pRMonListener = nullptr;
    for (CSocketSession &slot : m_rmonSessions) {
        if (!slot.IsOpen()) {
            m_pRMonListener = &slot;
            return;
        }
    }
}

bool CRMonitorFeed::ListenRMonitor()
{
    CSocketSession *slot = m_pRMonListener;
    if (!slot)
        return false;
    // A worker that ended by itself is joined before the slot is used again.
    slot->StopWorker();
    const std::string service = FormatC("%i", m_port);
    slot->SetAddressPrefix(0);
    slot->SetSendQueueLimit(m_clientQueueLimit);
    slot->SetSendStallLimit(m_clientStallLimit);
    // Address reuse lets the next listener bind while earlier clients of the port are still
    // connected or closing; it never lets two listeners share the port.
    if (!slot->Listen(service.c_str(), kFamilyIPv4, kSocketStream, CSocketChannel::kReuseAddress))
        return false;
    if (!slot->StartWorker()) {
        // Closed again, so that IsListening does not report a slot without a worker and
        // PickListenerSlot can choose it later.
        slot->Close();
        return false;
    }
    return true;
}

CSocketSession *CRMonitorFeed::FindSlot(LPARAM session)
{
    // The value is compared with the slots' addresses and not used as a pointer, so an unknown one
    // gives null.
    for (CSocketSession &slot : m_rmonSessions)
        if (reinterpret_cast<LPARAM>(&slot) == session)
            return &slot;
    return nullptr;
}

LRESULT CRMonitorFeed::OnRMonitorSocketEvent(WPARAM code, LPARAM session)
{
    CSocketSession *slot = FindSlot(session);
    if (!slot)
        return 1;
    // An event can still be queued from before the server was stopped and started again: it
    // is acted on only when it fits the slot's present role.
    switch (code) {
    case CSocketChannel::ConnectionEstablished:
        if (slot != m_pRMonListener || !slot->IsOpen())
            break;
        // The new client is still the listener and is not counted. With 20 others held, all 21
        // slots are open, and one must close or PickListenerSlot below finds none.
        if (ClientCount() >= kSlotCount)
            MakeRoomFor(*slot);
        // Must come before PickListenerSlot, because the burst goes to whichever slot
        // m_pRMonListener names. If the client is dropped during it, the two calls after it still
        // arm a listener.
        SendOpeningBurst();
        PickListenerSlot();
        ListenRMonitor();
        break;
    case CSocketChannel::ConnectionFailed:
        if (slot != m_pRMonListener)
            break;
        DropSlot(*slot);
        break;
    case CSocketChannel::ConnectionAbandoned:
        if (slot == m_pRMonListener)
            break;
        DropSlot(*slot);
        break;
    default:
        break;
    }
    return 1;
}

void CRMonitorFeed::DropSlot(CSocketSession &slot)
{
    slot.Abort();
    slot.StopWorker();
    // Rearming during a burst could move m_pRMonListener, and the rest of the burst would go to
    // the wrong slot.
    if (!m_bRMonOpening)
        RearmListener();
}

void CRMonitorFeed::MakeRoomFor(const CSocketSession &newClient)
{
    CSocketSession *least = nullptr;
    PeerIntake::Rank leastKey{};
    for (CSocketSession &slot : m_rmonSessions) {
        if (&slot == &newClient || !slot.IsOpen())
            continue;
        const PeerIntake::Rank key = slot.EvictionRank();
        // Strictly less, so among equal ranks the first slot in the array gives way.
        if (!least || key < leastKey) {
            least = &slot;
            leastKey = key;
        }
    }
    if (least)
        DropSlot(*least);
}

void CRMonitorFeed::RearmListener()
{
    if (!m_serverStarted || IsListening())
        return;
    PickListenerSlot();
    ListenRMonitor();
}

int CRMonitorFeed::ClientCount() const
{
    int count = 0;
    for (const CSocketSession &slot : m_rmonSessions)
        if (&slot != m_pRMonListener && slot.IsOpen())
            ++count;
    return count;
}

bool CRMonitorFeed::IsListening() const
{
    return m_pRMonListener && m_pRMonListener->IsOpen();
}

void CRMonitorFeed::SendRMonitorLine(const std::string &text)
{
    // An empty text sends nothing to the clients but still queues a bare CR LF for the serial
    // line.
    const std::string line = text + "\r\n";
    if (g_RMonitorTcpOn && !text.empty())
        SendToClients(RMonitorTcpLine(line));
    if (g_RMonitorSerialOn)
        m_engine.QueueRMonitorSerialLine(line);
}

// m_outer is read before the flag is set, so of nested holds only the outermost is true and sends
// what was gathered.
CRMonitorFeed::HoldClientSends::HoldClientSends(CRMonitorFeed &feed)
    : m_feed(feed), m_outer(!feed.m_holdingSends)
{
    m_feed.m_holdingSends = true;
}

CRMonitorFeed::HoldClientSends::~HoldClientSends()
{
    if (!m_outer)
        return;
    // Cleared before sending, or SendToClients would put the bytes back into m_heldSends.
    m_feed.m_holdingSends = false;
    std::string held;
    held.swap(m_feed.m_heldSends);
    if (!held.empty())
        m_feed.SendToClients(held);
}

void CRMonitorFeed::SendToClients(const std::string &bytes)
{
    // An opening burst goes to its new client at once.
    if (m_holdingSends && !m_bRMonOpening) {
        m_heldSends += bytes;
        return;
    }
    if (m_bRMonOpening) {
        if (IsListening())
            SendTo(*m_pRMonListener, bytes);
        return;
    }
    // The listener is compared afresh for each slot, since a failed send can drop a slot and arm
    // another listener during the loop.
    for (CSocketSession &slot : m_rmonSessions)
        if (&slot != m_pRMonListener && slot.IsOpen())
            SendTo(slot, bytes);
}

void CRMonitorFeed::SendTo(CSocketSession &slot, const std::string &bytes)
{
    if (!slot.SendQueued(bytes.data(), static_cast<int>(bytes.size())))
        DropSlot(slot);
}

void CRMonitorFeed::SendRMonitorInit()
{
    // With both marks at zero, the next walks have no earlier order to compare with and send
    // everything from their starting place on.
    m_rmonRaceMark = 0;
    m_rmonQualMark = 0;
    // Emptied before the init record is queued, which would otherwise be lost with the old lines.
    m_engine.ClearRMonitorSerialQueues();
    SendRMonitorLine(RMonitorInitRecord(LocalNow()));
    std::this_thread::yield();
}
