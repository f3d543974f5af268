/*
 * Turns the database's event listing into rows for a dialog, and a selected row back into the
 * event whose classes the database lists next.
 */
#include "backoffice/db/eventlist.h"

#include "backoffice/db/backofficedb.h"
#include "platform/messagebox.h"

std::vector<EventRecord> g_Events;

void FillEventList(CBackOfficeDb &db, std::vector<EventRecord> &events)
{
    events.clear();
    EventRecord event;
    // This starting call delivers no event; the first one comes from the loop below.
    db.GetNextEvent(event.name, event.dateText, event.eventId, true);
    while (db.GetNextEvent(event.name, event.dateText, event.eventId, false))
        events.push_back(event);
}

bool OpenListedEvent(CBackOfficeDb &db, const std::vector<EventRecord> &events, int row, std::string &eventName)
{
    if (row < 0 || static_cast<std::size_t>(row) >= events.size()) {
        ShowMessageBox("Please select an Event to open or create a new one");
        return false;
    }
    const EventRecord &event = events[static_cast<std::size_t>(row)];
    db.SetEventId(event.eventId);
    eventName = event.name;
    return true;
}
