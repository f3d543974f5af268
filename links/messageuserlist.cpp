/*
 * Users join at the tail of m_users and leave in one of two ways. A gentle removal moves the
 * connection to m_closing with a deadline, while a failed one drops the list's hold on it at once.
 * ServiceClosing must be called again and again for the gentle closes to finish. No lock is taken
 * here, so calls on one list must not overlap.
 */
#include "links/messageuserlist.h"

#include "links/ndkmessage.h"
#include "platform/clock.h"

#include <algorithm>

int CMessageUserList::AddUser(std::shared_ptr<CMessageSocket> socket)
{
    // Counting up before use makes the first id 1, which leaves 0 free to mean no user.
    m_users.emplace_back(++m_lastId, std::move(socket));
    return m_lastId;
}

bool CMessageUserList::RemoveUser(int id)
{
    if (id <= 0)
        return false;
    const auto user = std::find_if(m_users.begin(), m_users.end(),
                                   [id](const MessageUser &u) { return u.GetId() == id; });
    if (user == m_users.end())
        return false;
    // Taken before the erase, which destroys the user and its hold on the connection.
    std::shared_ptr<CMessageSocket> socket = user->TakeSocket();
    m_users.erase(user);
    socket->ShutdownSend();
    // Worked out first because the next line moves the pointer away, and in nanoseconds to match
    // the clock it is added to.
    const auto grace = std::chrono::nanoseconds(socket->Limits().closeGrace).count();
    m_closing.push_back({std::move(socket), MonotonicNanoseconds() + grace});
    return true;
}

bool CMessageUserList::RemoveFailedUser(int id)
{
    const auto user = std::find_if(m_users.begin(), m_users.end(),
                                   [id](const MessageUser &u) { return u.GetId() == id; });
    if (id <= 0 || user == m_users.end())
        return false;
    m_users.erase(user);
    return true;
}

void CMessageUserList::RemoveAll()
{
    // GetUserIds returns a copy, so RemoveUser can erase from m_users without breaking this loop.
    for (int id : GetUserIds())
        RemoveUser(id);
}

void CMessageUserList::CloseAll()
{
    m_users.clear();
    m_closing.clear();
}

// The pointer stays good while other users come and go, since list nodes do not move, but not past
// the removal of this user.
MessageUser *CMessageUserList::FindById(int id)
{
    for (MessageUser &user : m_users) {
        if (user.GetId() == id)
            return &user;
    }
    return nullptr;
}

bool CMessageUserList::SendToUser(int id, const CNDKMessage &message)
{
    MessageUser *user = FindById(id);
    if (user == nullptr)
        return false;
    if (user->WriteMessage(message))
        return true;
    RemoveFailedUser(id);
    return false;
}

std::vector<int> CMessageUserList::SendToAllExcept(const std::vector<int> &excluded,
                                                   const CNDKMessage &message)
{
    std::vector<int> failed;
    const MessageBytes bytes = SerializeMessage(message);
    for (MessageUser &user : m_users) {
        if (std::find(excluded.begin(), excluded.end(), user.GetId()) != excluded.end())
            continue;
        if (!user.Queue(bytes))
            failed.push_back(user.GetId());
    }
    // Removal waits for the end of the sending loop, as erasing the user being visited would
    // invalidate its iterator.
    for (int id : failed)
        RemoveFailedUser(id);
    return failed;
}

std::vector<int> CMessageUserList::RemoveFailedUsers()
{
    std::vector<int> failed;
    for (const MessageUser &user : m_users)
        if (user.Socket().Failed())
            failed.push_back(user.GetId());
    for (int id : failed)
        RemoveFailedUser(id);
    return failed;
}

int CMessageUserList::LeastTakenUser() const
{
    int least = 0;
    PeerIntake::Rank leastKey{};
    for (const MessageUser &user : m_users) {
        const PeerIntake::Rank key = user.Socket().EvictionRank();
        // Ranks compare bytes taken first, then connection time: of (500, 10), (200, 30) and (200,
        // 20) the last wins.
        if (least == 0 || key < leastKey) {
            least = user.GetId();
            leastKey = key;
        }
    }
    return least;
}

std::vector<int> CMessageUserList::GetUserIds() const
{
    std::vector<int> ids;
    ids.reserve(m_users.size());
    for (const MessageUser &user : m_users)
        ids.push_back(user.GetId());
    return ids;
}

void CMessageUserList::ServiceClosing(std::int64_t now)
{
    // A closing connection is kept until the viewer has read our last bytes and closed its
    // side, so that closing it never resets the connection over messages still unread.
    std::erase_if(m_closing, [now](Closing &closing) {
        CMessageSocket &socket = *closing.socket;
        if (!socket.Flush())
            return true;
        // Input is discarded only once nothing is left to send, and a true result ends the wait
        // before the deadline.
        if (!socket.HasPendingWrites() && socket.DiscardInput())
            return true;
        return now >= closing.deadline;
    });
}
