/*
 * Builds and edits a bitmap as a single byte block and converts it for painting or saving. Create
 * sets the dimensions from which offsets and sizes are computed and zeroes the block; the palette
 * and pixel methods then write into it in place. ToImage turns the block into a QImage for Draw,
 * while WriteBmp puts a file header before the same bytes.
 */
#include "widgets/dibimage.h"

#include "platform/files.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace {

// Stores the low 16 bits, least significant byte first, whatever the machine's own byte order:
// 0x1234 becomes 34 12.
void Put16(std::uint8_t *at, std::uint32_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::uint8_t *at, std::uint32_t value)
{
    Put16(at, value);
    Put16(at + 2, value >> 16);
}

std::uint16_t PaletteCountFor(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

} // namespace

std::uint8_t *CDibImage::Create(int width, int height, int bitsPerPixel)
{
    // Dropped before the checks, so a refused size leaves an empty image and not the old one.
    Release();
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0)
        return nullptr;
    m_width = width;
    m_height = height;
    m_bitCount = bitsPerPixel;
    // Row bits rounded up to whole 32-bit words: 10 pixels at 8 bits give (80 + 31) / 32 = 3
    // words, or 12 bytes.
    m_stride = (width * bitsPerPixel + 31) / 32 * 4;
    m_paletteCount = PaletteCountFor(bitsPerPixel);
    // GetTotalSize reads the members set above, so they must be assigned first.
    m_block.assign(static_cast<std::size_t>(GetTotalSize()), 0);

    std::uint8_t *header = m_block.data();
    Put32(header, kHeaderSize);
    Put32(header + 4, static_cast<std::uint32_t>(width));
    Put32(header + 8, static_cast<std::uint32_t>(height));
    Put16(header + 12, 1);
    Put16(header + 14, static_cast<std::uint32_t>(bitsPerPixel));
    Put32(header + 16, 0); // no compression
    Put32(header + 20, static_cast<std::uint32_t>(GetImageSize()));
    return m_block.data();
}

void CDibImage::Release()
{
    m_block.clear();
    m_block.shrink_to_fit();
    m_width = m_height = m_stride = m_bitCount = 0;
    m_paletteCount = 0;
}

std::uint8_t *CDibImage::GetPixels()
{
    return m_block.empty() ? nullptr : m_block.data() + kHeaderSize + GetPaletteSize();
}

void CDibImage::SetPaletteEntry(int index, int red, int green, int blue)
{
    if (index < 0 || index >= m_paletteCount)
        return;
    std::uint8_t *entry = m_block.data() + kHeaderSize + index * 4;
    entry[0] = static_cast<std::uint8_t>(blue);
    entry[1] = static_cast<std::uint8_t>(green);
    entry[2] = static_cast<std::uint8_t>(red);
    entry[3] = 0;
}

std::uint32_t CDibImage::ColorToQuad(COLORREF colour)
{
    return static_cast<std::uint32_t>(BlueOf(colour) | (GreenOf(colour) << 8) | (RedOf(colour) << 16));
}

void CDibImage::MakeGreyPalette()
{
    if (m_paletteCount == 0)
        return;
    for (int i = 0; i < m_paletteCount; ++i)
        SetPaletteEntry(i, i, i, i);
    // Stretches the ends of short palettes: with 16 entries the loop gives levels 0 to 15, and the
    // last one then becomes 255.
    SetPaletteEntry(0, 0, 0, 0);
    SetPaletteEntry(m_paletteCount - 1, 255, 255, 255);
}

void CDibImage::BlendPalette(COLORREF colour, int percent)
{
    percent = std::min(percent, 100);
    // In the order of an entry's bytes, blue first; the fourth byte is left alone. An entry byte
    // of 100 moved 25 percent toward 200 becomes (7500 + 5000) / 100 = 125.
    const int target[3] = {BlueOf(colour), GreenOf(colour), RedOf(colour)};
    for (int i = 0; i < m_paletteCount; ++i) {
        std::uint8_t *entry = m_block.data() + kHeaderSize + i * 4;
        for (int c = 0; c < 3; ++c)
            entry[c] = static_cast<std::uint8_t>((entry[c] * (100 - percent) + target[c] * percent) / 100);
    }
}

