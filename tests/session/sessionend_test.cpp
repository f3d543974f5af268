// What the session leaves on the disk when it ends, and when its files cannot be written: an
// end while timing finishes the recovery rewrites under way and writes the crossings since the
// last tick; STOP lets the session go in "CurSeqNum.DAT" only once its autosave copy is on the
// disk; a save that cannot write its file or its copy for the upload says so in one box that
// names them.

#include "engine/options.h"
#include "links/decodercrossings.h"
#include "links/decodervalues.h"
#include "options/optiontable.h"
#include "platform/files.h"
#include "platform/patchedfile.h"
#include "platform/tonesink.h"
#include "session/session.h"
#include "tests/links/pumpedowner.h"
#include "tests/support/filechooserrecorder.h"
#include "tests/support/patience.h"
#include "tests/support/smallfilesystem.h"
#include "tests/support/storefixture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The session whose next rewrite of the recovery file, on the rewrite's own thread, is held up
// once past its timing check: until the race data is emptied, or for a moment. An end that does
// not wait for the rewrite has emptied the race data by then.
class HeldUpSession : public Session
{
public:
    explicit HeldUpSession(MessageLoop &loop)
        : Session(loop, MakeNullToneSink()), m_owner(std::this_thread::get_id()), m_timing(Race().m_bTiming)
    {
    }

    void HoldNextRewrite() { m_hold = true; }
    bool WaitUntilHeld()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [this] { return m_held; });
    }

    std::uint32_t DecoderSequence() const override
    {
        if (std::this_thread::get_id() != m_owner && m_hold.exchange(false)) {
            std::unique_lock lock(m_mutex);
            m_held = true;
            m_changed.notify_all();
            for (int i = 0; i < 200 && m_timing.load(); ++i)
                m_changed.wait_for(lock, 1ms);
        }
        return Session::DecoderSequence();
    }

private:
    const std::thread::id m_owner;
    const std::atomic<std::uint8_t> &m_timing;
    mutable std::atomic<bool> m_hold{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    mutable bool m_held = false;
};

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

    HeldUpSession &TheSession() { return *m_session; }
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
    // The crossing rows the recovery file holds.
    int RecoveryRows()
    {
        std::string text;
        if (ReadPatchedFile(g_WorkingDir + "/recovery.csv", text) != 0)
            return -1;
        const std::size_t header = text.find("\r\nTx ID,");
        const std::size_t first = text.find("\r\n", header + 2);
        const std::size_t end = text.find("\r\n\r\n", first);
        if (header == std::string::npos || end == std::string::npos)
            return -1;
        int rows = 0;
        for (std::size_t at = first; at < end; at = text.find("\r\n", at + 2))
            ++rows;
        return rows;
    }
    std::string SequenceFile() { return ReadFileBytes(g_WorkingDir + "/CurSeqNum.DAT"); }

    PumpedOwner m_loop{[](const AppMessage &) {}};
    FileChooserRecorder m_choosers;

private:
    std::unique_ptr<HeldUpSession> m_session = std::make_unique<HeldUpSession>(m_loop);
    std::uint32_t m_seq = 40;
};

} // namespace

// The exit while a session is timed: the rewrite a key asked for is written before the race data
// is emptied.
TEST_F(SessionEndTest, AnEndWhileTimingLetsTheRewriteUnderWayFinish)
{
    Commands().Start();
    for (std::uint32_t tx : {11, 22, 11, 22})
        Cross(tx);
    ASSERT_TRUE(Commands().WaitForRecoveryFile(kPatience));
    TheSession().HoldNextRewrite();
    Commands().Caution();
    ASSERT_TRUE(TheSession().WaitUntilHeld());
    TheSession().Close();
    // Whatever was still under way has ended.
    ASSERT_TRUE(Commands().WaitForRecoveryFile(kPatience));
    EXPECT_EQ(RecoveryRows(), 4);
}

// ... and the crossings since the last tick are in the file too.
TEST_F(SessionEndTest, AnEndWhileTimingWritesTheCrossingsSinceTheLastTick)
{
    Commands().Start();
    ASSERT_TRUE(Commands().WaitForRecoveryFile(kPatience));
    for (std::uint32_t tx : {11, 22, 11})
        Cross(tx);
    TheSession().Close();
    EXPECT_EQ(RecoveryRows(), 3);
}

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
// The same of files that were never there.
const char *const kNothingOfTheFirstSave = "File Open Error.\n\"heat.csv\" was not written, nor its copy for "
                                           "the upload \"UploadXML/heat.xml\" (ExportXML - File Open Error.).";

// The window's title as the session shows it.
class TitleView : public SessionView
{
public:
    void SetMainWindowTitle(const std::string &title) override { shown = title; }
    std::string shown = "<unset>";
};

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
// chooser, and one for the file chosen with its copy; the recovery file's last rewrite, when
// it cannot be written either, has one of its own. Each names its file and says of none that
// it stands as it was, for none stood there; the window's title names no file until a save
// has written it.
TEST_F(SessionOnASmallDisk, AStopOnAFullDiskTellsItsTwoSavesOnce)
{
    TitleView view;
    TheSession().SetView(&view);
    ASSERT_TRUE(Commands().WaitForRecoveryFile(kPatience));
    ASSERT_TRUE(m_disk.Fill());
    m_choosers.Choose({m_disk.File("heat.csv")});
    Commands().Stop();
    ASSERT_TRUE(TheSession().WaitForXmlCopies(kPatience));
    std::vector<std::string> saves;
    for (const std::string &text : m_boxes.Texts())
        if (text.rfind("Recovery File - ", 0) != 0)
            saves.push_back(text);
        else
            EXPECT_NE(text.find("\n\"recovery.csv\" in the data folder was not brought up to date."),
                      std::string::npos)
                << text;
    ASSERT_EQ(saves.size(), 2u) << ::testing::PrintToString(m_boxes.Texts());
    EXPECT_LE(m_boxes.Texts().size(), 3u) << ::testing::PrintToString(m_boxes.Texts());
    EXPECT_EQ(saves[0].rfind("File Open Error.\n\"AutoSave/", 0), 0u) << saves[0];
    EXPECT_EQ(saves[0].substr(saves[0].size() - 18), "\" was not written.") << saves[0];
    EXPECT_EQ(saves[1], kNothingOfTheFirstSave);
    EXPECT_EQ(view.shown, "<unset>") << "the title names a file that was not written";

    std::filesystem::remove(m_disk.File("filler"));
    CResultsFileCommands &files = TheSession().FileCommands();
    EXPECT_TRUE(files.OnSaveResults());
    EXPECT_TRUE(files.FinishSave());
    EXPECT_EQ(view.shown, "Tavrick - " + m_disk.File("heat.csv"));
    TheSession().SetView(nullptr);
}
