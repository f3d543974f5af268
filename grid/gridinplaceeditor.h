#pragma once

// What a cell needs of the editor it started: the cell ends a running edit through it.
class CGridInPlaceEditor
{
public:
    virtual ~CGridInPlaceEditor() = default;
    virtual void EndEdit() = 0;
};
