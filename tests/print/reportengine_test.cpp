// The print engine on a recording device: unit conversions, the offset on wide paper, tables,
// regions, line spacing and bitmaps, as device units.

#include "print/printbitmapfile.h"
#include "print/printdc.h"
#include "print/reportflags.h"
#include "print/reportpage.h"
#include "print/reportregion.h"
#include "print/reporttable.h"
#include "tests/print/bitmapfiles.h"
#include "tests/print/recordingdevice.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <memory>

namespace {

constexpr int kDpi = 300;

// A report page over a recording device of the size given, in portrait.
struct RecordedPage
{
    // The page covers the whole device. The page break handed to dc calls back into this object's
    // device, so a RecordedPage must stay where it was built.
    RecordedPage(double widthInches, double heightInches, int orientation = 0)
        : device(widthInches, heightInches, kDpi),
          painter(&device),
          dc(painter, [this] { return device.NewPage(); }, orientation),
          page(0, 0, device.width(), device.height(), dc)
    {
    }

    // The order matters: each member below is built on the one before it, and destruction in
    // reverse ends the painter while its device still exists.
    RecordingDevice device;
    QPainter painter;
    CPrintDC dc;
    CReportPage page;
};

// Makes a table measured in inches that starts at the left edge, 0, with equal widths switched
// off; a test that wants them sets the flag again. The test owns the table and hands the page a
// bare pointer.
std::unique_ptr<ReportTableSpec> InchTable(int columns, int rows, double top, double right)
{
    auto spec = std::make_unique<ReportTableSpec>();
    spec->m_bInches = 1;
    spec->m_bEqualWidths = 0;
    spec->m_columns = columns;
    spec->m_rows = rows;
    spec->m_top = top;
    spec->m_left = 0.0;
    spec->m_right = right;
    return spec;
}

// The recorded shapes whose bounds run from left to right (device units).
int ShapesSpanning(const RecordingDevice &device, double left, double right)
{
    int count = 0;
    for (const RecordingDevice::Shape &shape : device.shapes) {
        // Exact comparison works because the edges asked for are whole dots: 6.5 inches are 1950.
        // A shape counts only if both its edges match.
        const QRectF bounds = shape.points.boundingRect();
        if (bounds.left() == left && bounds.right() == right)
            ++count;
    }
    return count;
}

TEST(ReportEngine, InchesConvertToTruncatedDeviceUnitsAndBack)
{
    RecordedPage sheet(8.5, 11.0);
    // Cut off, not rounded: 1.2345 inches are 370.35 dots and give 370, 0.001 inch is 0.3 and
    // gives 0. Negative lengths give 0 in both directions.
    const struct
    {
        double inches;
        int units;
    } cases[] = {{0.0, 0}, {-2.0, 0}, {1.0, 300}, {0.5, 150}, {2.2, 660}, {0.001, 0}, {1.2345, 370}};
    for (const auto &c : cases) {
        EXPECT_EQ(sheet.page.InchesToDevice(c.inches, HORZRES), c.units) << c.inches;
        EXPECT_EQ(sheet.page.InchesToDevice(c.inches, VERTRES), c.units) << c.inches;
    }
    EXPECT_DOUBLE_EQ(sheet.page.DeviceToInches(150, VERTRES), 0.5);
    EXPECT_DOUBLE_EQ(sheet.page.DeviceToInches(0, HORZRES), 0.0);
    EXPECT_DOUBLE_EQ(sheet.page.DeviceToInches(-5, HORZRES), 0.0);
}

// Text and rules move right by half the paper beyond 8 inches (10.5 in landscape), bitmaps do
// not; ordinary paper (8.5 inches) is not shifted at all.
TEST(ReportEngine, WidePaperShiftsTextAndLinesButNotBitmaps)
{
    TempDir dir;
    const std::string picture = dir.File("logo.bmp");
    WriteFileBytes(picture, Bitmap24({{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}}));
    // The shift is half of what exceeds the limit: 10 inches upright are 2 over 8, so 1 inch or
    // 300 dots; 12 inches with orientation 2 are 1.5 over 10.5, so 0.75 inch or 225 dots. Paper of
    // 8.5 inches is over 8 too and still has no shift.
    const struct
    {
        double width;
        int orientation;
        int offset;
    } papers[] = {{8.5, 0, 0}, {10.0, 0, kDpi}, {10.0, 1, kDpi}, {10.5, 2, 0}, {12.0, 2, 3 * kDpi / 4}};
    for (const auto &[width, orientation, offset] : papers) {
        SCOPED_TRACE(width);
        RecordedPage sheet(width, 11.0, orientation);
        EXPECT_EQ(sheet.page.HorizontalOffset(), offset);
        sheet.page.PrintAt(1.0, 1.0, TF_SINGLELINE, 10, "Left");
        sheet.page.DrawLine(2.0, 0.0, 2.0, 3.0, 1, 0);
        sheet.page.DrawLine(2.5, -1.0, 2.5, 1.0, 1, 0);
        sheet.page.PrintBitmap(3.0, 1.0, 4.0, 2.0, picture);

        ASSERT_EQ(sheet.device.TextsOf("Left").size(), 1u);
        EXPECT_EQ(sheet.device.TextsOf("Left")[0].at.x(), kDpi + offset);
        ASSERT_EQ(sheet.device.lines.size(), 2u);
        EXPECT_EQ(sheet.device.lines[0].points[0], QPointF(offset, 2 * kDpi));
        EXPECT_EQ(sheet.device.lines[0].points[1], QPointF(3 * kDpi + offset, 2 * kDpi));
        // A negative position is the page's left edge.
        EXPECT_EQ(sheet.device.lines[1].points[0].x(), offset);
        ASSERT_EQ(sheet.device.images.size(), 1u);
        EXPECT_EQ(sheet.device.images[0].target, QRectF(kDpi, 3 * kDpi, kDpi, kDpi));
    }
}

TEST(ReportEngine, LastColumnTakesUpTheDifferenceToTheRightEdge)
{
    RecordedPage sheet(8.5, 11.0);
    auto spec = InchTable(8, 1, 1.0, 8.0);
    // The first seven widths add up to 6.5 inches, so the last column starts there; its own 0.75
    // would end it at 7.25, short of the table's right edge.
    const double widths[] = {0.5, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 0.75}; // 7.25 inches
    for (int c = 0; c < 8; ++c)
        spec->m_column[c].Set(widths[c], std::string(1, static_cast<char>('A' + c)), 0);
    sheet.page.PrintTable(spec.get());

    // The last column's cell box runs from 6.5 inches to the table's edge at 8, 0.75 wider.
    EXPECT_EQ(ShapesSpanning(sheet.device, 6.5 * kDpi, 8.0 * kDpi), 1);
    EXPECT_EQ(ShapesSpanning(sheet.device, 6.5 * kDpi, 7.25 * kDpi), 0);
    // The heading row and the frame span the whole table.
    EXPECT_EQ(ShapesSpanning(sheet.device, 0, 8.0 * kDpi), 2);
    EXPECT_EQ(sheet.device.TextsOf("H").size(), 1u);
}

// Too wide for the paper: nothing at all, no table to print cells into, the bottom left at 0 so
// that the caller can try narrower.
TEST(ReportEngine, TableWiderThanThePagePrintsNothing)
{
    RecordedPage sheet(8.5, 11.0);
    // The table's right edge at 9 inches lies beyond the 8.5 inch paper. PrintCell is called all
    // the same, to see that it draws nothing for a table that was refused.
    auto wide = InchTable(2, 3, 1.0, 9.0);
    sheet.page.PrintTable(wide.get());
    sheet.page.PrintCell(wide.get(), 0, 0, 10, TF_CENTER, "cell");
    EXPECT_EQ(wide->m_bottom, 0.0);
    EXPECT_TRUE(sheet.device.texts.empty());
    EXPECT_TRUE(sheet.device.shapes.empty());
    EXPECT_TRUE(sheet.device.lines.empty());

    // With no rows only the heading band is printed: 15 points under the top for 10 points.
    auto narrow = InchTable(2, 0, 1.0, 8.0);
    sheet.page.PrintTable(narrow.get());
    // 10 points are 41.67 dots, half as much again is 62.5, cut off to 62: the bottom is at 1 +
    // 62/300 inches.
    EXPECT_DOUBLE_EQ(narrow->m_bottom, 1.0 + static_cast<int>(10 / 72.0 * kDpi * 1.5) / double(kDpi));
    sheet.page.PrintCell(narrow.get(), 0, 0, 10, TF_CENTER, "cell");
    EXPECT_TRUE(sheet.device.TextsOf("cell").empty());
}

TEST(ReportEngine, EmptyHeadingsPrintTheirColumnNumbers)
{
    RecordedPage sheet(8.5, 11.0);
    auto spec = InchTable(3, 1, 1.0, 6.0);
    // With equal widths the 0.0 given to the middle column does not matter. Its heading replaces
    // the number, and the others count from 1, so index 2 prints as Col 3.
    spec->m_bEqualWidths = 1;
    spec->m_column[1].Set(0.0, "100% Lap", 0);
    sheet.page.PrintTable(spec.get());
    EXPECT_EQ(sheet.device.TextsOf("Col 1").size(), 1u);
    EXPECT_EQ(sheet.device.TextsOf("100% Lap").size(), 1u);
    EXPECT_EQ(sheet.device.TextsOf("Col 3").size(), 1u);
    EXPECT_TRUE(sheet.device.TextsOf("Col 2").empty());
}

TEST(ReportEngine, RegionMustLieWithinThePage)
{
    RecordedPage sheet(8.5, 11.0);
    // Refused in turn: a right edge of 9 on 8.5 inch paper, a bottom of 11.5 on 11 inches, and a
    // negative edge in device units. A refused region is a null pointer.
    EXPECT_EQ(sheet.page.CreateRegion(0.5, 0.0, 2.0, 9.0, 0), nullptr);
    EXPECT_EQ(sheet.page.CreateRegion(10.0, 0.0, 11.5, 3.9, 0), nullptr);
    EXPECT_EQ(sheet.page.CreateRegionDevice(-1, 0, 100, 100, 0), nullptr);
    EXPECT_NE(sheet.page.CreateRegion(0.5, 0.0, 2.0, 3.9, 0), nullptr);

    RecordedPage narrow(3.5, 11.0);
    EXPECT_EQ(narrow.page.CreateRegion(0.5, 0.0, 2.0, 3.9, 0), nullptr);
}

// A boxed heading moves the region's origin under its box: text at y 0 starts one device unit
// below it.
TEST(ReportEngine, RegionHeadingMovesTheOriginBelowItsBox)
{
    RecordedPage sheet(8.5, 11.0);
    CReportRegion *region = sheet.page.CreateRegion(0.5, 0.0, 2.0, 3.9, 0);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->YOrigin(), region->Top() + 1);
    region->PrintText("Speedway", 14, TF_BOLD | TF_BOX | TF_CENTER, 0);
    // The box comes first, then the text's opaque background.
    ASSERT_FALSE(sheet.device.shapes.empty());
    const QRectF box = sheet.device.shapes[0].points.boundingRect();
    EXPECT_EQ(region->YOrigin(), static_cast<int>(box.bottom()) + 2);

