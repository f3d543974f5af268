// Texts of the race data made safe for the XML, HTML and CSV files, and the names of the files
// built from them.

#include "reports/exportnames.h"
#include "reports/markuptext.h"

#include <gtest/gtest.h>

namespace {

// Compares fixed inputs with exact outputs: one table runs each text through the XML, HTML and CSV
// escapers, and the later tests cover links, file name parts and the choice of a free name.
struct MarkupCase
{
    const char *text;
    const char *xml;
    const char *html;
    const char *csv;
};

TEST(MarkupText, EachFormatKeepsItsOwnSpecialCharacters)
{
    // Byte 0x80 becomes the euro sign's reference 8364 in XML and HTML, yet 0xFC stays a raw byte;
    // CR and LF each become one space, so a CSV row stays on one line.
    const MarkupCase cases[] = {
        {"Ann Smith", "Ann Smith", "Ann Smith", "Ann Smith"},
        {"M\xFCller", "M\xFCller", "M\xFCller", "M\xFCller"},
        {"A & B <c>", "A &amp; B &lt;c&gt;", "A &amp; B &lt;c&gt;", "A & B <c>"},
        {"Jo \"JJ\"", "Jo \"JJ\"", "Jo &quot;JJ&quot;", "\"Jo \"\"JJ\"\"\""},
        {"Smith, Jr", "Smith, Jr", "Smith, Jr", "\"Smith, Jr\""},
        {"line\r\nbreak\t", "line  break ", "line  break ", "line  break "},
        {"\x80 \x96 \x81", "&#8364; &#8211; &#129;", "&#8364; &#8211; &#129;", "\x80 \x96 \x81"},
    };
    for (const MarkupCase &c : cases) {
        EXPECT_EQ(XmlText(c.text), c.xml) << c.text;
        EXPECT_EQ(HtmlText(c.text), c.html) << c.text;
        EXPECT_EQ(CsvField(c.text), c.csv) << c.text;
    }
}

TEST(MarkupText, LinksKeepTheirFileNameWhole)
{
    EXPECT_EQ(HtmlLink("Heat 1-7-101.htm"), "Heat 1-7-101.htm");
    EXPECT_EQ(HtmlLink("s-7#1?50%-4.htm"), "s-7%231%3F50%25-4.htm");
    // Ampersands and quotes get HTML entities, not percent codes, because the link sits inside an
    // attribute.
    EXPECT_EQ(HtmlLink("s-A&\"B\"-4.htm"), "s-A&amp;&quot;B&quot;-4.htm");
}

TEST(ExportNames, CarNumbersStayInTheFolder)
{
    EXPECT_EQ(FileNamePart("12"), "12");
    EXPECT_EQ(FileNamePart("../x"), "_._x");
    EXPECT_EQ(FileNamePart("a\\b/c"), "a_b_c");
    // The literal is split because the hex escape would otherwise swallow the following "a".
    EXPECT_EQ(FileNamePart("\x7F" "a\n"), "_a_");
    EXPECT_EQ(BaseNameOf("/x/Heat 1.htm"), "Heat 1");
    EXPECT_EQ(BaseNameOf("/x/Heat"), "") << "no dot, no base";
    EXPECT_EQ(ResultsStem("Heat 1.csv"), "Heat 1");
    EXPECT_EQ(ResultsStem("Heat 1"), "Heat 1");
}

TEST(ExportNames, ANameTakenGoesToTheAlternativeThenIsNumbered)
{
    // One object serves all four calls, so their order matters.
    ExportFileNames names;
    EXPECT_EQ(names.Take("s-7.csv", "s-7-1.csv"), "s-7.csv");
    EXPECT_EQ(names.Take("S-7.CSV", "S-7-2.CSV"), "S-7-2.CSV");
    // Both names are taken, ignoring letter case, so the alternative is numbered before its
    // extension.
    EXPECT_EQ(names.Take("s-7.csv", "s-7-2.csv"), "s-7-2 (2).csv");
    EXPECT_EQ(names.Take("s-ID-5.csv"), "s-ID-5.csv");
}

} // namespace
