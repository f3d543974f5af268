#pragma once

#include "widgets/modaldialog.h"

#include <string>
#include <vector>

class CBackOfficeDb;
class QTreeWidget;
struct EventRecord;

// "Select or Create a New Event": the events of the back-office database, in ascending date,
// of which the operator opens the one whose motos the Assign page lists in database mode. It
// ends with OK only from Open with a row selected (m_strEventName then holds the event's name
// and the database lists its classes), else with Cancel or Escape; the window's close request
// does not end it.
class CDlgSelectEvent : public CModalDialog
{
public:
    static constexpr int kDialogId = 155;
    static constexpr int kListId = 1085;
    static constexpr int kOpenId = 1090;

    explicit CDlgSelectEvent(CBackOfficeDb &db, std::vector<EventRecord> &events, QWidget *parent = nullptr);
    // On the process's back-office database and event list.
    explicit CDlgSelectEvent(QWidget *parent = nullptr);

    std::string m_strEventName;
    QTreeWidget *m_list;

    // The event list read again from the database, one row per event.
    void FillList();
    // Open (also the Enter key).
    void OnOpen();

protected:
    void OnInitDialog() override;
    void closeEvent(QCloseEvent *event) override;

private:
    CBackOfficeDb &m_db;
    std::vector<EventRecord> &m_events;
};