    sheet.page.PrintInRegion(region, 0.0, 0.0, 0, 11, "Below");
    ASSERT_EQ(sheet.device.TextsOf("Below").size(), 1u);
    const RecordingDevice::Text below = sheet.device.TextsOf("Below")[0];
    // The recorded position is the baseline, so the ascent is taken off to get the top of the
    // text; the metrics are made for the recording device so that they use its resolution. One dot
    // of tolerance covers rounding.
    const double ascent = QFontMetricsF(below.font, &sheet.device).ascent();
    EXPECT_NEAR(below.at.y() - ascent, region->YOrigin(), 1.0);
    EXPECT_EQ(below.at.x(), region->XOrigin());
}

TEST(ReportEngine, CellsPrintAtMostAtTheTableSizeWithRowLines)
{
    // Adding 36, half of 72, rounds to the nearest dot: 10 points are 3036 / 72 = 42, 12 points
    // are 3636 / 72 = 50.
    const int tenPoints = (10 * kDpi + 36) / 72;
    const int twelvePoints = (12 * kDpi + 36) / 72;
    // With row lines, the 12 points asked for "big" come down to the table's 10; without them the
    // text keeps its 12.
    for (const auto &[rowLines, pixels] : {std::pair{1, tenPoints}, std::pair{0, twelvePoints}}) {
        RecordedPage sheet(8.5, 11.0);
        auto spec = InchTable(2, 2, 1.0, 4.0);
        spec->m_bRowLines = rowLines;
        spec->m_column[1].Set(2.0, "B", FILL_DARKGRAY);
        sheet.page.PrintTable(spec.get());
        sheet.page.PrintCell(spec.get(), 1, 0, 12, TF_CENTER, "big");
        sheet.page.PrintCell(spec.get(), 1, 1, 0, TF_CENTER, "dark");
        sheet.page.PrintCell(spec.get(), 2, 0, 10, TF_CENTER, "beyond");
        ASSERT_EQ(sheet.device.TextsOf("big").size(), 1u);
        EXPECT_EQ(sheet.device.TextsOf("big")[0].font.pixelSize(), pixels);
        EXPECT_EQ(sheet.device.TextsOf("big")[0].colour, QColor(Qt::black));
        // On a dark fill the text is white.
        ASSERT_EQ(sheet.device.TextsOf("dark").size(), 1u);
        EXPECT_EQ(sheet.device.TextsOf("dark")[0].colour, QColor(Qt::white));
        EXPECT_TRUE(sheet.device.TextsOf("beyond").empty());
    }
}