void CDibImage::FillPixels(std::uint8_t value)
{
    if (std::uint8_t *pixels = GetPixels())
        std::fill(pixels, pixels + GetImageSize(), value);
}

void CDibImage::SetPixelIndex(int x, int y, int index)
{
    if (m_paletteCount == 0 || x < 0 || x >= m_width || y < 0 || y >= m_height)
        return;
    // The bottom row comes first in memory: with a height of 10, y = 0 lands in row 9.
    GetPixels()[(m_height - y - 1) * m_stride + x] = static_cast<std::uint8_t>(index);
}

void CDibImage::CopyFrom(const CDibImage &other)
{
    if (!other.GetBlock()) {
        Release();
        return;
    }
    // Sets the dimensions, which copying the block alone would not carry over.
    Create(other.m_width, other.m_height, other.m_bitCount);
    m_block = other.m_block;
}

QImage CDibImage::ToImage() const
{
    if (m_block.empty())
        return QImage();
    const std::uint8_t *pixels = m_block.data() + kHeaderSize + GetPaletteSize();
    // The cases that pass the pixels wrap the block's memory without copying it; the padded stride
    // tells QImage where each row starts.
    QImage image;
    switch (m_bitCount) {
    case 1: image = QImage(pixels, m_width, m_height, m_stride, QImage::Format_Mono); break;
    case 8: image = QImage(pixels, m_width, m_height, m_stride, QImage::Format_Indexed8); break;
    case 16: image = QImage(pixels, m_width, m_height, m_stride, QImage::Format_RGB555); break;
    case 24: image = QImage(pixels, m_width, m_height, m_stride, QImage::Format_BGR888); break;
    case 32: image = QImage(pixels, m_width, m_height, m_stride, QImage::Format_RGB32); break;
    // Two pixels share a byte, the left one in the high half, so 0x3A unpacks to the indexes 3 and
    // 10.
    case 4: {
        image = QImage(m_width, m_height, QImage::Format_Indexed8);
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                const std::uint8_t pair = pixels[y * m_stride + x / 2];
                image.scanLine(y)[x] = x % 2 ? (pair & 0x0F) : (pair >> 4);
            }
        break;
    }
    default: return QImage();
    }
    if (m_paletteCount > 0) {
        QList<QRgb> table;
        const std::uint8_t *entry = m_block.data() + kHeaderSize;
        for (int i = 0; i < m_paletteCount; ++i, entry += 4)
            table << qRgb(entry[2], entry[1], entry[0]);
        image.setColorTable(table);
    }
    // Rows are stored bottom-up; the mirror is also the copy that outlives the block.
    return image.mirrored(false, true);
}

void CDibImage::Draw(QPainter &painter, int x, int y) const
{
    const QImage image = ToImage();
    if (!image.isNull())
        painter.drawImage(x, y, image);
}

bool CDibImage::WriteBmp(const std::string &fileName) const
{
    if (fileName.empty() || m_block.empty())
        return false;
    std::string bytes(static_cast<std::size_t>(kFileHeaderSize), '\0');
    auto *header = reinterpret_cast<std::uint8_t *>(bytes.data());
    header[0] = 'B';
    header[1] = 'M';
    Put32(header + 2, static_cast<std::uint32_t>(GetTotalSize() + kFileHeaderSize));
    // Offset of the pixels from the start of the file: 40 + 1024 + 14 = 1078 for an 8-bit image.
    Put32(header + 10, static_cast<std::uint32_t>(kHeaderSize + GetPaletteSize() + kFileHeaderSize));
    bytes.append(reinterpret_cast<const char *>(m_block.data()), m_block.size());
    return WriteFileAtomically(fileName, bytes) == 0;
}
