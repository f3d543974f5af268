// What the session leaves on the disk when its files are written or cannot be: STOP lets the
// session go in "CurSeqNum.DAT" only once its autosave copy is on the disk; a save that cannot
// write its file or its copy for the upload says so in one box that names them.

#include "engine/options.h"
#include "links/decodercrossings.h"
#include "links/decodervalues.h"
#include "options/optiontable.h"
#include "platform/files.h"
#include "platform/tonesink.h"
#include "session/session.h"
#include "tests/links/pumpedowner.h"
#include "tests/support/filechooserrecorder.h"
#include "tests/support/patience.h"
#include "tests/support/smallfilesystem.h"
#include "tests/support/storefixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

class SessionEndTest : public StoreFixture
{
protected:
    SessionEndTest()
    {
        LoadOptions();
        Option::DemoMode.Set(0);
        Option::DecoderType.Set(DecoderZarn);
        m_session->Engine().m_interfaceSerial = 1;
        m_session->Engine().m_decoderSerial = 1;
    }
    ~SessionEndTest() override { m_session.reset(); }

    Session &TheSession() { return *m_session; }
    SessionCommands &Commands() { return m_session->Commands(); }

    // A ZARN crossing handed to the link as its reader hands it, a minute after the one before.
    void Cross(std::uint32_t tx)
    {
        CrossingWords words;
        words.seq = ++m_seq;
        words.tx = tx;
        words.hits = 100;
        words.seconds = 780000000 + 60 * m_seq;
        words.timeWord = (1u << 20) | (100u << 24);
        m_session->Link().HandOffTimedCrossing(words);
    }
    std::string SequenceFile() { return ReadFileBytes(g_WorkingDir + "/CurSeqNum.DAT"); }

    PumpedOwner m_loop{[](const AppMessage &) {}};
    FileChooserRecorder m_choosers;

private:
    std::unique_ptr<Session> m_session = std::make_unique<Session>(m_loop, MakeNullToneSink());
    std::uint32_t m_seq = 40;
};

} // namespace

// "CurSeqNum.DAT" names the session until STOP's autosave copy is on the disk: a kill before
// that finds the session to recover at the next start, a kill after it finds the copy.
TEST_F(SessionEndTest, StopLetsTheSessionGoOnlyOnceItsAutosaveCopyIsOnTheDisk)
{
    const std::string autoSave = g_WorkingDir + "/AutoSave";
    for (const bool copyWritten : {false, true}) {
        SCOPED_TRACE(copyWritten ? "the copy written" : "no copy");
        std::filesystem::remove_all(autoSave);
        if (!copyWritten)
            WriteFileBytes(autoSave, "a file in the folder's way");
        Commands().Start();
        Cross(11);
        Cross(22);
        const std::string first = std::to_string(41 + (copyWritten ? 2 : 0));
        ASSERT_EQ(SequenceFile(), first);
        Commands().Stop();
        EXPECT_EQ(SequenceFile(), copyWritten ? "0" : first);
    }
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0].rfind("All or part of the path is invalid.\n\"AutoSave/", 0), 0u)
        << m_boxes.Texts()[0];
}

namespace {

// A timed session of four crossings on a small disk of its own, which the tests fill.
class SessionOnASmallDisk : public SessionEndTest
{
protected:
    void SetUp() override
    {
        if (!m_disk.Unavailable().empty())
            GTEST_SKIP() << m_disk.Unavailable();
        g_WorkingDir = m_disk.Path();
        Commands().Start();
        for (std::uint32_t tx : {11, 22, 11, 22})
            Cross(tx);
    }

    SmallFileSystem m_disk{4 << 20};
};

const char *const kNothingOfTheSave = "File Open Error.\n\"heat.csv\" was not written, nor its copy for the "
                                      "upload \"UploadXML/heat.xml\" (ExportXML - File Open Error.): the "
                                      "files there before are as they were.";

} // namespace

// A full disk, and a copy for the upload that cannot replace what stands at its name: each save
// tells in one box what it could not write, with the cause's text, naming each file once.
TEST_F(SessionOnASmallDisk, EachSaveTellsInOneBoxWhatItCouldNotWrite)
{
    m_choosers.Choose({m_disk.File("heat.csv")});
    Commands().Stop();
    CResultsFileCommands &files = TheSession().FileCommands();
    ASSERT_TRUE(files.FinishSave());
    ASSERT_TRUE(TheSession().WaitForXmlCopies(kPatience));
    const std::string saved = ReadFileBytes(m_disk.File("heat.csv"));
    const std::string copy = ReadFileBytes(m_disk.File("UploadXML/heat.xml"));
    ASSERT_TRUE(m_boxes.Texts().empty());

    ASSERT_TRUE(m_disk.Fill());
    EXPECT_TRUE(files.OnSaveResults());
    EXPECT_FALSE(files.FinishSave());
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{kNothingOfTheSave});
    EXPECT_EQ(ReadFileBytes(m_disk.File("heat.csv")), saved);
    EXPECT_EQ(ReadFileBytes(m_disk.File("UploadXML/heat.xml")), copy);

    std::filesystem::remove(m_disk.File("filler"));
    std::filesystem::remove(m_disk.File("UploadXML/heat.xml"));
    std::filesystem::create_directory(m_disk.File("UploadXML/heat.xml"));
    EXPECT_TRUE(files.OnSaveResults());
    EXPECT_TRUE(files.FinishSave());
    ASSERT_EQ(m_boxes.Texts().size(), 2u);
    EXPECT_EQ(m_boxes.Texts()[1], "ExportXML - The file could not be accessed.\nThe copy for the upload "
                                  "\"UploadXML/heat.xml\" was not written: the file there before is as "
                                  "it was.  \"heat.csv\" was written.");
}

// STOP on a full disk with its chooser answered: one box for the autosave copy, over the
// chooser, and one for the file chosen with its copy; each names its files.
TEST_F(SessionOnASmallDisk, AStopOnAFullDiskTellsItsTwoSavesOnce)
{
    ASSERT_TRUE(Commands().WaitForRecoveryFile(kPatience));
    ASSERT_TRUE(m_disk.Fill());
    m_choosers.Choose({m_disk.File("heat.csv")});
    Commands().Stop();
    ASSERT_TRUE(TheSession().WaitForXmlCopies(kPatience));
    std::vector<std::string> saves;
    for (const std::string &text : m_boxes.Texts())
        if (text.rfind("Recovery File - ", 0) != 0)
            saves.push_back(text);
    ASSERT_EQ(saves.size(), 2u) << ::testing::PrintToString(m_boxes.Texts());
    EXPECT_EQ(saves[0].rfind("File Open Error.\n\"AutoSave/", 0), 0u) << saves[0];
    EXPECT_EQ(saves[1], kNothingOfTheSave);
}
