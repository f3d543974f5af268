#pragma once

#include "core/sessioncommandtable.h"
#include "resources/resourceids.h"

#include <Qt>

#include <cstddef>
#include <iterator>

// What the Timing page adds to each of the session's commands (core/sessioncommandtable.h):
// the caption, key and icon of its button, and whether the flag band shows it. The band shows
// its buttons in this order, left to right; "Refresh Network" sits with the clocks. The
// captions are the dialog template's, blanks included.
struct SessionButton
{
    SessionCommand command;
    const char *caption;
    int key;  // the Qt::Key that runs the command anywhere in the page; 0 for none
    int icon; // the button's icon resource; 0 for a plain button
    bool onFlagBand;
};

inline constexpr SessionButton kSessionButtons[] = {
    {SessionCommand::Continue, "CONTINUE", 0, IDI_CONTINUE, true},
    {SessionCommand::PreStart, "PRE-         START (F1)", Qt::Key_F1, IDI_PRE_START, true},
    {SessionCommand::Start, "START (F2)", Qt::Key_F2, IDI_START, true},
    {SessionCommand::Caution, "CAUTION (F3)", Qt::Key_F3, IDI_CAUTION, true},
    {SessionCommand::CautionScore, "CAUTION -  SCORE (F4)", Qt::Key_F4, IDI_CAUTION_SCORE, true},
    {SessionCommand::RedFlag, "RED FLAG (F5)", Qt::Key_F5, IDI_RED_FLAG, true},
    {SessionCommand::Finish, "FINISH (F6)", Qt::Key_F6, IDI_FINISH, true},
    {SessionCommand::Stop, "STOP (F7)", Qt::Key_F7, IDI_STOP, true},
    {SessionCommand::Lineup, "LINEUP", 0, 0, true},
    {SessionCommand::RefreshNetwork, "Refresh Network", 0, 0, false},
};

// A button for every command of the session, and one only.
static_assert(std::size(kSessionButtons) == std::size(kSessionCommandRows));
static_assert([] {
    for (const SessionCommandRow &row : kSessionCommandRows) {
        std::size_t buttons = 0;
        for (const SessionButton &button : kSessionButtons)
            buttons += button.command == row.command ? 1 : 0;
        if (buttons != 1)
            return false;
    }
    return true;
}());
