#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBackOfficeDb;

// One row of the event list: the event's id, its name and its date as "%m/%d/%y".
struct EventRecord
{
    std::int32_t eventId = 0;
    std::string name;
    std::string dateText;
};

// The events as the Select Event dialog last listed them; row i of its list is element i.
extern std::vector<EventRecord> g_Events;

// Refills the list from the database, in its order (ascending event date); a database error,
// which the database shows, ends the list with the rows read so far.
void FillEventList(CBackOfficeDb &db, std::vector<EventRecord> &events);

// The Select Event dialog's Open: the event of the selected row (-1 for none) becomes the one
// whose classes are listed, and its name is given back. Without a selected row the operator is
// told to select one, and nothing changes.
bool OpenListedEvent(CBackOfficeDb &db, const std::vector<EventRecord> &events, int row, std::string &eventName);
