// The assignment dialogs offscreen: Delete Assignments on a folder of lists, Quick Add on the
// working list, Assign Racer on the standings, and New Assignment.

#include "ui/dialogs/dlgassignracer.h"
#include "ui/dialogs/dlgdeleteassign.h"
#include "ui/dialogs/dlgnewassignment.h"
#include "ui/dialogs/dlgquickadd.h"
#include "core/quickadd.h"
#include "grid/gridctrl.h"
#include "platform/qt/latin1input.h"
#include "tests/ui/dialogs/dialogsfixture.h"
#include "widgets/styledlabel.h"
#include "widgets/windowplace.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolTip>

#include <mutex>

namespace {

using Texts = std::vector<std::string>;

// Four lists of two files each are written, so the folder starts with eight files. Their names mix
// capitals and small letters, and two contain numbers, to show how the dialog sorts.
class DeleteAssignDialog : public DialogsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        for (const char *name : {"race 10", "Race 2", "heat", "Open"}) {
            WriteAssign(std::string(name) + ".CSV", "11,7,Lee,Ann,,,\r\n");
            WriteAssign(std::string(name) + ".DAT", "Laps,10\r\n");
        }
    }

    static Texts Entries(const CDlgDeleteAssign &dialog)
    {
        Texts entries;
        for (int row = 0; row < dialog.m_list->count(); ++row)
            entries.push_back(dialog.m_list->item(row)->text().toStdString());
        return entries;
    }

    // Adds to the selection already made, since the list allows several rows at once. A name that
    // is not in the list is passed over without a failure.
    static void Choose(CDlgDeleteAssign &dialog, const Texts &names)
    {
        for (const std::string &name : names)
            for (QListWidgetItem *item : dialog.m_list->findItems(QString::fromStdString(name), Qt::MatchExactly))
                item->setSelected(true);
    }
};

TEST_F(DeleteAssignDialog, ListsTheFolderInAlphabeticalOrderWithoutRegardToCase)
{
    CDlgDeleteAssign dialog;
    dialog.show();
    // Names are compared letter by letter and not by the value of their digits: "race 10" comes
    // before "Race 2" because 1 sorts before 2.
    EXPECT_EQ(Entries(dialog), (Texts{"heat", "Open", "race 10", "Race 2"}));
    EXPECT_EQ(dialog.m_list->selectionMode(), QAbstractItemView::MultiSelection);
}

// The three passes share one folder. The timed list is compared without regard to case, yet the
// message repeats the name as it was given, so "HEAT" is what the operator reads.
TEST_F(DeleteAssignDialog, DeletesTheChosenListsButNeverTheOneBeingTimed)
{
    const struct
    {
        const char *timed;
        const char *kept;
    } cases[] = {
        {"heat", "heat"},
        {"HEAT", "HEAT"}, // the same list, its files found without regard to case
        {"", ""},         // no session timed: every chosen list goes
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.timed);
        // The CSV files deleted by the pass before are put back, so that both names are in the
        // list again. The DAT file of "heat" survives the first two passes, which leaves it there
        // for the third to delete.
        for (const char *name : {"heat", "Open"})
            WriteAssign(std::string(name) + ".CSV", "11,7,Lee,Ann,,,\r\n");
        CDlgDeleteAssign dialog;
        dialog.m_strTimed = c.timed;
        // The question names the lists it deletes.
        const std::string kQuestion =
            "Deleting the assignment lists \"heat\", \"Open\".\nDelete Cannot Be Undone! Continue?";
        dialog.show();
        Choose(dialog, {"heat", "Open"});
        // The recorded messages pile up over the passes. The count taken here cuts off the earlier
        // ones, and only those raised by this accept are compared.
        const std::size_t before = boxes.Texts().size();
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.m_strTimed, c.kept);
        const Texts all = boxes.Texts();
        const Texts shown(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        // An empty name starts with its terminating zero, so this is false when no session is
        // timed. Then there is just the question and no second message about a kept list.
        if (*c.timed) {
            EXPECT_EQ(shown, (Texts{kQuestion,
                                    std::string(c.timed) + " currently being timed and will not be deleted"}));
            EXPECT_TRUE(FileExists(AssignFile("heat.CSV")));
        } else {
            EXPECT_EQ(shown, Texts{kQuestion});
            EXPECT_FALSE(FileExists(AssignFile("heat.CSV")));
            EXPECT_FALSE(FileExists(AssignFile("heat.DAT")));
        }
        EXPECT_FALSE(FileExists(AssignFile("Open.CSV")));
        EXPECT_FALSE(FileExists(AssignFile("Open.DAT")));
        EXPECT_TRUE(FileExists(AssignFile("race 10.CSV"))) << "a list not chosen stays";
    }
}

