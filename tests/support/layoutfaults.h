#pragma once

#include <string>
#include <vector>

class QWidget;

// What the operator cannot read whole in a window as it stands on screen: a label, button,
// check box, radio button, group title or grid heading whose text does not fit its control
// (in the control's own font), and two sibling controls over one another. One line per fault,
// naming the control by its class, its object name and its text. A grid that needs its
// horizontal scroll bar to show all its columns is a fault too, unless it is one of those that
// may scroll. Hidden controls are not looked at; the window is to be shown and laid out first.
std::vector<std::string> LayoutFaults(const QWidget &window, const std::vector<const QWidget *> &mayScroll = {});

class CGridCtrl;

// The cells of a grid whose texts do not fit their columns (in the cell's own font, with its
// margins), whatever the scroll bars show of them: the rows the grid holds, the columns the
// operator has not closed.
std::vector<std::string> GridCellFaults(const CGridCtrl &grid);
