/*
 * Checks the window that pairs assigned transponders with detected ones, and the column widths and
 * window place it keeps in the settings. FillGrids(true) builds both grids afresh from the race
 * data, while Refresh works on the rows already there, so the two give different results after the
 * racer list changes. The fixture builds the window on first use; resetting m_window and calling
 * Window() again stands for closing the program's window and opening a new one, which then reads
 * back what was stored.
 */
#include "engine/racedata.h"
#include "engine/settingsstore.h"
#include "grid/gridctrl.h"
#include "tests/support/tempdir.h"
#include "ui/timing/dialogs/dlgtranspondercheck.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <memory>
#include <vector>

using Rows = std::vector<std::vector<std::string>>;

class TransponderCheckTest : public ::testing::Test
{
protected:
    TransponderCheckTest() : m_store(m_dir.File("settings.QSX")) { SetSettingsStore(&m_store); }
    ~TransponderCheckTest() override
    {
        // The window goes while the settings store is still set. Left to the member destructors it
        // would go after the store had been taken away.
        m_window.reset();
        SetSettingsStore(nullptr);
    }

    void Assign(std::int32_t tx, const std::string &car)
    {
        TxAssignment assignment;
        assignment.m_txId = tx;
        assignment.m_carNo = car;
        m_race.m_assignments.push_back(assignment);
    }
    // A racer without a car number is listed as "Unassigned".
    void Detect(std::int32_t tx, const std::string &car = {})
    {
        RacerRecord racer;
        racer.m_txId = tx;
        racer.m_carNo = car;
        m_race.m_racers.AddTail(racer);
    }
    // Built on the first call, so a test can put stored widths in place before the window reads
    // them.
    CDlgTransponderCheck &Window()
    {
        if (!m_window)
            m_window = std::make_unique<CDlgTransponderCheck>(m_race);
        return *m_window;
    }
    static Rows RowsOf(const CGridCtrl &grid)
    {
        Rows rows;
        // Row 0 holds the headings. Column 0 is kept, so the expected rows check the running index
        // too.
        for (int row = 1; row < grid.GetRowCount(); ++row) {
            rows.emplace_back();
            for (int col = 0; col < grid.GetColumnCount(); ++col)
                rows.back().push_back(grid.GetItemText(row, col).toStdString());
        }
        return rows;
    }
    std::int32_t Stored(const char *key, const char *name)
    {
        // The default matches no expected value, so a missing entry cannot pass for a stored one.
        return static_cast<std::int32_t>(ReadSettingDword(kSettingsRoot, key, name, 12345));
    }
    std::vector<int> Widths(const CGridCtrl &grid)
    {
        return {grid.GetColumnWidth(0), grid.GetColumnWidth(1), grid.GetColumnWidth(2)};
    }

    // The store's file lies in this directory, so the directory is declared first and outlives the
    // store.
    TempDir m_dir;
    CSettingsStore m_store;
    CRaceData m_race;
    std::unique_ptr<CDlgTransponderCheck> m_window;
};

TEST_F(TransponderCheckTest, PairsAssignedAndDetectedTransponders)
{
    Assign(101, "11");
    Assign(102, "12");
    Assign(103, "13");
    Detect(102, "12");
    Detect(777);
    Window().FillGrids(true);
    // 102 is both assigned and detected and so appears on the detected side alone. The rows left
    // are numbered without a gap: car 13 has index 2.
    EXPECT_EQ(RowsOf(*Window().m_assignedGrid), (Rows{{"1", "11", "101"}, {"2", "13", "103"}}));
    EXPECT_EQ(RowsOf(*Window().m_detectedGrid),
              (Rows{{"1", "12", "102"}, {"2", "Unassigned", "777"}}));
}

TEST_F(TransponderCheckTest, ATransponderAssignedTwiceLosesOneRowPerRefresh)
{
    Assign(101, "11");
    Assign(101, "21");
    Assign(102, "12");
    Window().FillGrids(true);
    // One detection of 101 faces two assigned rows. The first refresh removes the row of car 11,
    // and the second removes that of car 21 with no further detection.
    Detect(101, "11");
    Window().Refresh();
    EXPECT_EQ(RowsOf(*Window().m_assignedGrid), (Rows{{"1", "21", "101"}, {"2", "12", "102"}}));
    Window().Refresh();
    EXPECT_EQ(RowsOf(*Window().m_assignedGrid), (Rows{{"1", "12", "102"}}));
}

TEST_F(TransponderCheckTest, ARefreshKeepsDetectedRowsAndAResetStartsAgain)
{
    Assign(101, "11");
    Detect(101, "11");
    Detect(555);
    Window().FillGrids(true);
    // The detected rows were 101 and 555. With 555 as the sole racer the refresh writes it over
    // row 1 and leaves row 2, so 555 stands there twice. The assigned row of 101, removed earlier,
    // does not come back.
    m_race.m_racers.RemoveAll();
    Detect(555);
    Window().Refresh();
    EXPECT_EQ(RowsOf(*Window().m_detectedGrid),
              (Rows{{"1", "Unassigned", "555"}, {"2", "Unassigned", "555"}}));
    EXPECT_TRUE(RowsOf(*Window().m_assignedGrid).empty());

    m_race.m_racers.RemoveAll();
    // Starting again returns 101 to the assigned side, as no racer is left to match it.
    Window().FillGrids(true);
    EXPECT_EQ(RowsOf(*Window().m_assignedGrid), (Rows{{"1", "11", "101"}}));
    EXPECT_TRUE(RowsOf(*Window().m_detectedGrid).empty());
}

