#pragma once

#include "grid/gridnotify.h"

class QKeyEvent;
class QWidget;

// What a cell needs of the editor it started: the cell ends a running edit through it.
class CGridInPlaceEditor
{
public:
    virtual ~CGridInPlaceEditor() = default;
    virtual void EndEdit() = 0;
};

// The record an editor reports to its grid: the cell, the editor's text and the key that ended
// the edit.
GridDispInfo EditorRecord(QWidget *editor, int id, int code, int row, int col, const QString &text,
                          unsigned lastKey);

// The key code of an arrow or page key, which may end an edit; 0 for any other key.
unsigned NavigationKeyCode(int qtKey);

// The key code with which a key press ends an edit: Tab (either way), Enter and Escape always,
// the arrow and page keys only when `navigationEnds`; 0 when the key belongs to the editor.
unsigned EditEndingKey(const QKeyEvent &key, bool navigationEnds);
