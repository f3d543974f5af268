/*
 * Lists the events of a database and opens the one selected. FillList reloads the event vector and
 * builds one row per entry, and OnOpen passes the selected row's number with that vector to
 * OpenListedEvent, which decides whether the dialog may end. Database and vector are held by
 * reference, so both must outlive the dialog, and the caller's vector is the one refilled.
 */
#include "ui/dialogs/dlgselectevent.h"

#include "backoffice/db/backofficedb.h"
#include "backoffice/db/eventlist.h"
#include "widgets/dialogtemplate.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// A report view of the events that says so when it has none.
class EventListView : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The tree paints first, so that the message lies on top of its empty background. It goes
        // to the viewport, the widget on which a scroll area's contents are drawn.
        QTreeWidget::paintEvent(event);
        if (topLevelItemCount() != 0)
            return;
        QPainter painter(viewport());
        painter.drawText(viewport()->rect().adjusted(0, fontMetrics().height() / 2, 0, 0),
                         Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("There are no items to show in this view."));
    }
};

} // namespace

CDlgSelectEvent::CDlgSelectEvent(QWidget *parent) : CDlgSelectEvent(g_BackOfficeDb, g_Events, parent) {}

// The window hints ask for a title bar without a close button; closeEvent covers close requests
// that come by other ways.
CDlgSelectEvent::CDlgSelectEvent(CBackOfficeDb &db, std::vector<EventRecord> &events, QWidget *parent)
    : CModalDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_list(new EventListView(this)),
      m_db(db),
      m_events(events)
{
    setObjectName(ControlName(kDialogId));
    setWindowTitle(QStringLiteral("Select or Create a New Event"));
    DialogTemplate dialog(this, 278, 132);
    dialog.Add(m_list, kListId, 7, 7, 268, 89);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHeaderLabels({QStringLiteral("Event Name"), QStringLiteral("Event Date")});
    auto *open = dialog.Add(new QPushButton(QStringLiteral("Open"), this), kOpenId, 7, 105, 50, 14);
    auto *cancel = dialog.Add(new QPushButton(QStringLiteral("Cancel"), this), 2, 62, 105, 50, 14);
    open->setDefault(true);
    connect(open, &QPushButton::clicked, this, &CDlgSelectEvent::OnOpen);
    connect(cancel, &QPushButton::clicked, this, &CDlgSelectEvent::reject);
}

void CDlgSelectEvent::OnInitDialog()
{
    // Splits the inner width between the two columns and leaves 4 pixels spare. A list 402 wide
    // gives 400, hence 200 for the name and 196 for the date.
    const int width = m_list->width() - 2;
    m_list->setColumnWidth(0, width / 2);
    m_list->setColumnWidth(1, width - width / 2 - 4);
    FillList();
}

void CDlgSelectEvent::FillList()
{
    m_list->clear();
    FillEventList(m_db, m_events);
    // Rows must stay in the order of m_events, because OnOpen uses the row number as the position
    // in it; sorting the view alone would open the wrong event.
    for (const EventRecord &event : m_events)
        m_list->addTopLevelItem(new QTreeWidgetItem(
            m_list, {QString::fromLatin1(event.name), QString::fromLatin1(event.dateText)}));
}

void CDlgSelectEvent::OnOpen()
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    // -1 tells OpenListedEvent that no row is selected. If it returns false, the dialog stays
    // open.
    const int row = selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.first());
    if (OpenListedEvent(m_db, m_events, row, m_strEventName))
        accept();
}

void CDlgSelectEvent::closeEvent(QCloseEvent *event)
{
    // QDialog's own handler would reject the dialog here. Cancel and Escape call reject directly
    // and so still end it.
    event->ignore();
}
