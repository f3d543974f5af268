// The "Adjust Laps" dialog: what it shows of the racer for each CountFirstCross, and what OK
// stores of the adjustment typed (its sign kept, within the spin's range) and of the note.

#include "engine/racedata.h"
#include "platform/qt/latin1input.h"
#include "ui/timing/dialogs/dlgadjustlaps.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolTip>

namespace {

class AdjustLapsDialogTest : public ::testing::Test
{
protected:

    // The dialog for a racer of five laps and adjustment 1, shown.
    void Open(CDlgAdjustLaps &dialog, bool countFirstCross)
    {
        m_race.m_bCountFirstCross = countFirstCross ? 1 : 0;
        dialog.m_strCarNo = QStringLiteral("Car No: 12");
        dialog.m_laps = 5;
        dialog.m_adjust = 1;
        dialog.m_strNote = QStringLiteral("Jumped the start");
        dialog.show();
    }

    CRaceData m_race;
};

} // namespace

TEST_F(AdjustLapsDialogTest, ShowsTheLapsAsTheGridsDoAndTheRangeDownToNoLaps)
{
    const struct
    {
        bool countFirstCross;
        const char *laps;
        int low;
    } cases[] = {{false, "Laps: 4", -3}, {true, "Laps: 5", -4}};
    for (const auto &c : cases) {
        CDlgAdjustLaps dialog(m_race);
        Open(dialog, c.countFirstCross);
        EXPECT_EQ(dialog.windowTitle(), "Adjust Laps");
        EXPECT_EQ(dialog.m_staticCarNo->text(), "Car No: 12");
        EXPECT_EQ(dialog.m_staticLaps->text(), c.laps);
        EXPECT_EQ(dialog.m_spinAdjust->minimum(), c.low) << c.countFirstCross;
        EXPECT_EQ(dialog.m_spinAdjust->maximum(), 105);
        EXPECT_EQ(dialog.m_editAdjust->text(), "1");
        EXPECT_EQ(dialog.m_editNote->toPlainText(), "Jumped the start");
    }
}

TEST_F(AdjustLapsDialogTest, OkStoresTheSignedAdjustmentWithinTheRangeAndTheNote)
{
    const struct
    {
        const char *typed;
        int stored;
    } cases[] = {{"-2", -2}, {"-3", -3}, {"-40", -3}, {"7", 7}, {"999", 105}, {"", 1}};
    for (const auto &c : cases) {
        CDlgAdjustLaps dialog(m_race);
        Open(dialog, false);
        dialog.m_editAdjust->setText(QString::fromLatin1(c.typed));
        dialog.m_editNote->setPlainText(QStringLiteral("Two laps off\nfor cutting"));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.m_adjust, c.stored) << c.typed;
        EXPECT_EQ(dialog.m_strNote, "Two laps off\nfor cutting");
    }
}

// The note goes into the results file, which cannot hold a comma: one typed is the blank the
// file keeps, there and then, and the note says so.
TEST_F(AdjustLapsDialogTest, ACommaTypedInTheNoteIsTheBlankTheFileKeeps)
{
    Latin1InputGuard::Install(*QApplication::instance());
    CDlgAdjustLaps dialog(m_race);
    Open(dialog, true);
    dialog.m_editNote->clear();
    QTest::keyClicks(dialog.m_editNote, "Jumped, twice");
    EXPECT_EQ(dialog.m_editNote->toPlainText(), "Jumped  twice");
    EXPECT_EQ(QToolTip::text(), CommaKeptAsBlankNotice());
}