// Answering no still closes the dialog as accepted, so a caller cannot tell from the result
// whether anything was deleted.
TEST_F(DeleteAssignDialog, NoDeletesNothingAndStillEndsWithOk)
{
    for (const char *timed : {"", "heat"}) {
        CDlgDeleteAssign dialog;
        dialog.m_strTimed = timed;
        dialog.show();
        Choose(dialog, {"heat", "Open"});
        // The answer has to be queued before accept, which asks the question and acts on it within
        // the same call.
        boxes.Answer(IDNO);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.m_strTimed, timed);
        // Four lists with a CSV and a DAT file each: all eight files are still there.
        EXPECT_EQ(FolderNames().size(), 8u);
    }
}

// A stored place with a width of 0 is passed over, and the dialog opens at its built-in size.
// Closing by reject is enough to store the new place, which the next dialog then opens with.
TEST_F(DeleteAssignDialog, KeepsItsPlaceWhenItHasAWidthAndAHeight)
{
    StoreWindowPlace("DlgDeleteAssign", QRect(40, 30, 0, 200));
    {
        CDlgDeleteAssign dialog;
        const QRect templatePlace = dialog.geometry();
        dialog.show();
        EXPECT_EQ(dialog.geometry().size(), templatePlace.size()) << "no width stored: the template's place";
        dialog.setGeometry(50, 60, 300, 250);
        dialog.reject();
    }
    // The stored place may be absent. The assertion ends the test before the next line would
    // dereference nothing.
    ASSERT_TRUE(StoredWindowPlace("DlgDeleteAssign"));
    EXPECT_EQ(*StoredWindowPlace("DlgDeleteAssign"), QRect(50, 60, 300, 250));
    CDlgDeleteAssign again;
    again.show();
    EXPECT_EQ(again.geometry().size(), QSize(300, 250));
}

// The racers are added out of order by transponder and by name, so that neither order agrees with
// the position in the list. Entry 0 is 30, entry 1 is 10 and entry 2 is 20; unsorted, they stand
// in grid rows 1 to 3.
class QuickAddDialog : public DialogsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        Assign(30, 0, "3", "Zed", "Young");
        Assign(10, 0, "1", "Amy", "Ash");
        Assign(20, 0, "2", "Bob", "Berg");
    }

    // Row 0 holds the headings, so a racer's row is 1 or more and -1 can stand for no selection.
    static int SelectedRow(const CDlgQuickAdd &dialog)
    {
        const CellRange selected = dialog.m_grid->GetSelectedCellRange();
        return selected.IsValid() ? selected.GetMinRow() : -1;
    }
};

// The last choice is remembered by transponder. 10 is the second entry, so row 2 has to open
// selected and focused, and accepting at once returns the zero-based index 1.
TEST_F(QuickAddDialog, ListsTheWorkingAssignmentsWithTheLastChoiceSelected)
{
    race.m_lastQuickAddTx = 10;
    CDlgQuickAdd dialog(race);
    dialog.show();
    CGridCtrl &grid = *dialog.m_grid;
    ASSERT_EQ(grid.GetRowCount(), 4);
    const Texts headings{"Index", "No.      ", "Name      ", "Trns ID      "};
    for (int col = 0; col < 4; ++col)
        EXPECT_EQ(grid.GetItemText(0, col).toStdString(), headings[static_cast<std::size_t>(col)]);
    // The first column counts from 1, while m_chosenIndex counts from 0: this racer shows "2" and
    // is returned as 1.
    const Texts second{"2", "1", "Amy Ash", "10"};
    for (int col = 0; col < 4; ++col)
        EXPECT_EQ(grid.GetItemText(2, col).toStdString(), second[static_cast<std::size_t>(col)]);
    EXPECT_EQ(SelectedRow(dialog), 2);
    EXPECT_EQ(grid.GetFocusCell().row, 2);
    EXPECT_FALSE(grid.IsEditable());

    dialog.OnOK();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_chosenIndex, 1);
}

// Sorting by name moves Amy Ash to row 1, but her entry in the working list is still 1. Taking the
// index from the row would give 0, which is Zed Young.
TEST_F(QuickAddDialog, RowsSortedByAHeadingStillGiveTheirOwnEntry)
{
    CDlgQuickAdd dialog(race);
    dialog.show();
    dialog.resize(600, 400);
    CGridCtrl &grid = *dialog.m_grid;
    grid.SortByColumn(2, true);
    ASSERT_EQ(grid.GetItemText(1, 2).toStdString(), "Amy Ash");
    // A click on the first row and a double click, as the operator picks a racer.
    GridRect cell;
    ASSERT_TRUE(grid.GetCellRectangle(1, 2, cell));
    // The cell's rectangle is in the coordinates of the viewport, so the clicks go there and not
    // to the grid widget. The double click accepts the dialog without a call of OnOK.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.ToQRect().center());
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell.ToQRect().center());
    Pump();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_chosenIndex, 1);
    EXPECT_TRUE(boxes.Texts().empty());
}

