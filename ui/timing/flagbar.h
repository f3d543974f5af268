#pragma once

#include <QWidget>

class CommandTable;
class QAbstractButton;
class QPushButton;

// The Timing page's bottom band: the session's commands that the page puts on it (CONTINUE and
// the seven flag buttons with their icons, LINEUP), and the print buttons PLACE and ALL in their
// group. Every button is made from its row of the page's command table, and so runs and is
// enabled with its command.
class TimingFlagBar : public QWidget
{
public:
    static constexpr int kPrintPlaceId = 1031;
    static constexpr int kPrintAllId = 1034;

    TimingFlagBar(const CommandTable &commands, QWidget *parent);

    // The button of a command of the band; null when it has none here.
    QAbstractButton *Button(int id) const;
    // The place print button's caption follows the session's kind.
    void ShowPrintKind(bool qualify);

private:
    const CommandTable &m_commands;
};
