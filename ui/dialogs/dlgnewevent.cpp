/*
 * Collects a day from a calendar and a name from an edit, and on OK turns them into the C time
 * structure and the Latin-1 string that the caller reads. Both results are set in accept alone, so
 * after Cancel they hold what they held before.
 */
#include "ui/dialogs/dlgnewevent.h"

#include "ui/dialogs/uppercaseedit.h"
#include "widgets/dialogtemplate.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>

CDlgNewEvent::CDlgNewEvent(QWidget *parent)
    : CModalDialog(parent), m_calendar(new QCalendarWidget(this)), m_nameEdit(new QLineEdit(this))
{
    setObjectName(ControlName(kDialogId));
    setWindowTitle(QStringLiteral("New Event"));
    DialogTemplate dialog(this, 220, 180);
    dialog.AddText(QStringLiteral("Start Date of Event"), 72, 9, 75, 9, Qt::AlignHCenter | Qt::AlignTop);
    dialog.Add(m_calendar, kCalendarId, 48, 21, 124, 97);
    m_calendar->setSelectionMode(QCalendarWidget::SingleSelection);
    // The calendar of this font needs more room than the template's for its weekday headings
    // and days: as much wider as it needs, still centred in the dialog.
    QRect calendar = m_calendar->geometry();
    const int needed = m_calendar->minimumSizeHint().width();
    if (calendar.width() < needed) {
        // setLeft moves only the left edge and thereby changes the width, so setWidth has to
        // follow it. A calendar 200 wide at x 100 has its centre at 199; if 260 is needed, the
        // left edge goes to 69 and the calendar reaches 328, about 30 more on either side.
        calendar.setLeft(calendar.center().x() - needed / 2);
        calendar.setWidth(needed);
        m_calendar->setGeometry(calendar);
    }
    dialog.AddText(QStringLiteral("Name of Event"), 84, 124, 51, 10, Qt::AlignHCenter | Qt::AlignTop);
    dialog.Add(m_nameEdit, kNameId, 7, 134, 206, 13);
    MakeUpperCaseEdit(m_nameEdit);
    auto *ok = dialog.Add(new QPushButton(QStringLiteral("OK"), this), 1, 48, 159, 50, 14);
    auto *cancel = dialog.Add(new QPushButton(QStringLiteral("Cancel"), this), 2, 123, 159, 50, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CDlgNewEvent::accept);
    connect(cancel, &QPushButton::clicked, this, &CDlgNewEvent::reject);
}

void CDlgNewEvent::OnInitDialog()
{
    m_nameEdit->setFocus();
}

void CDlgNewEvent::accept()
{
    const QDate day = m_calendar->selectedDate();
    // Clearing the structure first gives the time 00:00:00. Years count from 1900 and months from
    // 0, so 5 March 2024 becomes 124, 2, 5.
    m_date = std::tm{};
    m_date.tm_year = day.year() - 1900;
    m_date.tm_mon = day.month() - 1;
    m_date.tm_mday = day.day();
    // A negative value leaves it to mktime to find out whether daylight saving time applies on
    // that day.
    m_date.tm_isdst = -1;
    m_name = m_nameEdit->text().trimmed().toLatin1().toStdString();
    CModalDialog::accept();
}
