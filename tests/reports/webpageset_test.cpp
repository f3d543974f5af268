// The web page set: what choosing the web data folder writes and asks, and the resources
// written byte for byte as the program carries them.

#include "reports/webpageset.h"
#include "tests/reports/exportfixture.h"

#include <filesystem>
#include <set>
#include <cerrno>

namespace {

// Compared whole with the box's text, double space included, so a change of wording in the program
// must be made here too.
const char *const kQuestion =
    "Create web pages in specified directory?  Note you do not need to do this if all you want "
    "is the race data XML file.";

class WebPageSetTest : public ExportFixture
{
protected:
    // m_dir belongs to the base class and so exists before m_folder is set from it. The folder
    // starts empty, which the file counts below rely on.
    WebPageSetTest() : m_folder(m_dir.File("web")) { MakeFolder(m_folder); }

    std::set<std::string> Files() { return FilesIn(m_folder); }
    static std::set<std::string> AllFiles()
    {
        // As a set, the names compare without regard to order, and a missing or an extra file both
        // fail the comparison.
        std::set<std::string> names;
        for (const WebPageFile &file : kWebPageSet)
            names.insert(file.fileName);
        return names;
    }
    static std::string Source(const char *name)
    {
        return ReadFileBytes(std::string(TAVRICK_WEB_SOURCES) + "/" + name);
    }

    std::string m_folder;
};

TEST_F(WebPageSetTest, YesWritesTheElevenFilesAsTheProgramCarriesThem)
{
    // The answer is queued before the call because the question is asked inside it.
    m_boxes.Answer(IDYES);
    // The first argument is the chooser's result: 1 accepts the folder, while the 2 used further
    // down cancels.
    EXPECT_EQ(OnWebDataFolderChanged(1, m_folder), 0);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{kQuestion});
    EXPECT_EQ(m_boxes.Boxes()[0].buttons, MB_YESNO);
    EXPECT_EQ(Files(), AllFiles());
    for (const WebPageFile &file : kWebPageSet) {
        // Without this check, a source that read as empty would match a written file that also
        // read as empty.
        EXPECT_FALSE(Source(file.fileName).empty()) << file.fileName;
        EXPECT_EQ(ReadFileBytes(m_folder + "/" + file.fileName), Source(file.fileName)) << file.fileName;
    }
    EXPECT_EQ(g_SaveWebPath, m_folder);
    EXPECT_EQ(Stored("SaveWebPath"), m_folder);

    // All there now: nothing is asked or written.
    WriteFileBytes(m_folder + "/index.html", "mine");
    // The changed index.html stays as it is, since a file counts as there by its name and not by
    // its content. Texts() accumulates, so a size still at 1 means no second question.
    EXPECT_EQ(OnWebDataFolderChanged(1, m_folder), 0);
    EXPECT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(ReadFileBytes(m_folder + "/index.html"), "mine");
}

TEST_F(WebPageSetTest, OnlyTheMissingFileIsWrittenAfterOneQuestion)
{
    for (const WebPageFile &file : kWebPageSet) {
        // Ten of the eleven files are put in place with the text "mine", so any that gets
        // overwritten shows it by losing that text.
        if (std::string(file.fileName) != "racedata.php")
            WriteFileBytes(m_folder + "/" + file.fileName, "mine");
    }
    // Found without regard to letter case.
    std::filesystem::rename(m_folder + "/index.html", m_folder + "/INDEX.HTML");
    m_boxes.Answer(IDYES);
    OnWebDataFolderChanged(1, m_folder);
    EXPECT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(ReadFileBytes(m_folder + "/racedata.php"), Source("racedata.php"));
    EXPECT_EQ(ReadFileBytes(m_folder + "/INDEX.HTML"), "mine");
    EXPECT_EQ(ReadFileBytes(m_folder + "/green.jpg"), "mine");
    // Ten files and the new racedata.php make 11. Had INDEX.HTML been taken for missing, a second
    // index.html would make 12 where file names are case-sensitive.
    EXPECT_EQ(Files().size(), 11u);
}

TEST_F(WebPageSetTest, NoWritesNothingButTheFolderIsStored)
{
    m_boxes.Answer(IDNO);
    OnWebDataFolderChanged(1, m_folder);
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{kQuestion});
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(Stored("SaveWebPath"), m_folder);
}

TEST_F(WebPageSetTest, ACancelledChooserChangesNothing)
{
    OnWebDataFolderChanged(2, m_folder);
    EXPECT_TRUE(m_boxes.Texts().empty());
    // "<missing>" stands for a setting never stored, as distinct from one stored empty.
    EXPECT_EQ(Stored("SaveWebPath"), "<missing>");
    EXPECT_EQ(g_SaveWebPath, "");
}

TEST_F(WebPageSetTest, AFolderThatTakesNoFilesIsReportedOnce)
{
    m_boxes.Answer(IDYES);
    // The folder "gone" is never made, so no file can be written, yet one message follows the
    // question rather than one per file.
    OnWebDataFolderChanged(1, m_dir.File("gone"));
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string>{kQuestion, "The file could not be located."}));
}

TEST_F(WebPageSetTest, WriteResourceToFileTellsWhatHappened)
{
    // Starting from -1 shows that the function sets the error itself, to 0 on success. An unknown
    // resource also leaves 0, so only the return value tells that failure; a missing folder gives
    // ENOENT.
    int error = -1;
    EXPECT_EQ(WriteResourceToFile(m_folder + "/x.php", 200, &error), 1);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(WriteResourceToFile(m_folder + "/x.bin", 197, &error), 0) << "no such resource";
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(FileExists(m_folder + "/x.bin"));
    EXPECT_EQ(WriteResourceToFile(m_folder + "/none/x.php", 200, &error), 0);
    EXPECT_EQ(error, ENOENT);
}

} // namespace
