/*
 * Drives the file chooser without a real dialog: a recorder supplies queued answers and keeps the
 * requests it was sent. DoModal and BrowseForFolder give 1 for a choice and 2 for none, and the
 * chooser's getters are then read for the result. Several chosen files are walked with a position
 * that GetNextPathName advances until it becomes -1.
 */
#include "widgets/filechooser.h"

#include "platform/filechooser.h"
#include "tests/support/filechooserrecorder.h"

#include <gtest/gtest.h>

TEST(FileChooser, SingleChoiceGivesThePathAndItsParts)
{
    FileChooserRecorder recorder;
    const QString initial = "/data/heat1.csv";
    CFileChooser chooser(false, "csv", &initial, FC_OVERWRITEPROMPT, "CSV Files (*.csv)|*.csv||", nullptr);
    recorder.Choose({"/data/results/Final Heat.csv"});
    EXPECT_EQ(chooser.DoModal(), 1);
    const FileChooserRequest request = recorder.Requests().at(0);
    EXPECT_EQ(request.kind, ChooserKind::SaveFile);
    EXPECT_EQ(request.initialPath, "/data/heat1.csv");
    EXPECT_EQ(request.defaultExt, "csv");
    // The caller passed only the overwrite flag; the chooser adds FC_EXPLORER itself.
    EXPECT_EQ(request.flags, FC_OVERWRITEPROMPT | FC_EXPLORER);

    EXPECT_EQ(chooser.GetPathName(), "/data/results/Final Heat.csv");
    EXPECT_EQ(chooser.GetFileName(), "Final Heat.csv");
    EXPECT_EQ(chooser.GetFileTitle(), "Final Heat");
    EXPECT_EQ(chooser.GetFileExt(), ".csv");
    EXPECT_EQ(chooser.GetFolder(), "/data/results/");
    EXPECT_EQ(chooser.GetDrive(), QString());

    // The walk also works for a single choice: the first call gives the whole path and leaves the
    // position at -1.
    qsizetype position = chooser.GetNameBuffer();
    EXPECT_EQ(chooser.GetNextPathName(position), "/data/results/Final Heat.csv");
    EXPECT_EQ(position, -1);

    recorder.Cancel();
    EXPECT_EQ(chooser.DoModal(), 2);
    EXPECT_EQ(chooser.GetPathName(), "/data/results/Final Heat.csv") << "kept when cancelled";
}

TEST(FileChooser, SeveralFilesAreWalkedFromTheirFolder)
{
    FileChooserRecorder recorder;
    CFileChooser chooser(true, "", nullptr, FC_ALLOWMULTISELECT, "", nullptr);
    recorder.Choose({"/data/a.csv", "/data/b.csv", "/data/c.csv"});
    ASSERT_EQ(chooser.DoModal(), 1);
    std::vector<QString> walked;
    for (qsizetype position = chooser.GetNameBuffer(); position != -1;)
        walked.push_back(chooser.GetNextPathName(position));
    EXPECT_EQ(walked, std::vector<QString>({"/data/a.csv", "/data/b.csv", "/data/c.csv"}));

    // A second run replaces the earlier three files, so the walk now ends after one path.
    recorder.Choose({"/only.csv"});
    ASSERT_EQ(chooser.DoModal(), 1);
    qsizetype position = chooser.GetNameBuffer();
    EXPECT_EQ(chooser.GetNextPathName(position), "/only.csv");
    EXPECT_EQ(position, -1);
}

TEST(FileChooser, LongInitialNameIsCutAndFoldersAreChosen)
{
    const QString longName = "/" + QString(300, 'x');
    CFileChooser chooser(true, "", &longName, 0, "", nullptr);
    // The name has 301 characters, the slash and 300 letters, and is cut to 259 already in the
    // constructor.
    EXPECT_EQ(chooser.GetPathName().size(), 259);

    FileChooserRecorder recorder;
    recorder.Choose({"/data/upload"});
    const QString start = "/data";
    EXPECT_EQ(chooser.BrowseForFolder("Choose the upload folder", &start, 1, nullptr), 1);
    EXPECT_EQ(chooser.GetFolderPath(), "/data/upload");
    const FileChooserRequest request = recorder.Requests().at(0);
    EXPECT_EQ(request.kind, ChooserKind::Folder);
    EXPECT_EQ(request.prompt, "Choose the upload folder");
    EXPECT_EQ(request.initialPath, "/data");
    // The one queued answer was used by the call before, so this one gives 2, and the folder
    // chosen earlier has to survive it.
    EXPECT_EQ(chooser.BrowseForFolder("Again", nullptr, 1, nullptr), 2);
    EXPECT_EQ(chooser.GetFolderPath(), "/data/upload");

    CFileChooser plain;
    EXPECT_EQ(plain.GetFlags(), 0u);
    EXPECT_EQ(plain.GetPathName(), QString());
}
