// The print options dialog offscreen: what its checks and the picture browse store at once,
// what it reads when it opens, and what OK and Cancel do with the notes.

#include "engine/options.h"
#include "engine/racedata.h"
#include "engine/settingsstore.h"
#include "print/dlgprintnotes.h"
#include "tests/support/filechooserrecorder.h"
#include "tests/support/tempdir.h"
#include "widgets/browseedit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>
#include <mutex>

namespace {

class PrintNotesDialog : public ::testing::Test
{
protected:
    PrintNotesDialog() : m_store(std::make_unique<CSettingsStore>(m_dir.File("tavrick.QSX")))
    {
        SetSettingsStore(m_store.get());
        m_savedPath = g_PrintImagePath;
        g_PrintImagePath = "/pictures/old.bmp";
    }
    ~PrintNotesDialog() override
    {
        g_PrintImagePath = m_savedPath;
        SetSettingsStore(nullptr);
    }

    // -1 when the key is not stored.
    std::int64_t Stored(const char *key)
    {
        m_store->OpenKey(kSettingsRoot, "Miscl");
        std::uint32_t number = 0;
        return m_store->QueryDword(number, key) == 0 ? static_cast<std::int64_t>(number) : -1;
    }
    void Store(const char *key, std::uint32_t value) { WriteSettingDword(kSettingsRoot, "Miscl", key, value); }

    std::string Notes()
    {
        std::lock_guard lock(m_race.Mutex());
        return m_race.m_strPrintNotes;
    }

