#pragma once

class CGridCtrl;
class QWidget;

// The one grid of a Timing page pane, filling the pane: the pane and the grid are named by
// their dialog and control ids.
CGridCtrl *AddPaneGrid(QWidget *pane, int dialogId, int gridId);