TEST(ReportEngine, LineSpacingAddsToTheTextBottom)
{
    RecordedPage sheet(8.5, 11.0);
    const double single = sheet.page.PrintAt(1.0, 1.0, TF_SINGLELINE, 10, "Line");
    EXPECT_GT(single, 1.0);
    EXPECT_DOUBLE_EQ(sheet.page.SetLineSpacing(1.5), 1.0);
    const double spaced = sheet.page.PrintAt(1.0, 1.0, TF_SINGLELINE, 10, "Line");
    // A spacing of 1.5 adds half the text height: 10 points are 41 dots, half of that is 20.5, cut
    // to 20, so y grows by 20/300 inch.
    EXPECT_DOUBLE_EQ(spaced, single + static_cast<int>(sheet.page.InchesToDevice(10 / 72.0, VERTRES) * 0.5)
                                          / double(kDpi));
    // Beyond the right limit nothing is printed and y comes back unchanged.
    sheet.page.SetLineSpacing(1.0);
    EXPECT_DOUBLE_EQ(sheet.page.PrintAt(2.0, 9.0, TF_SINGLELINE, 10, "Off"), 2.0);
    EXPECT_TRUE(sheet.device.TextsOf("Off").empty());
}

TEST(ReportEngine, BitmapFilesOfEveryKindAreRead)
{
    const std::uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, white = 0xFFFFFF;
    // The 3 by 2 picture is the same in each file, red green blue over white red green, so one set
    // of checks serves them. Three pixels a row also make the reader deal with padding: 9 bytes of
    // 24-bit colour fill up to 12.
    const struct
    {
        const char *name;
        std::string bytes;
    } files[] = {
        {"24 bits", Bitmap24({{red, green, blue}, {white, red, green}})},
        {"24 bits top-down", Bitmap24({{red, green, blue}, {white, red, green}}, true, true)},
        {"bare", Bitmap24({{red, green, blue}, {white, red, green}}, false)},
        {"later header", Bitmap24({{red, green, blue}, {white, red, green}}, true, false, 124)},
        {"8 bits", PaletteBitmap(8, {red, green, blue, white}, {{0, 1, 2}, {3, 0, 1}})},
        {"4 bits", PaletteBitmap(4, {red, green, blue, white}, {{0, 1, 2}, {3, 0, 1}})},
        {"core", PaletteBitmap(8, {red, green, blue, white}, {{0, 1, 2}, {3, 0, 1}}, true)},
    };
    for (const auto &file : files) {
        SCOPED_TRACE(file.name);
        const QImage image = ReadBitmapImage(file.bytes);
        ASSERT_EQ(image.size(), QSize(3, 2));
        // Blue at the right shows that red and blue are not swapped, white at the lower left that
        // the rows are not upside down.
        EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
        EXPECT_EQ(image.pixel(2, 0), qRgb(0, 0, 255));
        EXPECT_EQ(image.pixel(0, 1), qRgb(255, 255, 255));
    }
    const QImage mono = ReadBitmapImage(PaletteBitmap(1, {0x000000, white}, {{1, 0, 1}}));
    ASSERT_EQ(mono.size(), QSize(3, 1));
    EXPECT_EQ(mono.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(mono.pixel(1, 0), qRgb(0, 0, 0));

    const std::string good = Bitmap24({{red, green}, {blue, white}});
    // No bitmap header has 64 bytes.
    const std::string oddHeader = Bitmap24({{red, green}, {blue, white}}, true, false, 64);
    // A null image is the answer to damaged input: pixel data three bytes short, an odd header
    // size, the signature alone, and nothing at all.
    EXPECT_TRUE(ReadBitmapImage(good.substr(0, good.size() - 3)).isNull());
    EXPECT_TRUE(ReadBitmapImage(oddHeader).isNull());
    EXPECT_TRUE(ReadBitmapImage("BM").isNull());
    EXPECT_TRUE(ReadBitmapImage("").isNull());
}

TEST(ReportEngine, UnreadableBitmapPrintsNothing)
{
    TempDir dir;
    WriteFileBytes(dir.File("short.bmp"), Bitmap24({{0, 0}, {0, 0}}).substr(0, 40));
    RecordedPage sheet(8.5, 11.0);
    for (const std::string &path : {dir.File("missing.bmp"), dir.File("short.bmp"), std::string()}) {
        // A fresh context for each path; its text field carries the file name, and the return of 0
        // tells that nothing was printed.
        ReportContext context = sheet.page.Context();
        context.text = path;
        EXPECT_EQ(PrintBitmapFile(context), 0) << path;
    }
    EXPECT_TRUE(sheet.device.images.empty());
}

} // namespace
