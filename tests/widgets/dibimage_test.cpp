/*
 * Exercises a bitmap kept as one block of header, palette and pixel rows, and a button whose
 * shaded faces are such bitmaps. The sizes are first checked as arithmetic; the same layout is
 * then followed byte by byte through a written BMP file and read back through Qt. The remaining
 * tests work on palette entries, copying and release, and compare the button's resting and hover
 * faces.
 */
#include "widgets/dibimage.h"
#include "widgets/shadebutton.h"

#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstring>

namespace {

// Copies the bytes instead of casting the pointer, because fields such as the one at offset 2 are
// not aligned for a 32-bit read. The value comes out in the machine's byte order, so the expected
// numbers hold on a little-endian one. The caller must keep at + 4 within the string.
std::uint32_t Read32(const std::string &bytes, std::size_t at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

} // namespace

TEST(DibImage, SizesFollowWidthAndDepth)
{
    struct Case { int width, height, bits, stride, palette, total; };
    // Rows are padded to a multiple of 4 bytes: 10 pixels take 30 bytes at 24 bits, stored as 32,
    // and 2 bytes at 1 bit, stored as 4. The total adds a 40-byte header and 4 bytes for each
    // palette entry, so the 8-bit case gives 40 + 36 + 1024 = 1100.
    const Case cases[] = {
        {10, 3, 8, 12, 256, 40 + 36 + 1024},
        {10, 3, 24, 32, 0, 40 + 96},
        {10, 3, 1, 4, 2, 40 + 12 + 8},
        {10, 3, 4, 8, 16, 40 + 24 + 64},
        {10, 3, 32, 40, 0, 40 + 120},
    };
    for (const Case &c : cases) {
        CDibImage image;
        ASSERT_NE(image.Create(c.width, c.height, c.bits), nullptr);
        EXPECT_EQ(image.GetStride(), c.stride) << c.bits;
        EXPECT_EQ(image.GetPaletteCount(), c.palette) << c.bits;
        EXPECT_EQ(image.GetImageSize(), c.stride * c.height);
        EXPECT_EQ(image.GetTotalSize(), c.total) << c.bits;
        EXPECT_EQ(image.GetPixels(), image.GetBlock() + 40 + c.palette * 4);
    }
    CDibImage empty;
    EXPECT_EQ(empty.GetPixels(), nullptr);
    EXPECT_EQ(empty.Create(0, 3, 8), nullptr);
}

TEST(DibImage, BmpFileOfASmallPaletteImage)
{
    TempDir dir;
    CDibImage image;
    image.Create(10, 3, 8);
    image.MakeGreyPalette();
    image.FillPixels(7);
    image.SetPixelIndex(0, 0, 200); // the top row is the last one stored
    ASSERT_TRUE(image.WriteBmp(dir.File("small.bmp")));
    const std::string bytes = ReadFileBytes(dir.File("small.bmp"));
    ASSERT_EQ(bytes.size(), 14u + 1100u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(Read32(bytes, 2), 1114u) << "file size";
    EXPECT_EQ(Read32(bytes, 6), 0u) << "reserved";
    // The pixels start after the 14-byte file header, the 40-byte image header and 256 palette
    // entries of 4 bytes: 14 + 40 + 1024 = 1078.
    EXPECT_EQ(Read32(bytes, 10), 1078u) << "pixel offset";
    EXPECT_EQ(Read32(bytes, 14), 40u) << "header size";
    EXPECT_EQ(Read32(bytes, 18), 10u);
    EXPECT_EQ(Read32(bytes, 22), 3u);
    EXPECT_EQ(Read32(bytes, 26), 1u | (8u << 16)) << "planes and bits";
    EXPECT_EQ(Read32(bytes, 30), 0u) << "no compression";
    EXPECT_EQ(Read32(bytes, 34), 36u) << "image size";
    EXPECT_EQ(Read32(bytes, 54), 0u) << "entry 0 black";
    EXPECT_EQ(Read32(bytes, 54 + 4 * 100), 0x00646464u) << "entry 100 grey 100";
    EXPECT_EQ(Read32(bytes, 54 + 4 * 255), 0x00FFFFFFu) << "entry 255 white";
    EXPECT_EQ(static_cast<unsigned char>(bytes[1078]), 7u) << "the bottom row first";
    // Rows are 12 bytes apart and stored bottom up, so the top row of three begins two strides
    // after the first pixel byte.
    EXPECT_EQ(static_cast<unsigned char>(bytes[1078 + 2 * 12]), 200u);

    // What Qt reads back is the same picture.
    const QImage read(QString::fromStdString(dir.File("small.bmp")));
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.pixel(0, 0), qRgb(200, 200, 200));
    EXPECT_EQ(read.pixel(0, 2), qRgb(7, 7, 7));
    EXPECT_EQ(image.ToImage().pixel(0, 0), qRgb(200, 200, 200));

    EXPECT_FALSE(image.WriteBmp(""));
    EXPECT_FALSE(image.WriteBmp(dir.File("missing/folder/x.bmp")));
    EXPECT_FALSE(CDibImage().WriteBmp(dir.File("none.bmp")));
}

TEST(DibImage, PaletteOperations)
{
    CDibImage image;
    image.Create(4, 4, 8);
    EXPECT_EQ(CDibImage::ColorToQuad(MakeColorRef(0x11, 0x22, 0x33)), 0x00112233u);
    image.SetPaletteEntry(3, 10, 20, 30);
    image.SetPaletteEntry(256, 1, 1, 1); // beyond the palette: ignored
    // Each channel moves half way to the target: red goes from 10 towards 110 and lands on 60.
    image.BlendPalette(MakeColorRef(110, 120, 130), 50);
    EXPECT_EQ(image.ToImage().colorTable().at(3), qRgb(60, 70, 80));
    image.BlendPalette(MakeColorRef(1, 2, 3), 150);
    for (QRgb entry : image.ToImage().colorTable())
        ASSERT_EQ(entry, qRgb(1, 2, 3)) << "150 percent acts as 100";

    CDibImage copy;
    copy.CopyFrom(image);
    EXPECT_EQ(copy.GetTotalSize(), image.GetTotalSize());
    EXPECT_EQ(0, std::memcmp(copy.GetBlock(), image.GetBlock(), image.GetTotalSize()));
    image.Release();
    EXPECT_EQ(image.GetBlock(), nullptr);
    EXPECT_EQ(image.GetWidth(), 0);
}

TEST(ShadeButton, FacesAreBuiltForTheButtonsSize)
{
    CShadeButton button;
    button.resize(60, 20);
    button.SetShade(SHS_HSHADE, 0, 50);
    const CDibImage &rest = button.RestFace();
    EXPECT_EQ(rest.GetWidth(), 60);
    EXPECT_EQ(rest.GetHeight(), 20);
    EXPECT_EQ(rest.GetBitCount(), 8);
    const QImage face = rest.ToImage();
    const QColor shadow = button.palette().color(QPalette::Dark);
    // Entry 0 is the shadow colour, so a low pixel index means a dark pixel and a high one a light
    // pixel.
    EXPECT_EQ(face.colorTable().at(0), shadow.rgb());
    // Dark at the top, light at the bottom.
    EXPECT_LT(face.pixelIndex(30, 0), 8);
    EXPECT_GT(face.pixelIndex(30, 19), 230);
    EXPECT_LT(qGray(face.pixel(30, 0)), qGray(face.pixel(30, 19)));

    const QImage hover = button.HoverFace().ToImage();
    // Equal indices with a lighter result show that hovering changes the palette and not the
    // pattern.
    EXPECT_EQ(hover.pixelIndex(30, 0), face.pixelIndex(30, 0)) << "the same pattern";
    EXPECT_GT(qGray(hover.pixel(30, 0)), qGray(face.pixel(30, 0))) << "toward the highlight";

    // Steps through the shade types by number, so every value from SHS_NOISE to SHS_METAL has to
    // be a valid type.
    for (int type = SHS_NOISE; type <= SHS_METAL; ++type) {
        button.SetShade(type, 8, 10, 20, MakeColorRef(0, 0, 255));
        EXPECT_EQ(button.RestFace().GetWidth(), 60) << type;
        EXPECT_FALSE(button.grab().isNull());
    }
}