// The dialog ends as accepted even with nobody chosen. A caller therefore has to look for the
// index -1 as well as at the result.
TEST_F(QuickAddDialog, WithoutARacerSelectedNoDriverIsChosen)
{
    race.m_assignments.clear();
    CDlgQuickAdd dialog(race);
    dialog.show();
    EXPECT_EQ(dialog.m_grid->GetRowCount(), 1) << "only the headings";
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.m_chosenIndex, -1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "No Selected Driver!");
    EXPECT_EQ(boxes.Boxes()[0].icon, MB_ICONWARNING);
}

// Follows one choice all the way: row 3 gives index 2, that entry's transponder 20 gets the
// crossing, and the remembered transponder selects row 3 when the dialog opens again.
TEST_F(QuickAddDialog, TheChosenRacerGetsAManualCrossingAfterTheLast)
{
    race.SetFlagState(FlagState::Green);
    Cross(30, 10.0);
    Cross(10, 11.0);
    CDlgQuickAdd dialog(race);
    dialog.show();
    dialog.m_grid->SetSelectedRange(CellRange(3, 0, 3, 3));
    dialog.OnOK();
    ASSERT_EQ(dialog.m_chosenIndex, 2);

    std::int32_t tx = 0;
    // Rows of the crossing log count from 1, so with two crossings the row after the last is 3. A
    // crossing put there comes one second after the last one: 11 s gives 12 s.
    const int afterLast = static_cast<int>(race.m_crossings.size()) + 1;
    EXPECT_EQ(AddDriverCrossing(race, dialog.m_chosenIndex, afterLast, tx), AddDriverOutcome::Inserted);
    EXPECT_EQ(tx, 20);
    EXPECT_EQ(race.m_lastQuickAddTx.load(), 20u);
    ASSERT_EQ(race.m_crossings.size(), 3u);
    const CrossingRecord &added = race.m_crossings.back();
    EXPECT_EQ(added.m_txId, 20);
    EXPECT_EQ(added.m_time, Ticks(12.0));
    EXPECT_EQ(added.m_bManual, 1);
    race.Rescore(false);
    EXPECT_TRUE(race.m_racers.FindPosition(20)) << "the racer joins the standings";

    // The next run opens on him.
    CDlgQuickAdd next(race);
    next.show();
    EXPECT_EQ(SelectedRow(next), 3);
}

// The racer's texts exist in four places: the standings, the working list, the saved list and the
// list file. All are filled alike here, so a test can see which of them an edit reaches. Racer 12
// is in the standings only.
class AssignRacerDialog : public DialogsFixture
{
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        Assign(11, 0, "7", "Ann", "Lee");
        race.m_savedAssignments = race.m_assignments;
        WriteAssign("HEAT.CSV", "11,7,Lee,Ann,,,\r\n");
        Standing(11, "7", "Ann", "Lee");
        Standing(12, "8", "Bo", "Roe");
    }

    // The transponder is set before the dialog is shown, because showing it fills the fields for
    // that racer. The texts are replaced after that, or they would be overwritten.
    void Run(std::int32_t tx, const char *car, const char *first, const char *last, const char *misc)
    {
        CDlgAssignRacer dialog(race);
        dialog.m_txId = tx;
        dialog.show();
        dialog.m_editCarNumber->setText(car);
        dialog.m_editFirstName->setText(first);
        dialog.m_editLastName->setText(last);
        dialog.m_editMisc->setText(misc);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.m_txId, tx);
    }
};

