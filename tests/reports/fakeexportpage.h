#pragma once

#include "reports/exportpage.h"
#include "reports/gridtexts.h"

#include <string>
#include <vector>

// A grid given as its rows of texts.
class FakeGridTexts : public CGridTexts
{
public:
    std::vector<std::vector<std::string>> rows;

    int RowCount() const override { return static_cast<int>(rows.size()); }
    int ColumnCount() const override { return rows.empty() ? 0 : static_cast<int>(rows[0].size()); }
    std::string Text(int row, int column) const override { return rows[row][column]; }
};

// The Timing page as the export commands see it; the HTML Notes dialog answers as told and
// counts its runs.
class FakeExportPage : public CExportPage
{
public:
    std::string resultsName;
    std::int32_t selectedTx = 0;
    bool notesConfirmed = true;
    int notesRuns = 0;
    FakeGridTexts placeGrid;
    FakeGridTexts allGrid;

    std::string DefaultResultsName() const override { return resultsName; }
    std::int32_t SelectedTx() const override { return selectedTx; }
    bool RunHtmlNotesDialog() override
    {
        ++notesRuns;
        return notesConfirmed;
    }
    const CGridTexts &PlaceGrid() const override { return placeGrid; }
    const CGridTexts &AllCrossingsGrid() const override { return allGrid; }
};