    TempDir m_dir;
    std::unique_ptr<CSettingsStore> m_store;
    CRaceData m_race;
    std::string m_savedPath;
};

// Each format check clears the other two and stores the lap chart and race order choices in
// the order the handlers write them; clearing a check stores only its own key, and clearing
// "Grid Format" stores nothing.
TEST_F(PrintNotesDialog, FormatChecksClearEachOtherAndStoreAtOnce)
{
    CDlgPrintNotes dialog(m_race);
    dialog.m_bShowFormats = 1;
    dialog.m_bGridFormat = 1;
    dialog.show();
    EXPECT_TRUE(dialog.m_gridFormat->isChecked());
    EXPECT_TRUE(dialog.m_lapChartFormat->isVisible());
    EXPECT_EQ(Stored("PrintLapChart"), 0); // read with its default when the dialog opened

    dialog.m_lapChartFormat->click();
    EXPECT_EQ(dialog.m_bLapChart, 1);
    EXPECT_EQ(dialog.m_bGridFormat, 0);
    EXPECT_FALSE(dialog.m_gridFormat->isChecked());
    EXPECT_EQ(Stored("PrintLapChart"), 1);
    EXPECT_EQ(Stored("PrintRaceOrder"), 0);

    dialog.m_showRaceOrder->click();
    EXPECT_FALSE(dialog.m_lapChartFormat->isChecked());
    EXPECT_EQ(dialog.m_bRaceOrder, 1);
    EXPECT_EQ(dialog.m_bLapChart, 0);
    EXPECT_EQ(Stored("PrintRaceOrder"), 1);
    EXPECT_EQ(Stored("PrintLapChart"), 0);

    dialog.m_lapChartFormat->click();
    Store("PrintRaceOrder", 7);
    dialog.m_lapChartFormat->click();
    EXPECT_FALSE(dialog.m_lapChartFormat->isChecked());
    EXPECT_FALSE(dialog.m_showRaceOrder->isChecked());
    EXPECT_FALSE(dialog.m_gridFormat->isChecked());
    EXPECT_EQ(Stored("PrintLapChart"), 0);
    EXPECT_EQ(Stored("PrintRaceOrder"), 7);

    dialog.m_gridFormat->click();
    EXPECT_EQ(dialog.m_bGridFormat, 1);
    EXPECT_EQ(Stored("PrintRaceOrder"), 0);
    Store("PrintLapChart", 5);
    dialog.m_gridFormat->click();
    EXPECT_EQ(dialog.m_bGridFormat, 0);
    EXPECT_EQ(Stored("PrintLapChart"), 5);
    dialog.reject();
}

// From the PLACE button the chart checks are hidden, yet the stored choice is read and "Grid
// Format" still clears it.
TEST_F(PrintNotesDialog, HiddenChartChecksStillFollowTheGridFormat)
{
    Store("PrintLapChart", 1);
    CDlgPrintNotes dialog(m_race);
    dialog.show();
    EXPECT_FALSE(dialog.m_lapChartFormat->isVisible());
    EXPECT_FALSE(dialog.m_showRaceOrder->isVisible());
    EXPECT_TRUE(dialog.m_gridFormat->isVisible());
    EXPECT_EQ(dialog.m_bLapChart, 1);
    EXPECT_EQ(dialog.m_bRaceOrder, 0);
    dialog.m_gridFormat->click();
    EXPECT_EQ(dialog.m_bLapChart, 0);
    EXPECT_EQ(Stored("PrintLapChart"), 0);
    EXPECT_EQ(Stored("PrintRaceOrder"), 0);
    dialog.reject();
}

// Cancel drops the notes typed but keeps the picture choice stored; OK takes the notes as typed.
TEST_F(PrintNotesDialog, CancelKeepsThePictureChoiceAndDropsTheNotes)
{
    {
        std::lock_guard lock(m_race.Mutex());
        m_race.m_strPrintNotes = "Heat 2\r\nDry";
    }
    FileChooserRecorder chooser;
    {
        CDlgPrintNotes dialog(m_race);
        dialog.show();
        EXPECT_EQ(dialog.m_notes->toPlainText(), "Heat 2\nDry");
        EXPECT_FALSE(dialog.m_printImage->isChecked());
        EXPECT_EQ(dialog.m_imagePath->GetPathName(), "/pictures/old.bmp");
        dialog.m_notes->setPlainText("Wet");
        dialog.m_printImage->click();
        chooser.Choose({"/pictures/club.bmp"});
        dialog.m_imagePath->Browse();
        dialog.reject();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(Notes(), "Heat 2\r\nDry");
    EXPECT_EQ(m_race.m_bPrintImage.load(), 1u);
    EXPECT_EQ(Stored("PrintImage"), 1);
    EXPECT_EQ(g_PrintImagePath, "/pictures/club.bmp");
    EXPECT_EQ(ReadSettingString(kSettingsRoot, "Miscl", "PrintImagePath", ""), "/pictures/club.bmp");
    ASSERT_EQ(chooser.Requests().size(), 1u);
    EXPECT_EQ(chooser.Requests()[0].filter, "BMP Files (*.bmp)|*.bmp|");

    CDlgPrintNotes again(m_race);
    again.show();
    EXPECT_TRUE(again.m_printImage->isChecked());
    // A browse that ends without a choice changes nothing.
    chooser.Cancel();
    again.m_imagePath->Browse();
    EXPECT_EQ(g_PrintImagePath, "/pictures/club.bmp");
    again.m_printImage->click();
    EXPECT_EQ(Stored("PrintImage"), 0);
    again.m_notes->setPlainText("100% dry\nline two");
    again.accept();
    EXPECT_EQ(Notes(), "100% dry\nline two");
    EXPECT_EQ(m_race.m_bPrintImage.load(), 0u);
}

// The dialog opens with the typing in the notes: a blank typed in them presses no OK, and the
// notes typed are there when OK is pressed.
TEST_F(PrintNotesDialog, TheNotesTakeWhatIsTypedFromTheStart)
{
    CDlgPrintNotes dialog(m_race);
    dialog.m_bShowFormats = 1;
    dialog.show();
    QApplication::processEvents();
    ASSERT_EQ(dialog.focusWidget(), dialog.m_notes);
    QTest::keyClicks(dialog.focusWidget(), "Wet track, 2 laps short");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(dialog.m_notes->toPlainText(), "Wet track, 2 laps short");
    dialog.accept();
    EXPECT_EQ(Notes(), "Wet track, 2 laps short");
}

} // namespace
