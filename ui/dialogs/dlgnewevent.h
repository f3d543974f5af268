#pragma once

#include "widgets/modaldialog.h"

#include <ctime>
#include <string>

class QCalendarWidget;
class QLineEdit;

// "New Event": the start date and name of a new event on the upload server. After OK, m_date
// holds the chosen day at 00:00:00 and m_name the name typed (in capitals, without white space
// at either end; an empty name is accepted).
class CDlgNewEvent : public CModalDialog
{
public:
    static constexpr int kDialogId = 157;
    static constexpr int kCalendarId = 1088;
    static constexpr int kNameId = 1089;

    explicit CDlgNewEvent(QWidget *parent = nullptr);

    std::tm m_date{};
    std::string m_name;
    QCalendarWidget *m_calendar;
    QLineEdit *m_nameEdit;

    void accept() override;

protected:
    void OnInitDialog() override;
};
