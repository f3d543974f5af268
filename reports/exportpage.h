#pragma once

#include <cstdint>
#include <string>

class CGridTexts;

// What the export commands need of the Timing page: the name it offers for the results file,
// the racer of its single-racer pane, its two grids and the HTML Notes dialog. The Timing page
// implements it; the tests use a fake.
class CExportPage
{
public:
    virtual ~CExportPage() = default;

    // The name offered for the results file (the text of the page's hidden title edit).
    virtual std::string DefaultResultsName() const = 0;
    // The transponder of the racer shown in the single-racer pane.
    virtual std::int32_t SelectedTx() const = 0;
    // Runs the HTML Notes dialog; true when it ended with OK (the notes then are the race
    // data's new notes).
    virtual bool RunHtmlNotesDialog() = 0;
    virtual const CGridTexts &PlaceGrid() const = 0;
    virtual const CGridTexts &AllCrossingsGrid() const = 0;
};
