/*
 * Drives a path field with a browse button and checks its stored paths, the messages its owner
 * receives, its layout and its drawn glyphs. The fixture makes the control a child of a recording
 * page, and a chooser recorder answers each request with what the test has prepared. A browse asks
 * the chooser, stores the answer and notifies the page; the tests then compare the result code,
 * the messages and the path walk. The tests without the fixture use a control with no owner for
 * path splitting and stored settings.
 */
#include "widgets/browseedit.h"

#include "platform/controlnotify.h"
#include "platform/filechooser.h"
#include "tests/support/filechooserrecorder.h"
#include "tests/widgets/recordingpage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QTest>

namespace {

class BrowseEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        page.resize(400, 100);
        edit = new CBrowseEdit(&page);
        // The number in the object name is the control's command id: the WM_COMMAND messages
        // checked further down carry 1044.
        edit->setObjectName("id1044");
        edit->setGeometry(10, 10, 300, 24);
        edit->SetNotifyMessage(WM_BROWSE_CHANGED);
    }

    // The browse results the owner was told of, in order.
    std::vector<WPARAM> BrowseResults()
    {
        // Other messages, such as WM_COMMAND, are passed over. Each notice must name this control
        // in its lParam, and its wParam is the browse result.
        std::vector<WPARAM> results;
        for (const ReceivedMessage &m : page.Drain()) {
            if (m.message == WM_BROWSE_CHANGED) {
                EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(edit));
                results.push_back(m.wParam);
            }
        }
        return results;
    }

    QPoint ButtonCentre() const { return edit->ButtonRect().center(); }

    FileChooserRecorder chooser;
    RecordingPage page;
    // Owned by page, its Qt parent, which deletes it, so the fixture does not.
    CBrowseEdit *edit;
};

} // namespace

TEST_F(BrowseEditTest, CancellingStillNotifiesAndChangesNothing)
{
    edit->SetPathName("/data/races/heat1.csv");
    chooser.Cancel();
    // A cancel is reported to the owner as well, so an owner must look at the result code before
    // it treats the path as new.
    EXPECT_EQ(edit->Browse(), BROWSE_CANCELLED);
    EXPECT_EQ(BrowseResults(), std::vector<WPARAM>({BROWSE_CANCELLED}));
    EXPECT_EQ(edit->GetPathName(), "/data/races/heat1.csv");
    EXPECT_EQ(edit->EditChild()->text(), "/data/races/heat1.csv");
    EXPECT_EQ(edit->GetSelectedCount(), 0);
    ASSERT_EQ(chooser.Requests().size(), 1u);
    const FileChooserRequest request = chooser.Requests()[0];
    EXPECT_EQ(request.kind, ChooserKind::OpenFile);
    EXPECT_EQ(request.flags, 0x882202u);
    EXPECT_EQ(request.filter, "All Files (*.*)|*.*||");
    // The chooser opens at the path already stored, and its owner is the page, not the field
    // itself.
    EXPECT_EQ(request.initialPath, "/data/races/heat1.csv");
    EXPECT_EQ(request.owner, &page);
}

TEST_F(BrowseEditTest, ThreeChosenFilesAreWalkedInOrder)
{
    // The second argument is the chooser's read-only choice, which IsReadOnlyChosen hands back
    // after the browse.
    chooser.Choose({"/data/a.csv", "/data/bb.csv", "/data/ccc.csv"}, true);
    EXPECT_EQ(edit->Browse(), BROWSE_CHOSEN);
    EXPECT_EQ(BrowseResults(), std::vector<WPARAM>({BROWSE_CHOSEN}));
    EXPECT_EQ(edit->GetSelectedCount(), 3);
    EXPECT_TRUE(edit->IsReadOnlyChosen());
    EXPECT_EQ(edit->GetPathName(), "/data/a.csv");
    EXPECT_EQ(edit->EditChild()->text(), "/data/a.csv");
    EXPECT_EQ(edit->EditChild()->selectedText(), "/data/a.csv");

    // Each call returns the path at the position and moves the position on. The call that returns
    // the last path sets it to kNoBrowsePosition, so the loop runs three times here.
    BrowsePosition position = edit->GetStartPosition();
    std::vector<QString> walked;
    while (position != kNoBrowsePosition)
        walked.push_back(edit->GetNextPathName(position));
    EXPECT_EQ(walked, std::vector<QString>({"/data/a.csv", "/data/bb.csv", "/data/ccc.csv"}));
    // Asking again at the end gives an empty string and does not start over.
    EXPECT_EQ(edit->GetNextPathName(position), QString());

    // A path set afterwards is walked alone, whatever the older count says.
    edit->SetPathName("/x");
    position = edit->GetStartPosition();
    EXPECT_EQ(edit->GetNextPathName(position), "/x");
    EXPECT_EQ(position, kNoBrowsePosition);
}

