#pragma once

#include <QAbstractButton>
#include <QKeySequence>
#include <QPointer>

#include <functional>
#include <vector>

class QAction;
class QKeyEvent;
class QObject;

// One command of a page, described once: its id, its caption, the key that runs it anywhere
// in the page, the icon of its button, what it does and when it can be used. Its action, its
// button, its key and its menu item are all made from this row.
struct CommandRow
{
    int id;
    const char *caption;
    QKeySequence key;
    int icon = 0; // the button's icon resource; 0 for a plain button
    std::function<void()> run;
    // When the command can be used; null for always.
    std::function<bool()> enabled;
    // The key runs the command whatever its enabled state (the flag keys, which the operator
    // must always have); otherwise the key acts only while the command is enabled.
    bool keyAlwaysRuns = false;
};

// A page's commands: one action per row, enabled as its row says whenever Refresh runs. A
// button made or bound here runs the command and is enabled with it; a key runs the command
// while it is enabled, or always when its row says so.
class CommandTable
{
public:
    CommandTable(QObject *owner, std::vector<CommandRow> rows);
    ~CommandTable();
    CommandTable(const CommandTable &) = delete;
    CommandTable &operator=(const CommandTable &) = delete;

    QAction *Action(int id) const;
    const CommandRow *Row(int id) const;
    // The button runs the command and follows its enabled state; it is named by the id.
    void Bind(QAbstractButton *button, int id) const;
    // The button last bound to the command while it lives; null for none.
    QAbstractButton *Button(int id) const;
    // Every action enabled as its row says now.
    void Refresh() const;
    // Runs the command when it is enabled; false when it is not (or there is no such row).
    bool Run(int id) const;
    // Runs the command whose key this is, when it is enabled or its key always runs: true when
    // the key belongs to a command, whether or not it could run.
    bool HandleKey(const QKeyEvent &event) const;

    // For a window whose commands pass a rule of its own first (the main window's routing):
    // the actions, buttons and keys hand the command's id to the dispatcher instead of running
    // the row, and the dispatcher runs the row's own handler with Execute.
    void SetDispatcher(std::function<void(int id)> dispatcher) { m_dispatcher = std::move(dispatcher); }
    // Runs the row's handler when the row has one and is enabled; false otherwise.
    bool Execute(int id) const;

private:
    struct Entry
    {
        CommandRow row;
        QAction *action;
        // Binding a button changes no command: the table a page hands out stays const.
        mutable QPointer<QAbstractButton> button;
    };
    const Entry *Find(int id) const;

    void Trigger(const CommandRow &row) const;

    std::vector<Entry> m_entries;
    std::function<void(int id)> m_dispatcher;
};
