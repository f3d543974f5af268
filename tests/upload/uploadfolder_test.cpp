// "Clear Upload Directory": the XML files go, everything else stays.

#include "upload/uploadfolder.h"

#include "platform/files.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include <sys/stat.h>

namespace {

// Fills a temporary folder with one-byte files and a subfolder, clears it, and checks by name what
// is left.
void Touch(const std::string &path)
{
    std::ofstream(path) << "x";
}

bool IsFolder(const std::string &path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

TEST(UploadFolder, OnlyTheXmlFilesGo)
{
    TempDir dir;
    const std::string folder = dir.File("UploadXML");
    MakeFolder(folder);
    for (const char *name : {"race1.xml", "RACE2.XML", "notes.txt", "race.xml.bak", ".xml"})
        Touch(folder + "/" + name);
    // A folder whose name ends in ".xml" matches by name but must survive, so the clearing has to
    // tell folders from files.
    MakeFolder(folder + "/old.xml");

    // The result is 0 here, where files were deleted, and also for a missing or empty folder
    // below, so it is not a count of deletions.
    EXPECT_EQ(ClearUploadFolder(folder), 0);
    EXPECT_FALSE(FileExists(folder + "/race1.xml"));
    EXPECT_FALSE(FileExists(folder + "/RACE2.XML"));
    EXPECT_TRUE(FileExists(folder + "/notes.txt"));
    EXPECT_TRUE(FileExists(folder + "/race.xml.bak"));
    EXPECT_TRUE(IsFolder(folder + "/old.xml"));

    // An empty or missing folder is nothing to clear.
    EXPECT_EQ(ClearUploadFolder(dir.File("missing")), 0);
    MakeFolder(dir.File("empty"));
    EXPECT_EQ(ClearUploadFolder(dir.File("empty")), 0);
}
