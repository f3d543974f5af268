/*
 * Drives a tree list with columns through direct calls, key presses and mouse clicks, and checks
 * the rows, texts, focused cell and drawn pixels that follow. The fixture builds the same five
 * rows in a shown window for each test. DecidingList answers the control's questions from plain
 * flags and records its expand and collapse calls, so a test can refuse an action and see that
 * nothing moved. Messages to the parent widget arrive at the recording page, where the edit test
 * reads them.
 */
#include "widgets/treelistctrl.h"

#include "tests/widgets/recordingpage.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>

namespace {

// A list whose decisions the test sets.
class DecidingList : public CTreeListCtrl
{
public:
    using CTreeListCtrl::CTreeListCtrl;

    // The flags start as consent. A test clears one to see an action refused, then sets it again
    // to see the same action go through.
    bool allowCollapse = true;
    bool allowDelete = true;
    bool allowDrop = true;
    bool allowEdit = true;
    // Calls in the order they came: '+' for an expanded row, '-' for a collapsed one.
    std::vector<std::pair<char, CTreeListItem *>> events;

protected:
    bool CanCollapse(CTreeListItem *) override { return allowCollapse; }
    bool CanDelete(CTreeListItem *) override { return allowDelete; }
    bool CanDrop(CTreeListItem *, CTreeListItem *) override { return allowDrop; }
    bool CanEdit(CTreeListItem *, int) override { return allowEdit; }
    void OnExpanded(CTreeListItem *item) override { events.push_back({'+', item}); }
    void OnCollapsed(CTreeListItem *item) override { events.push_back({'-', item}); }
};

class TreeListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        page.resize(500, 300);
        list = new DecidingList(&page);
        // The number in this name is what the edit test expects as the sender's id, 1200, in the
        // notification.
        list->setObjectName("id1200");
        list->setGeometry(0, 0, 500, 300);
        list->InsertColumn(0, "Class");
        list->InsertColumn(1, "Racers", Qt::AlignRight, 80);
        list->InsertColumn(2, "Laps", Qt::AlignRight, 80);
        // The tree is Open with Junior and Senior, Veteran below Senior, and then Sport. No row is
        // expanded yet, so only Open and Sport are shown, at indexes 0 and 1.
        open = list->InsertItem({"Open", "12", "20"});
        junior = list->InsertChild(open, {"Junior", "4", "15"});
        senior = list->InsertChild(open, {"Senior", "8", "20"});
        veteran = list->InsertChild(senior, {"Veteran", "2", "20"});
        sport = list->InsertItem({"Sport", "6", "10"});
        page.show();
        // Clicks and the pixel test need a window that is really on the screen, so the test stops
        // here if it does not appear.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    }

    void Key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        // The cast picks the Qt::Key overload, as keyClick also takes a char. Keys go to the list
        // itself; an open editor must be sent its own.
        QTest::keyClick(list, static_cast<Qt::Key>(key), modifiers);
    }

    RecordingPage page;
    // A child of page, which deletes it.
    DecidingList *list;
    CTreeListItem *open, *junior, *senior, *veteran, *sport;
};

} // namespace