TEST_F(BrowseEditTest, TypedPathWinsUnlessOnlyItsCaseDiffers)
{
    edit->SetBrowseStyle(0x26 | BES_EDITABLE);
    EXPECT_FALSE(edit->EditChild()->isReadOnly());
    chooser.Choose({"/data/Race.mdb"});
    edit->Browse();

    edit->EditChild()->setFocus();
    edit->EditChild()->clear();
    // The typed text differs from the chosen path only in case, so it does not count as edited and
    // the path keeps the spelling that was chosen.
    QTest::keyClicks(edit->EditChild(), "/DATA/race.MDB");
    EXPECT_FALSE(edit->IsPathEdited());
    EXPECT_EQ(edit->GetPathName(), "/data/Race.mdb");

    edit->EditChild()->clear();
    QTest::keyClicks(edit->EditChild(), "/data/other.mdb");
    EXPECT_TRUE(edit->IsPathEdited());
    EXPECT_EQ(edit->GetPathName(), "/data/other.mdb");
    // Once the text counts as edited, the walk starts at a position of its own and yields the
    // typed path once, in place of the chosen file.
    BrowsePosition position = edit->GetStartPosition();
    EXPECT_EQ(position, kTypedTextPosition);
    EXPECT_EQ(edit->GetNextPathName(position), "/data/other.mdb");
    EXPECT_EQ(position, kNoBrowsePosition);
}

TEST_F(BrowseEditTest, ReadOnlyFieldIgnoresTyping)
{
    // The same style as in the typing test but without BES_EDITABLE, so keystrokes are ignored
    // while SetPathName still changes the path.
    edit->SetBrowseStyle(0x26);
    EXPECT_TRUE(edit->EditChild()->isReadOnly());
    edit->SetPathName("/data/notes.bmp");
    QTest::keyClicks(edit->EditChild(), "zzz");
    EXPECT_EQ(edit->GetPathName(), "/data/notes.bmp");
}

TEST_F(BrowseEditTest, FolderModeAsksForAFolderAndHasNoFileParts)
{
    // 0xA6 is the file style 0x26 with the bit 0x80 added, and that bit turns the browse into a
    // folder choice.
    edit->SetBrowseStyle(0xA6);
    edit->SetDialogTitle("Upload folder");
    edit->SetPathName("/data/upload");
    chooser.Choose({"/data/results"});
    EXPECT_EQ(edit->Browse(), BROWSE_CHOSEN);
    const FileChooserRequest request = chooser.Requests().at(0);
    EXPECT_EQ(request.kind, ChooserKind::Folder);
    EXPECT_EQ(request.title, "Upload folder");
    EXPECT_EQ(request.prompt, "Please select a folder from the list:");
    EXPECT_EQ(request.initialPath, "/data/upload");
    EXPECT_EQ(request.flags, 1u);

    EXPECT_EQ(edit->GetSelectedCount(), 1);
    EXPECT_EQ(edit->GetPathName(), "/data/results");
    // In folder mode the whole path is the folder. In file mode "/data/results" would be split
    // into the folder "/data" and the name "results".
    EXPECT_EQ(edit->GetFileName(), QString());
    EXPECT_EQ(edit->GetFileTitle(), QString());
    EXPECT_EQ(edit->GetFileExt(), QString());
    EXPECT_EQ(edit->GetFolder(), "/data/results");
    BrowsePosition position = edit->GetStartPosition();
    EXPECT_EQ(edit->GetNextPathName(position), "/data/results");
    EXPECT_EQ(position, kNoBrowsePosition);
}