TEST_F(TransponderCheckTest, HeadingsAndControlsAsTheTemplateGivesThem)
{
    const CGridCtrl &grid = *Window().m_assignedGrid;
    EXPECT_EQ(Window().windowTitle(), "Transponder Check");
    EXPECT_EQ(grid.objectName(), "id1007");
    EXPECT_EQ(Window().m_detectedGrid->objectName(), "id1006");
    EXPECT_EQ(Window().findChild<QLabel *>("id1328")->text(), "Assigned");
    EXPECT_EQ(Window().findChild<QLabel *>("id1329")->text(), "Detected");
    EXPECT_EQ(grid.GetItemText(0, 0), "Index");
    // The trailing blanks belong to the heading, and the comparison is exact.
    EXPECT_EQ(grid.GetItemText(0, 1), "No.      ");
    EXPECT_EQ(grid.GetItemText(0, 2), "Transponder#  ");
    EXPECT_EQ(grid.GetFixedRowCount(), 1);
    EXPECT_EQ(grid.GetFixedColumnCount(), 1);
    EXPECT_FALSE(grid.IsEditable());
}

TEST_F(TransponderCheckTest, ClosingStoresTheWidthsThatTheNextWindowRestores)
{
    const std::vector<int> autoSized = Widths(*Window().m_assignedGrid);
    EXPECT_GT(autoSized[2], autoSized[0]); // sized to the headings
    Window().m_assignedGrid->SetColumnWidth(1, 77);
    Window().m_detectedGrid->SetColumnWidth(2, 66);
    Window().show();
    // Closing takes the accepting path, as the result below shows, and stores the widths of both
    // grids, including columns that were not changed.
    Window().close();
    EXPECT_FALSE(Window().isVisible());
    EXPECT_EQ(Window().result(), QDialog::Accepted);
    for (const char *key : {"DetectedGridAssigned", "DetectedGridDetected"}) {
        EXPECT_EQ(Stored(key, "NCols"), 3) << key;
    }
    EXPECT_EQ(Stored("DetectedGridAssigned", "Col1"), 77);
    EXPECT_EQ(Stored("DetectedGridDetected", "Col2"), 66);
    EXPECT_EQ(Stored("DetectedGridAssigned", "Col0"), autoSized[0]);

    m_window.reset();
    EXPECT_EQ(Widths(*Window().m_assignedGrid), (std::vector<int>{autoSized[0], 77, autoSized[2]}));
    EXPECT_EQ(Window().m_detectedGrid->GetColumnWidth(2), 66);
}

TEST_F(TransponderCheckTest, OneStoredWidthSetsOnlyTheFirstColumn)
{
    WriteSettingDword(kSettingsRoot, "DetectedGridAssigned", "NCols", 1);
    WriteSettingDword(kSettingsRoot, "DetectedGridAssigned", "Col0", 33);
    // Stored but beyond the count of 1 in NCols, so it must be ignored.
    WriteSettingDword(kSettingsRoot, "DetectedGridAssigned", "Col1", 99);
    EXPECT_EQ(Window().m_assignedGrid->GetColumnWidth(0), 33);
    EXPECT_NE(Window().m_assignedGrid->GetColumnWidth(1), 99);
}

TEST_F(TransponderCheckTest, TheWindowReturnsToItsSavedPlace)
{
    Window().setGeometry(40, 50, 300, 200);
    EXPECT_FALSE(Window().RestoreWindowRect()); // nothing saved yet
    Window().accept();
    EXPECT_EQ(Stored("DetectedWndSize", "Left"), 40);
    EXPECT_EQ(Stored("DetectedWndSize", "Top"), 50);
    // Right and Bottom are left plus width and top plus height, 40 + 300 and 50 + 200.
    // QRect::right() would give 339.
    EXPECT_EQ(Stored("DetectedWndSize", "Right"), 340);
    EXPECT_EQ(Stored("DetectedWndSize", "Bottom"), 250);

    m_window.reset();
    EXPECT_TRUE(Window().RestoreWindowRect());
    EXPECT_EQ(Window().geometry(), QRect(40, 50, 300, 200));

    // A rectangle without a width leaves the window where it is.
    WriteSettingDword(kSettingsRoot, "DetectedWndSize", "Right", 40);
    // A place different from the saved one, so that a wrongly restored rectangle would show.
    Window().setGeometry(10, 20, 300, 200);
    EXPECT_FALSE(Window().RestoreWindowRect());
    EXPECT_EQ(Window().geometry(), QRect(10, 20, 300, 200));
}
