#pragma once

#include "links/messageuser.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

class CNDKMessage;

// The connected viewers in order of connection, and the connections being closed. User ids
// count 1, 2, 3, ... and are never given twice by one list.
class CMessageUserList
{
public:
    CMessageUserList() = default;
    CMessageUserList(const CMessageUserList &) = delete;
    CMessageUserList &operator=(const CMessageUserList &) = delete;

    // The new user's id.
    int AddUser(std::shared_ptr<CMessageSocket> socket);
    // Ids of 0 and below are refused. A removed user's connection is closed gently: what is
    // queued still goes out, within the closing grace. True when a user was removed.
    bool RemoveUser(int id);
    // Removes a user whose connection failed, cutting it at once.
    bool RemoveFailedUser(int id);
    void RemoveAll();
    // Cuts every connection, listed or closing, at once.
    void CloseAll();

    MessageUser *FindById(int id);

    // A failed write removes the user; the caller reports it.
    bool SendToUser(int id, const CNDKMessage &message);
    // Writes in list order, the message put in its wire form once for all; the ids whose
    // write failed are removed and returned.
    std::vector<int> SendToAllExcept(const std::vector<int> &excluded, const CNDKMessage &message);
    // Removes the users whose connection failed since (a send on the sender thread), and
    // returns their ids.
    std::vector<int> RemoveFailedUsers();

    // The user whose viewer has taken least of what it was sent (of those, the one connected
    // longest); 0 when there is none.
    int LeastTakenUser() const;

    int GetCount() const { return static_cast<int>(m_users.size()); }
    std::vector<int> GetUserIds() const;

    // Sends what closing connections still owe and cuts those done or past their grace.
    void ServiceClosing(std::int64_t now);
    std::size_t ClosingCount() const { return m_closing.size(); }

private:
    struct Closing
    {
        std::shared_ptr<CMessageSocket> socket;
        std::int64_t deadline;
    };

    std::list<MessageUser> m_users;
    std::vector<Closing> m_closing;
    int m_lastId = 0;
};