TEST(BrowseEdit, PathRulesOnPosixPaths)
{
    struct Case { QString path, folder, name, title, ext; };
    const QString here = QDir::currentPath();
    // The last dot parts title and extension, so "archive.tar.gz" gives "archive.tar" and "gz". A
    // trailing slash marks a folder with no name. ".." and double slashes are resolved before the
    // split, and a bare name is placed in the current folder.
    const Case cases[] = {
        {"/data/Race.csv", "/data", "Race.csv", "Race", "csv"},
        {"/Race.csv", "/", "Race.csv", "Race", "csv"},
        {"/data/archive.tar.gz", "/data", "archive.tar.gz", "archive.tar", "gz"},
        {"/data/results/", "/data/results", "", "", ""},
        {"/data/../heats//Heat 1.CSV", "/heats", "Heat 1.CSV", "Heat 1", "CSV"},
        {"Race.csv", here == "/" ? "/" : here, "Race.csv", "Race", "csv"},
        {"/data/README", "/data", "README", "README", ""},
    };
    for (const Case &c : cases) {
        // The drive starts as "x" so that the check below proves SplitPath clears it; these paths
        // have no drive.
        QString drive = "x", folder, name, title, ext;
        ASSERT_TRUE(CBrowseEdit::SplitPath(c.path, &drive, &folder, &name, &title, &ext)) << c.path.toStdString();
        EXPECT_EQ(drive, QString());
        EXPECT_EQ(folder, c.folder) << c.path.toStdString();
        EXPECT_EQ(name, c.name) << c.path.toStdString();
        EXPECT_EQ(title, c.title) << c.path.toStdString();
        EXPECT_EQ(ext, c.ext) << c.path.toStdString();
    }
    EXPECT_FALSE(CBrowseEdit::SplitPath("", nullptr, nullptr, nullptr, nullptr, nullptr));
    // With its slash this path has 2049 characters and is refused for its length, just as the
    // empty path is refused.
    EXPECT_FALSE(CBrowseEdit::SplitPath("/" + QString(2048, 'a'), nullptr, nullptr, nullptr, nullptr, nullptr));

    CBrowseEdit edit;
    edit.SetBrowseStyle(0x26);
    edit.SetPathName("/data/Race.csv");
    EXPECT_EQ(edit.GetFolder(), "/data");
    EXPECT_EQ(edit.GetFileName(), "Race.csv");
    EXPECT_EQ(edit.GetFileTitle(), "Race");
    EXPECT_EQ(edit.GetFileExt(), "csv");
}

