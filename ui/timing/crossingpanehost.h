#pragma once

#include <string>

class CommandTable;

// What the crossing panes need of the Timing page they sit in: which pane tab is shown, the
// print button under the panes, the commands of the all-crossings pane's menu and the finish
// flag dragged to another row. The page implements it.
class CrossingPaneHost
{
public:
    // The tabs of the pane tab control.
    static constexpr int kAllTab = 0;
    static constexpr int kSingleTab = 1;

    virtual ~CrossingPaneHost() = default;

    virtual int ShownPaneTab() const = 0;
    // The print button says what it prints: "ALL" or "SINGLE".
    virtual void SetPrintPaneText(const std::string &text) = 0;
    // The commands of the all-crossings pane's menu "Race" (menu 142), Add Driver among them.
    virtual const CommandTable &CrossingCommands() const = 0;
    virtual void MoveFinishFlag(int fromRow, int toRow) = 0;
    // The type of the decoder whose crossings the panes show, which their power is read by.
    virtual int DecoderType() const = 0;
};
