// The data root of the program: the working directory at start, or no start at all.

#include "ui/main/raceapp.h"

#include "tests/ui/uifixture.h"

#include <unistd.h>

namespace {

// Each test moves the whole process into another folder with chdir, so the fixture notes the
// starting folder first and goes back to it in its destructor, which runs before the base
// fixture's.
class DataRoot : public UiFixture
{
protected:
    DataRoot() : m_started(CurrentDirectoryOrEmpty()) {}
    ~DataRoot() override
    {
        if (!m_started.empty() && chdir(m_started.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << m_started;
    }

    static std::string CurrentDirectoryOrEmpty()
    {
        // getcwd gives null when the folder is gone or its path does not fit the buffer; the empty
        // string then tells the destructor to skip the return.
        char buffer[4096];
        return getcwd(buffer, sizeof buffer) ? buffer : "";
    }

    std::string m_started;
};

} // namespace

TEST_F(DataRoot, IsTheWorkingDirectoryWhateverItsLength)
{
    std::string deep = m_dir.Path();
    // Each pass adds 26 characters and makes that one level, so the path ends between 300 and 325
    // long.
    while (deep.size() < 300) {
        deep += "/a-rather-long-folder-name";
        ASSERT_EQ(MakeFolder(deep), 0);
    }
    ASSERT_EQ(chdir(deep.c_str()), 0);
    EXPECT_TRUE(CRaceApp::RecordDataRoot());
    EXPECT_EQ(g_WorkingDir, deep);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(DataRoot, AProgramThatCannotTellItsFolderRefusesToStart)
{
    const std::string gone = m_dir.Path() + "/gone";
    ASSERT_EQ(MakeFolder(gone), 0);
    ASSERT_EQ(chdir(gone.c_str()), 0);
    // Linux lets a process remove the empty folder it stands in; getcwd fails from then on.
    ASSERT_EQ(rmdir(gone.c_str()), 0);

    CRaceApp app;
    EXPECT_EQ(app.InitInstance(), 1);
    EXPECT_TRUE(g_WorkingDir.empty());
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].icon, MB_ICONERROR);
    EXPECT_NE(m_boxes.Texts()[0].find("cannot determine the folder it was started in"),
              std::string::npos);
    // Nothing was made anywhere: no window, no upload folder.
    EXPECT_EQ(g_pMainDlg.load(), nullptr);
}