TEST(BrowseEdit, SettingsAsStored)
{
    CBrowseEdit edit;
    EXPECT_EQ(edit.GetBrowseStyle(), 0x0Au);
    edit.SetFileDialogFlags(0x1004);
    // The stored flags are the given ones with 0x80000 added: 0x1004 becomes 0x81004.
    EXPECT_EQ(edit.GetFileDialogFlags(), 0x81004u);
    // The first argument is removed, then the second added: 0x0A without 0x08 is 0x02, and with
    // 0xA0 it becomes 0xA2.
    edit.ModifyBrowseStyle(0x08, 0x80 | 0x20);
    EXPECT_EQ(edit.GetBrowseStyle(), 0xA2u);
    edit.SetButtonText("Browse...");
    char buffer[5];
    // Five bytes hold four characters and the closing zero. The result counts the characters
    // copied, without the zero.
    EXPECT_EQ(edit.GetButtonText(buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "Brow");
    EXPECT_EQ(edit.GetButtonText(nullptr, 5), 0);
}

TEST_F(BrowseEditTest, LayoutPutsTheButtonAtItsEndAndANarrowControlIsAllButton)
{
    page.show(); // a hidden widget hears of its size only when shown
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_EQ(edit->ButtonRect(), QRect(300 - 27, 0, 27, 24)) << "16 + 11 wide at the right";
    EXPECT_EQ(edit->EditRect(), QRect(0, 0, 273, 24));
    EXPECT_EQ(edit->EditChild()->geometry(), edit->EditRect());
    // The 16 by 16 content is centred in the button: (27 - 16) / 2 gives 5 from its left edge, (24
    // - 16) / 2 gives 4 from the top.
    EXPECT_EQ(edit->ContentRect(), QRect(273 + 5, 4, 16, 16));
    edit->SetBrowseStyle(edit->GetBrowseStyle() | BES_BUTTON_LEFT);
    EXPECT_EQ(edit->ButtonRect(), QRect(0, 0, 27, 24));
    EXPECT_EQ(edit->EditRect(), QRect(27, 0, 273, 24));

    // At 20 pixels the control is narrower than the 27 the button wants, so the button takes
    // everything and the field gets an empty rectangle. The content is centred again: (20 - 16) /
    // 2 is 2.
    edit->resize(20, 24);
    EXPECT_EQ(edit->ButtonRect(), edit->rect());
    EXPECT_TRUE(edit->EditRect().isEmpty());
    EXPECT_EQ(edit->ContentRect(), QRect(2, 4, 16, 16)) << "the content keeps the reduced width";
}

TEST_F(BrowseEditTest, EnterAndAClickOnTheButtonBrowseButAReleaseOutsideDoesNot)
{
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    edit->EditChild()->setFocus();
    QTest::keyClick(edit->EditChild(), Qt::Key_Return);
    EXPECT_EQ(chooser.Requests().size(), 1u);

    QTest::mousePress(edit, Qt::LeftButton, {}, ButtonCentre());
    EXPECT_TRUE(edit->IsButtonPressed());
    // With the button at the right, from x 273 on, the point (20, 12) lies over the field. The
    // release there ends the press without browsing.
    QTest::mouseMove(edit, QPoint(20, 12));
    QTest::mouseRelease(edit, Qt::LeftButton, {}, QPoint(20, 12));
    EXPECT_FALSE(edit->IsButtonPressed());
    EXPECT_EQ(chooser.Requests().size(), 1u);

    QTest::mouseClick(edit, Qt::LeftButton, {}, ButtonCentre());
    EXPECT_EQ(chooser.Requests().size(), 2u);

    std::vector<std::uint32_t> ids;
    for (const ReceivedMessage &m : page.Drain())
        ids.push_back(m.message);
    // Two browses give four messages. Each notice is delivered during its browse, while both
    // commands wait in the queue until Drain runs it, so they come last.
    EXPECT_EQ(ids, std::vector<std::uint32_t>({WM_BROWSE_CHANGED, WM_BROWSE_CHANGED, WM_COMMAND, WM_COMMAND}))
        << "the sent notice first, the posted commands when the queue runs";
    EXPECT_EQ(page.received.back().wParam, MakeCommandParam(1044));
}

TEST_F(BrowseEditTest, ABrowseInsideABrowseIsRefusedAndNoNotifyMessageSendsNothing)
{
    int inner = 0;
    // The hook runs while the outer browse is still waiting for its answer, so this call re-enters
    // the control. If it were not refused before reaching the chooser, the hook would call itself
    // without end.
    SetFileChooserHook([&](const FileChooserRequest &) {
        inner = edit->Browse();
        return FileChooserAnswer{true, {"/data/a.csv"}, false};
    });
    EXPECT_EQ(edit->Browse(), BROWSE_CHOSEN);
    EXPECT_EQ(inner, BROWSE_CANCELLED);
    // The refused inner call sends no notice, unlike a cancel in the chooser, which does.
    EXPECT_EQ(BrowseResults(), std::vector<WPARAM>({BROWSE_CHOSEN}));

    edit->SetNotifyMessage(0);
    edit->Browse();
    // The one notice is still that of the first browse: Drain gives back what the page has
    // received so far, so another notice would make it two.
    EXPECT_TRUE(BrowseResults().size() == 1u);
}

TEST_F(BrowseEditTest, GlyphsFollowTheStyleAndTheEnabledState)
{
    // The control is drawn into an image and cut to the content area, then pixels with a grey
    // value below 40 are counted. A black outline counts; the grey of a disabled glyph does not.
    const auto darkPixels = [&] {
        const QImage image = edit->grab().toImage().copy(edit->ContentRect());
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qGray(image.pixel(x, y)) < 40;
        return count;
    };
    for (std::uint32_t glyph : {BES_GLYPH_ARROW, BES_GLYPH_FOLDER, BES_GLYPH_SEARCH}) {
        edit->setEnabled(true);
        // This sets the whole style, so the previous glyph bit is gone. BES_GLYPH switches to
        // drawn glyphs and the second bit picks the shape.
        edit->SetBrowseStyle(BES_GLYPH | glyph);
        EXPECT_GT(darkPixels(), 20) << glyph << ": a black outline";
        edit->setEnabled(false);
        EXPECT_EQ(darkPixels(), 0) << glyph << ": grey when disabled";
    }
    edit->setEnabled(true);
    edit->SetBrowseStyle(BES_GLYPH);
    EXPECT_EQ(darkPixels(), 0) << "a glyph style without a glyph bit draws none";
}
