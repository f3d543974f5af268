// The racer a click on the place grid picks, through the real main window (offscreen) with a
// ZARN decoder on loopback, while the standings re-sort under the mouse: the Notes and Assign
// of the row's menu act on the racer right-clicked, however long the menu stays open, and a
// click shows in the single pane the racer under the mouse when its button went down.

#include "tests/ui/zarnwindowfixture.h"

#include "ui/dialogs/dlgassignracer.h"
#include "tests/support/modaldriver.h"
#include "tests/support/patience.h"
#include "ui/timing/dialogs/dlgadjustlaps.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Racers 1000 to 1005 with the car numbers 1 to 6.
constexpr std::int32_t kFirstTx = 1000;
constexpr std::uint32_t kRacers = 6;
// The row clicked, and the racer it shows then.
constexpr int kRow = 4;
constexpr std::int32_t kClickedTx = kFirstTx + kRow - 1;

class ClickedRacer : public ZarnWindowFixture
{
protected:
    ClickedRacer()
    {
        Make();
        {
            CRaceData &race = Race();
            std::lock_guard lock(race.Mutex());
            for (std::uint32_t i = 0; i < kRacers; ++i) {
                TxAssignment assignment;
                assignment.m_txId = kFirstTx + static_cast<std::int32_t>(i);
                assignment.m_carNo = std::to_string(i + 1);
                race.m_savedAssignments.push_back(assignment);
            }
        }
        OpenWindow();
        EXPECT_NO_FATAL_FAILURE(AnnounceDecoder());
        Key(Qt::Key_F2);
        // The start, then a lap in the order of the transponders: row r shows racer 999 + r.
        EXPECT_NO_FATAL_FAILURE(SendLap(0, false));
        EXPECT_NO_FATAL_FAILURE(SendLap(30, false));
        EXPECT_EQ(RacerOfRow(kRow), kClickedTx);
    }
    ~ClickedRacer() override { CDlgAdjustLaps::SetRunHook(nullptr); }

    // The field crosses the line from the second given, a racer a second after the other, in
    // the order of the transponders or the other way round.
    void SendLap(std::uint32_t second, bool reversed)
    {
        std::string frames;
        for (std::uint32_t i = 0; i < kRacers; ++i) {
            ++m_sequence;
            ZarnCrossing crossing = FieldZarnCrossing(m_sequence, kRacers, std::uint64_t(770000000 + second + i) << 16);
            crossing.txId = static_cast<std::uint32_t>(kFirstTx) + (reversed ? kRacers - 1 - i : i);
            frames += m_decoder.Frame(2, ZarnDecoderPeer::CrossingPayload(crossing));
        }
        ASSERT_NO_FATAL_FAILURE(SendAndWait(frames, m_sequence));
    }

    // A lap the other way round: the last racer leads, and the row clicked shows another.
    void ReSortTheStandings()
    {
        ASSERT_NO_FATAL_FAILURE(SendLap(60, true));
        ASSERT_NE(RacerOfRow(kRow), kClickedTx);
    }

    std::int32_t RacerOfRow(int row)
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        return static_cast<std::size_t>(row) <= race.m_racers.GetCount()
                   ? race.m_racers[static_cast<std::size_t>(row) - 1].m_txId
                   : 0;
    }

    QWidget *PlaceViewport() const { return page->Places().Grid()->viewport(); }
    QPoint RowCentre(int row) const
    {
        GridRect cell;
        page->Places().Grid()->GetCellRectangle(row, 2, cell);
        return QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    }

    // The menu of a right click on the row, still open.
    QMenu *RightClick(int row)
    {
        QTest::mouseClick(PlaceViewport(), Qt::RightButton, {}, RowCentre(row));
        Pump();
        QMenu *menu = page->findChild<QMenu *>("id146");
        return menu && menu->isVisible() ? menu : nullptr;
    }

    static QAction *Item(QMenu &menu, const char *text)
    {
        const QList<QAction *> actions = menu.actions();
        const auto found = std::find_if(actions.begin(), actions.end(),
                                        [text](const QAction *action) { return action->text() == text; });
        return found == actions.end() ? nullptr : *found;
    }

    // The racer the place grid's highlight is on.
    std::int32_t Highlighted()
    {
        const int row = page->Places().SelectedRow();
        return row > 0 ? RacerOfRow(row) : 0;
    }

    std::uint32_t m_sequence = 0;
};

} // namespace

TEST_F(ClickedRacer, NotesFromTheMenuAreTheNotesOfTheRacerRightClicked)
{
    QMenu *menu = RightClick(kRow);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Highlighted(), kClickedTx) << "the right click selects the racer under the mouse";
    // The race goes on while the menu is open.
    ASSERT_NO_FATAL_FAILURE(ReSortTheStandings());
    EXPECT_EQ(Highlighted(), kClickedTx) << "the highlight stays on him";

    QString shown;
    CDlgAdjustLaps::SetRunHook([&shown](CDlgAdjustLaps &dialog) {
        shown = dialog.m_strCarNo;
        return static_cast<int>(QDialog::Rejected);
    });
    QAction *notes = Item(*menu, "Notes");
    ASSERT_NE(notes, nullptr);
    notes->trigger();
    menu->close();
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (shown.isEmpty() && std::chrono::steady_clock::now() < end)
        PumpFor(10ms);
    EXPECT_EQ(shown.toStdString(), "Car No: " + std::to_string(kRow));
}

TEST_F(ClickedRacer, AssignFromTheMenuAssignsTheRacerRightClicked)
{
    QMenu *menu = RightClick(kRow);
    ASSERT_NE(menu, nullptr);
    ASSERT_NO_FATAL_FAILURE(ReSortTheStandings());
    std::int32_t assigned = 0;
    WhenModal<CDlgAssignRacer>([&assigned](CDlgAssignRacer &dialog) { assigned = dialog.m_txId; });
    QAction *assign = Item(*menu, "Assign");
    ASSERT_NE(assign, nullptr);
    assign->trigger();
    menu->close();
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (assigned == 0 && std::chrono::steady_clock::now() < end)
        PumpFor(10ms);
    EXPECT_EQ(assigned, kClickedTx);
}

TEST_F(ClickedRacer, AClickShowsTheRacerUnderTheMouseWhenTheButtonWentDown)
{
    // The standings re-sort between the button going down and coming up.
    QTest::mousePress(PlaceViewport(), Qt::LeftButton, {}, RowCentre(kRow));
    ASSERT_NO_FATAL_FAILURE(ReSortTheStandings());
    QTest::mouseRelease(PlaceViewport(), Qt::LeftButton, {}, RowCentre(kRow));
    Pump();
    EXPECT_EQ(page->SinglePane().m_selectedTx, kClickedTx);
    EXPECT_EQ(Highlighted(), kClickedTx);
}