TEST_F(TreeListTest, ChildrenShowUnderTheirRowOnlyWhenItIsExpanded)
{
    EXPECT_EQ(open->GetLevel(), 0);
    EXPECT_EQ(senior->GetLevel(), 1);
    EXPECT_EQ(veteran->GetLevel(), 2);
    EXPECT_EQ(veteran->GetParentItem(), senior);
    // An item that is in no list has no level.
    EXPECT_EQ(CTreeListItem().GetLevel(), -1);
    // An index counts shown rows only: Open 0, Sport 1, and -1 for Junior while its parent is
    // collapsed.
    EXPECT_EQ(list->GetItemIndex(sport), 1);
    EXPECT_EQ(list->GetItemIndex(junior), -1);
    EXPECT_TRUE(list->Expand(open));
    EXPECT_EQ(list->GetItemIndex(junior), 1);
    // Now Open 0, Junior 1, Senior 2, Sport 3. Veteran stays out of the count because Senior is
    // still collapsed.
    EXPECT_EQ(list->GetItemIndex(sport), 3);
    EXPECT_EQ(list->GetItemAtIndex(2), senior);
    CTreeListItem *added = list->InsertChild(open, {"Novice", "1", "5"});
    EXPECT_EQ(list->GetItemIndex(added), 3) << "shown at once under an expanded row";
    // The new row takes the alignment given to its column; the mask drops the vertical bits before
    // comparing.
    EXPECT_EQ(added->textAlignment(1) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(list->RowHeight(), list->fontMetrics().height() + list->fontMetrics().leading() + 4);
    EXPECT_EQ(list->visualItemRect(open).height(), list->RowHeight());
}

TEST_F(TreeListTest, KeysExpandCollapseDeleteAndCheckAfterAsking)
{
    list->setCurrentItem(open);
    Key(Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_TRUE(open->isExpanded());
    EXPECT_TRUE(senior->isExpanded()) << "everything below";
    list->allowCollapse = false;
    Key(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_TRUE(open->isExpanded());
    list->allowCollapse = true;
    Key(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_FALSE(open->isExpanded());
    Key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_TRUE(open->isExpanded());
    // Stops the test before front() could read an empty vector. The first event must be Open's, so
    // the parent is reported before the rows below it.
    ASSERT_GE(list->events.size(), 3u);
    EXPECT_EQ(list->events.front(), std::make_pair('+', open));

    Key(Qt::Key_Space);
    EXPECT_FALSE(open->GetCheck()) << "no check boxes";
    list->SetCheckBoxes(true);
    Key(Qt::Key_Space);
    EXPECT_TRUE(open->GetCheck());
    Key(Qt::Key_Space);
    EXPECT_FALSE(open->GetCheck());

    list->setCurrentItem(senior);
    list->allowDelete = false;
    Key(Qt::Key_Delete);
    // A refused delete leaves both Junior and Senior. The allowed one below takes Senior, and the
    // count falls from 2 to 1.
    EXPECT_EQ(open->childCount(), 2);
    list->allowDelete = true;
    Key(Qt::Key_Delete);
    EXPECT_EQ(open->childCount(), 1) << "the row goes with its children";
}

// The focused column is kept by its own number, while the keys step through the columns as they
// are shown. The two differ once a section has been moved.
TEST_F(TreeListTest, LeftAndRightMoveTheFocusedColumnInHeaderOrder)
{
    list->setCurrentItem(sport);
    EXPECT_EQ(list->GetFocusedColumn(), -1);
    Key(Qt::Key_Right);
    EXPECT_EQ(list->GetFocusedColumn(), 0);
    // The presses go to 1, then 2, and the last one has nowhere to go.
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    EXPECT_EQ(list->GetFocusedColumn(), 2) << "held at the last";
    list->header()->moveSection(2, 0); // Laps shown first
    // The order shown is now 2, 0, 1. Left from column 2 stays, and Right goes to its new
    // neighbour, column 0.
    Key(Qt::Key_Left);
    EXPECT_EQ(list->GetFocusedColumn(), 2) << "already the first shown";
    Key(Qt::Key_Right);
    EXPECT_EQ(list->GetFocusedColumn(), 0);
}

TEST_F(TreeListTest, EnterEditsTheFocusedCellAndTheOwnerHearsOfIt)
{
    std::vector<std::pair<int, QString>> ends;
    page.onMessage = [&](std::uint32_t m, WPARAM, LPARAM l) {
        // Only a WM_NOTIFY carries the edit structure in its last parameter, so other messages
        // must leave before the cast.
        if (m != WM_NOTIFY)
            return;
        const auto *notify = reinterpret_cast<const TreeListEditNotify *>(l);
        EXPECT_EQ(notify->header.code, TLN_ENDLABELEDIT);
        EXPECT_EQ(notify->header.idFrom, 1200);
        EXPECT_EQ(notify->item, sport);
        EXPECT_EQ(notify->row, 1);
        // A null text means the edit was cancelled. The marker keeps that apart from an edit that
        // ended with an empty text.
        ends.push_back({notify->column, notify->text ? *notify->text : QString("<cancelled>")});
    };
    list->setFocus();
    list->setCurrentItem(sport);
    list->SetFocusedColumn(2);
    Key(Qt::Key_Return);
    CTreeListEdit *editor = list->Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->objectName(), "id4659");
    EXPECT_EQ(editor->text(), "10");
    EXPECT_EQ(editor->cursorPosition(), 0);
    const int before = editor->width();
    // The cursor starts at 0 with "10" in the field; without the selection the typed digits would
    // go in front of it instead of replacing it.
    editor->selectAll();
    QTest::keyClicks(editor, "12345678901234567890");
    EXPECT_GT(editor->width(), before) << "widens with the text";
    EXPECT_LE(editor->geometry().right(), list->viewport()->width());
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(sport->text(2), "12345678901234567890");

    list->SetFocusedColumn(1);
    Key(Qt::Key_Return);
    ASSERT_NE(list->Editor(), nullptr);
    QTest::keyClicks(list->Editor(), "99");
    QTest::keyClick(list->Editor(), Qt::Key_Escape);
    EXPECT_EQ(sport->text(1), "6");
    // Each edit is reported once, the cancelled one too, with the column it was in.
    EXPECT_EQ(ends, (std::vector<std::pair<int, QString>>{{2, "12345678901234567890"}, {1, "<cancelled>"}}));

    list->allowEdit = false;
    // Runs the events still queued after the cancelled edit, before Enter is tried again.
    QCoreApplication::processEvents();
    Key(Qt::Key_Return);
    EXPECT_EQ(list->Editor(), nullptr);
}

TEST_F(TreeListTest, DropsMoveRowsUnderOthersByTheRules)
{
    // The cases run in order on one tree, so a refused move must leave it as it was for the next.
    struct Case { CTreeListItem *dragged; CTreeListItem *target; bool moves; };
    const Case cases[] = {
        {open, sport, false},     // a top-level row stays where it is
        {junior, open, false},    // already its parent
        {senior, veteran, false}, // into its own branch
        {senior, senior, false},
        {junior, sport, true},
    };
    for (const Case &c : cases) {
        // Null for a top-level row, which makes the check below hold for Open as well.
        QTreeWidgetItem *before = c.dragged->parent();
        EXPECT_EQ(list->MoveItem(c.dragged, c.target), c.moves) << c.dragged->text(0).toStdString();
        EXPECT_EQ(c.dragged->parent(), c.moves ? c.target : before);
    }
    EXPECT_EQ(junior->GetLevel(), 1);
    // The rules permit this move, so the refusal can only come from CanDrop; the same move then
    // succeeds.
    list->allowDrop = false;
    EXPECT_FALSE(list->MoveItem(senior, sport));
    list->allowDrop = true;
    EXPECT_TRUE(list->MoveItem(senior, sport));
    // Sport is 0, Senior 1 and Veteran 2.
    EXPECT_EQ(veteran->GetLevel(), 2) << "children come along";
    EXPECT_EQ(veteran->parent(), senior);
}

TEST_F(TreeListTest, ClicksOnTheExpandBoxAndDoubleClicksToggleTheRow)
{
    const QRect row = list->visualItemRect(open);
    // Half an indentation into the first column is the middle of a top-level row's expand box.
    const QPoint box(list->header()->sectionViewportPosition(0) + list->indentation() / 2, row.center().y());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box);
    EXPECT_TRUE(open->isExpanded());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box);
    EXPECT_FALSE(open->isExpanded());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(200, row.center().y()));
    EXPECT_TRUE(open->isExpanded());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(list->header()->sectionViewportPosition(2) + 5, row.center().y()));
    EXPECT_EQ(list->GetFocusedColumn(), 2) << "a click focuses its cell";
    EXPECT_EQ(list->SelectedItem(), open);
}

TEST_F(TreeListTest, CellColoursAndTheFocusedCellAreDrawn)
{
    sport->SetBackColor(1, MakeColorRef(0, 0, 255));
    EXPECT_EQ(sport->GetBackColor(1), MakeColorRef(0, 0, 255));
    EXPECT_EQ(sport->GetBackColor(2), CTreeListItem::kNoBackColor);
    // The focus is put on Open's row, away from the coloured cell in Sport's.
    list->setCurrentItem(open);
    list->SetFocusedColumn(2);
    const QImage image = list->viewport()->grab().toImage();
    const QRect sportRow = list->visualItemRect(sport);
    const QRect openRow = list->visualItemRect(open);
    // The numbers are right-aligned in columns 80 wide, so points 3 and 15 pixels from the left
    // edge hit the background and not a digit.
    EXPECT_EQ(image.pixel(list->header()->sectionViewportPosition(1) + 3, sportRow.center().y()), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(list->header()->sectionViewportPosition(2) + 15, openRow.center().y()), qRgb(192, 0, 0))
        << "inside the focus frame";
    sport->SetBackColor(1, CTreeListItem::kNoBackColor);
    EXPECT_EQ(sport->GetBackColor(1), CTreeListItem::kNoBackColor);
}
