#pragma once

#include "grid/gridnotify.h"

class CGridCtrl;
class QKeyEvent;
class QWidget;

// An editor over a cell, which the cell ends a running edit through; every editor ends the
// same way.
class CGridInPlaceEditor
{
public:
    virtual ~CGridInPlaceEditor() = default;
    // Once only: the editor hides and goes, and tells its grid the text and the key that ended
    // the edit.
    void EndEdit();

protected:
    // The editor is the widget itself, over the cell (row, col) of the grid.
    CGridInPlaceEditor(QWidget *editor, CGridCtrl *grid, int id, int row, int col);

    // The key ends the edit, the grid taking the focus back first.
    void FinishWith(unsigned key);
    // The record the editor reports to its grid: the cell, the editor's text and the key that
    // ended the edit.
    GridDispInfo Record(int code) const;

    CGridCtrl *m_grid;

private:
    virtual QString EditedText() const = 0;
    // What the editor keeps before the end is reported.
    virtual void OnEditEnding() {}

    QWidget *m_editor;
    int m_id;
    int m_row;
    int m_col;
    unsigned m_lastKey = 0;
    bool m_ending = false;
};

// The key code of an arrow or page key, which may end an edit; 0 for any other key.
unsigned NavigationKeyCode(int qtKey);

// The key code with which a key press ends an edit: Tab (either way), Enter and Escape always,
// the arrow and page keys only when `navigationEnds`; 0 when the key belongs to the editor.
unsigned EditEndingKey(const QKeyEvent &key, bool navigationEnds);
