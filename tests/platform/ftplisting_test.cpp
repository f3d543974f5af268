// The folder listings as servers send them (after the FTP library has made every line break a
// LF), read into entries and the names left out.

#include "platform/ftplisting.h"

#include <gtest/gtest.h>

namespace {

// One listing and what must come of it. The three lists are compared whole and in listing order,
// so a name missing, added or moved fails the case; the text in what names the case in the failure
// message.
struct ListingCase
{
    const char *what;
    std::string text;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::vector<std::string> leftOut;
};

} // namespace

TEST(FtpListing, LinesAreReadIntoPlainNamesAndTheOthersAreLeftOut)
{
    // Both prefixes end in the single blank before the name, so a case only appends a name and a
    // line break. One carries a time and the other a year, the two date forms of such listings.
    const std::string unix = "-rw-r--r--   1 timer    timer        4096 Mar 02 10:15 ";
    const std::string folder = "drwxr-xr-x   2 timer    timer        4096 Mar 02  2023 ";
    // A line that is no entry is joined to the entry before it, and both are left out as one name:
    // "RACE" and "2.XML" give "RACE\n2.XML", while RACE3.XML after them is kept. With no entry
    // before it, such a line is left out alone. The "total 8" line and the "." folder turn up in
    // no list.
    const std::vector<ListingCase> cases = {
        {"unix files and folders, blanks kept inside names",
         "total 8\n" + unix + "RACE 1.XML\n" + folder + "03-02-2024 SPRING\r\n" + folder + ".\n",
         {"RACE 1.XML"}, {"03-02-2024 SPRING"}, {}},
        {"no group column; a link is no file",
         "-rw-r--r-- 1 timer 12 Jan 05 09:00 A.XML\n"
         "lrwxrwxrwx 1 timer timer 3 Jan 05 09:00 B.XML -> /etc/passwd\n",
         {"A.XML"}, {}, {}},
        {"the DOS form", "03-02-24  10:15AM       <DIR>          SPRING CUP\n"
                         "03-02-24  10:16PM                 1234 RACE1.XML\n",
         {"RACE1.XML"}, {"SPRING CUP"}, {}},
        {"names that lead elsewhere",
         folder + "../KEEP\n" + folder + "/KEEP\n" + unix + "..\\ROOT.XML\n" + unix + "a..b\n",
         {}, {}, {"../KEEP", "/KEEP", "..\\ROOT.XML", "a..b"}},
        {"a line break inside a name takes the entry before with it",
         unix + "RACE\n2.XML\n" + unix + "RACE3.XML\n", {"RACE3.XML"}, {}, {"RACE\n2.XML"}},
        {"a name no file system holds, and a line that is no entry",
         unix + std::string(256, 'N') + "\nnonsense\n", {}, {},
         {std::string(256, 'N') + "\nnonsense"}},
        {"a first line that is no entry", "nonsense\n" + unix + "R.XML\n", {"R.XML"}, {},
         {"nonsense"}},
        {"control characters inside names",
         folder + "03-02-2024 BELL\aCUP\n" + unix + "RACE\b1.XML\n" + unix + "PAGE\fTWO.XML\n" +
             unix + "DEL\x7F.XML\n" + unix + "TAB\tNAME.XML\n" + unix + "R2.XML\n",
         {"R2.XML"}, {},
         {"03-02-2024 BELL\aCUP", "RACE\b1.XML", "PAGE\fTWO.XML", "DEL\x7F.XML", "TAB\tNAME.XML"}},
    };
    for (const ListingCase &c : cases) {
        const FtpListing listing = ParseFtpListing(c.text);
        std::vector<std::string> files;
        std::vector<std::string> folders;
        // Entries of any other type are passed over here, so the link case shows only that B.XML
        // is neither a file, a folder nor a name left out.
        for (const FtpEntry &entry : listing.entries) {
            if (entry.type == FtpEntryType::Folder)
                folders.push_back(entry.name);
            else if (entry.type == FtpEntryType::File)
                files.push_back(entry.name);
        }
        EXPECT_EQ(files, c.files) << c.what;
        EXPECT_EQ(folders, c.folders) << c.what;
        EXPECT_EQ(listing.leftOut, c.leftOut) << c.what;
    }
    EXPECT_EQ(ParseFtpListing("-rw-r--r-- 1 u g 1234 Mar 02 10:15 R.XML\n").entries[0].size, 1234u);
}

TEST(FtpListing, TheNamesLeftOutAreShownReadably)
{
    // The length 3 is needed because the string would otherwise end at the NUL.
    std::vector<std::string> names = {"A\nB", std::string("C\0D", 3), std::string(70, 'x')};
    for (int i = 0; i < 10; ++i)
        names.push_back("../" + std::to_string(i));
    // Of the 13 names the first 3 are shown and the other 10 only counted. Control characters are
    // spelled out, and the name of 70 letters is cut to 60 with dots after it.
    const std::string text = LeftOutNamesText(names, 3);
    EXPECT_EQ(text, "\"A<LF>B\"\r\n\"C<00>D\"\r\n\"" + std::string(60, 'x') + "...\"\r\nand 10 more.\r\n");
}