TEST_F(AssignRacerDialog, ShowsTheRacerAndChangesHimInTheStandingsOnly)
{
    CDlgAssignRacer dialog(race);
    dialog.m_txId = 11;
    dialog.show();
    EXPECT_EQ(dialog.m_editCarNumber->text(), "7");
    EXPECT_EQ(dialog.m_editFirstName->text(), "Ann");
    EXPECT_EQ(dialog.m_editLastName->text(), "Lee");
    EXPECT_EQ(dialog.m_editMisc->text(), "");
    EXPECT_EQ(dialog.m_lblSerial->GetText(), "11");
    EXPECT_TRUE(dialog.m_lblSerial->GetLabelFont().bold());
    EXPECT_TRUE(dialog.m_editTx->isHidden());
    dialog.reject();

    Run(11, "77", "Anna", "Lea", "Rookie");
    // The three standings hold records of their own, so the edit has to be made in each. Racer 11
    // was added first and stands at index 0 in all of them.
    for (const RacerRecord *racer : {&race.m_racers[0], &race.m_sortedRacers[0], &race.m_officialList[0]}) {
        EXPECT_EQ(racer->m_carNo, "77");
        EXPECT_EQ(racer->m_firstName, "Anna");
        EXPECT_EQ(racer->m_lastName, "Lea");
        EXPECT_EQ(racer->m_misc, "Rookie");
        EXPECT_EQ(racer->m_fullName, "Anna Lea");
    }
    EXPECT_EQ(race.m_racers[1].m_fullName, "Bo Roe") << "the other racer is left alone";
    EXPECT_EQ(race.m_assignments[0].m_lastName, "Lee") << "the working list stays";
    EXPECT_EQ(race.m_savedAssignments[0].m_lastName, "Lee") << "the saved list stays";
    EXPECT_EQ(ReadAssign("HEAT.CSV"), "11,7,Lee,Ann,,,\r\n") << "the list file stays";
}

// The blank belongs to the first name: "Ann" without a last name keeps it at the end, while "Lee"
// alone gets none in front.
TEST_F(AssignRacerDialog, TheFullNameIsTheFirstNameAndABlankThenTheLastName)
{
    const struct
    {
        const char *first;
        const char *last;
        const char *full;
    } cases[] = {{"Ann", "", "Ann "}, {"", "Lee", "Lee"}, {"", "", ""}};
    for (const auto &c : cases) {
        Run(12, "8", c.first, c.last, "");
        EXPECT_EQ(race.m_racers[1].m_fullName, c.full);
    }
}

// The fields stay empty for an unknown transponder, and accepting must not create a racer for it:
// the count remains 2.
TEST_F(AssignRacerDialog, ARacerNoLongerInTheSessionIsLeftAlone)
{
    CDlgAssignRacer dialog(race);
    dialog.m_txId = 99;
    dialog.show();
    for (const QLineEdit *edit : {dialog.m_editCarNumber, dialog.m_editFirstName, dialog.m_editLastName, dialog.m_editMisc})
        EXPECT_TRUE(edit->text().isEmpty());
    dialog.m_editLastName->setText("Nobody");
    dialog.accept();
    EXPECT_EQ(race.m_racers.GetCount(), 2u);
    EXPECT_FALSE(race.m_racers.FindPosition(99));
}

// The racer's texts and a new list's name go into comma-separated files: a comma typed at any
// of them is the blank the files keep there and then, and the field says so.
TEST_F(AssignRacerDialog, ACommaTypedIsTheBlankTheFilesKeep)
{
    // The guard is installed on the application, so one call covers the fields of both dialogs.
    Latin1InputGuard::Install(*QApplication::instance());
    CDlgAssignRacer racer(race);
    racer.m_txId = 11;
    racer.show();
    CDlgNewAssignment list(race);
    list.show();
    for (QLineEdit *field : {racer.m_editCarNumber, racer.m_editFirstName, racer.m_editLastName, racer.m_editMisc,
                             list.NameEdit()}) {
        // Some fields already show the racer's texts. Without clearing, the car number would read
        // "7A B" after the typing.
        field->clear();
        QToolTip::hideText();
        // The text is sent as key presses because the guard deals with typed input; setText would
        // put the comma in without any key event.
        QTest::keyClicks(field, "A,B");
        EXPECT_EQ(field->text(), "A B") << field->objectName().toStdString();
        EXPECT_EQ(QToolTip::text(), CommaKeptAsBlankNotice()) << field->objectName().toStdString();
    }
}

TEST_F(DialogsFixture, NewAssignmentMakesTheListInCapitalsAndRefusesAnEmptyName)
{
    // The default track length is set before the dialog makes the list, since it ends up in the
    // DAT file with three decimals: 402.5 becomes "402.500".
    race.m_defaultTrackLength = 402.5f;
    CDlgNewAssignment dialog(race);
    dialog.show();
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible()) << "an empty name keeps the dialog open";
    EXPECT_EQ(boxes.Texts(), Texts{"Please Enter Name!"});

    QTest::keyClicks(dialog.NameEdit(), "  heat 1 ");
    // Capitals appear while typing, but the outer blanks stay in the field. They are dropped only
    // for the file name, which becomes "HEAT 1".
    EXPECT_EQ(dialog.NameEdit()->text(), "  HEAT 1 ");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // A new list starts with one row of empty fields. This file ends its lines with a carriage
    // return and a line feed, the DAT file with a line feed alone.
    EXPECT_EQ(ReadAssign("HEAT 1.CSV"), ",,,\r\n");
    EXPECT_EQ(ReadAssign("HEAT 1.DAT"), "Laps,0\nLength,402.500\n");
}

} // namespace
