/*
 * Turns a list of command rows into actions and sends clicks, keys and direct calls to the right
 * handler. A triggered action, a clicked button and a key all end in Trigger, which prefers the
 * dispatcher over the row's own function; the dispatcher can then come back through Execute.
 * Enabled states are kept in the actions and recomputed from the rows by Refresh, so a state is as
 * fresh as the last Refresh.
 */
#include "widgets/commandtable.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>

CommandTable::CommandTable(QObject *owner, std::vector<CommandRow> rows)
{
    m_entries.reserve(rows.size());
    for (CommandRow &row : rows) {
        auto *action = new QAction(QString::fromLatin1(row.caption), owner);
        action->setObjectName(QStringLiteral("id%1").arg(row.id));
        m_entries.push_back({std::move(row), action, {}});
    }
    // Connected in a second pass because the slots keep pointers into m_entries: the vector must
    // have stopped growing before an address is taken.
    for (const Entry &entry : m_entries) {
        const CommandRow *row = &entry.row;
        QObject::connect(entry.action, &QAction::triggered, entry.action, [this, row] { Trigger(*row); });
    }
}

CommandTable::~CommandTable()
{
    // The actions may outlive the table with their owner; they must not reach it then.
    for (const Entry &entry : m_entries)
        QObject::disconnect(entry.action, &QAction::triggered, nullptr, nullptr);
}

void CommandTable::Trigger(const CommandRow &row) const
{
    if (m_dispatcher)
        m_dispatcher(row.id);
    else if (row.run)
        row.run();
}

bool CommandTable::Execute(int id) const
{
    const Entry *entry = Find(id);
    if (!entry || !entry->row.run || !entry->action->isEnabled())
        return false;
    // Calls the row directly rather than the action, so a dispatcher that uses Execute is not
    // entered again.
    entry->row.run();
    return true;
}

const CommandTable::Entry *CommandTable::Find(int id) const
{
    for (const Entry &entry : m_entries)
        if (entry.row.id == id)
            return &entry;
    return nullptr;
}

const CommandRow *CommandTable::Row(int id) const
{
    const Entry *entry = Find(id);
    return entry ? &entry->row : nullptr;
}

QAction *CommandTable::Action(int id) const
{
    const Entry *entry = Find(id);
    return entry ? entry->action : nullptr;
}

void CommandTable::Bind(QAbstractButton *button, int id) const
{
    const Entry *entry = Find(id);
    if (!entry)
        return;
    QAction *action = entry->action;
    entry->button = button;
    button->setObjectName(QStringLiteral("id%1").arg(id));
    button->setEnabled(action->isEnabled());
    QObject::connect(button, &QAbstractButton::clicked, action, [action] {
        if (action->isEnabled())
            action->trigger();
    });
    // The signal also fires for other changes of the action, so the state is read from it again
    // each time.
    QObject::connect(action, &QAction::changed, button,
                     [button, action] { button->setEnabled(action->isEnabled()); });
}

QAbstractButton *CommandTable::Button(int id) const
{
    const Entry *entry = Find(id);
    return entry ? entry->button.data() : nullptr;
}

void CommandTable::Refresh() const
{
    for (const Entry &entry : m_entries)
        entry.action->setEnabled(!entry.row.enabled || entry.row.enabled());
}

bool CommandTable::Run(int id) const
{
    const Entry *entry = Find(id);
    if (!entry || !entry->action->isEnabled())
        return false;
    entry->action->trigger();
    return true;
}

bool CommandTable::HandleKey(const QKeyEvent &event) const
{
    const QKeySequence pressed(event.keyCombination());
    for (const Entry &entry : m_entries) {
        if (entry.row.key.isEmpty() || entry.row.key != pressed)
            continue;
        // A disabled action ignores trigger(), so a key that always runs has to call Trigger
        // itself. The first row with the key decides, and the key counts as handled even when
        // nothing ran.
        if (entry.action->isEnabled())
            entry.action->trigger();
        else if (entry.row.keyAlwaysRuns)
            Trigger(entry.row);
        return true;
    }
    return false;
}
