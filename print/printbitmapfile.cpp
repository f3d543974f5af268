/*
 * Decodes a Windows bitmap held in memory into a 32-bit image and draws such an image from a file
 * into a box on the page. PrintBitmapFile loads the bytes and hands them to ReadBitmapImage, which
 * reads the header, rejects formats it does not handle, loads the colour table and then converts
 * the pixels row by row. Each block of bytes is checked against the length of the data before it
 * is read, because the readers in Bytes do no checking themselves. A failure at any step gives a
 * null image, which the printing function turns into 0.
 */
#include "print/printbitmapfile.h"

#include "platform/files.h"
#include "print/printdc.h"
#include "print/reportcontext.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
// The later versions of the information header extend it, and picture programs write them.
constexpr std::uint32_t kLaterInfoHeaders[] = {52, 56, 108, 124};
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kBitFields = 3;
// The limit keeps the casts to int in range. The largest image, at 32 bits per pixel, takes 131068
// * 32767 bytes, more than a signed 32-bit number holds, so sizes are computed in 64 bits.
constexpr std::int64_t kLargestSide = 32767;

// Little-endian access to the file's bytes. Call Has before U8, U16 or U32, which index without a
// check. The string is held by reference and must outlive this object.
class Bytes
{
public:
    explicit Bytes(const std::string &bytes) : m_bytes(bytes) {}
    bool Has(std::size_t at, std::size_t count) const
    {
        // Subtracting from the size, instead of adding at and count, keeps a huge offset from
        // wrapping round and passing the test.
        return at <= m_bytes.size() && count <= m_bytes.size() - at;
    }
    std::uint32_t U8(std::size_t at) const { return static_cast<unsigned char>(m_bytes[at]); }
    std::uint32_t U16(std::size_t at) const { return U8(at) | U8(at + 1) << 8; }
    std::uint32_t U32(std::size_t at) const { return U16(at) | U16(at + 2) << 16; }

private:
    const std::string &m_bytes;
};

// One colour channel of a bit-field pixel, scaled to 0..255.
struct Channel
{
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t maximum = 0;

    explicit Channel(std::uint32_t bits = 0) : mask(bits)
    {
        // An empty mask must leave here, since the loop below would never find a set bit. Value
        // then gives 0 for the channel.
        if (mask == 0)
            return;
        while (!((mask >> shift) & 1))
            ++shift;
        // The mask 0x03E0 gives a shift of 5 and a maximum of 31, so a stored 16 becomes 16 * 255
        // / 31 = 131.
        maximum = mask >> shift;
    }
    int Value(std::uint32_t pixel) const
    {
        return maximum == 0 ? 0 : static_cast<int>(((pixel & mask) >> shift) * 255 / maximum);
    }
};

struct Header
{
    std::int64_t width = 0;
    std::int64_t height = 0; // negative: rows stored top-down
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t imageSize = 0;
    std::uint32_t coloursUsed = 0;
    std::size_t paletteAt = 0;
    std::size_t paletteEntrySize = 4;
    std::array<Channel, 3> channels; // red, green, blue
};

// Brings the old and the newer header layouts into one Header. It returns false for an unknown
// header size or when the data ends too soon; whether the format can be decoded is left to
// Supported.
bool ReadHeader(const Bytes &bytes, std::size_t at, Header &header)
{
    if (!bytes.Has(at, 4))
        return false;
    const std::uint32_t size = bytes.U32(at);
    if (size == kCoreHeaderSize) {
        if (!bytes.Has(at, kCoreHeaderSize))
            return false;
        header.width = bytes.U16(at + 4);
        header.height = bytes.U16(at + 6);
        header.bitsPerPixel = bytes.U16(at + 10);
        // The core header's colour entries have three bytes, without the fourth that the later
        // formats carry.
        header.paletteEntrySize = 3;
        header.paletteAt = at + kCoreHeaderSize;
        return true;
    }
    const bool later = std::find(std::begin(kLaterInfoHeaders), std::end(kLaterInfoHeaders), size)
        != std::end(kLaterInfoHeaders);
    if ((size != kInfoHeaderSize && !later) || !bytes.Has(at, size))
        return false;
    // Read as signed, because a negative height marks rows stored from the top down.
    header.width = static_cast<std::int32_t>(bytes.U32(at + 4));
    header.height = static_cast<std::int32_t>(bytes.U32(at + 8));
    header.bitsPerPixel = bytes.U16(at + 14);
    header.compression = bytes.U32(at + 16);
    header.imageSize = bytes.U32(at + 20);
    header.coloursUsed = bytes.U32(at + 32);
    header.paletteAt = at + size;
    if (header.compression == kBitFields) {
        // The masks follow a plain information header, and are part of the later ones.
        const std::size_t masksAt = size == kInfoHeaderSize ? header.paletteAt : at + kInfoHeaderSize;
        if (!bytes.Has(masksAt, 12))
            return false;
        for (int c = 0; c < 3; ++c)
            header.channels[c] = Channel(bytes.U32(masksAt + 4 * c));
        // Here the three masks stand between the header and the colour table, so the table starts
        // 12 bytes later.
        if (size == kInfoHeaderSize)
            header.paletteAt += 12;
    } else if (header.bitsPerPixel == 16) {
        // Without masks, 16-bit pixels use five bits per channel, with red highest and the top bit
        // unused.
        header.channels = {Channel(0x7C00), Channel(0x03E0), Channel(0x001F)};
    }
    return true;
}

// Must pass before the sizes are used: it rules out empty and oversized images and leaves just the
// pixel depths that the conversion loop has a case for.
bool Supported(const Header &header)
{
    if (header.width <= 0 || header.width > kLargestSide || header.height == 0
        || std::llabs(header.height) > kLargestSide)
        return false;
    switch (header.bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 24:
        return header.compression == kRgb;
    case 16:
    case 32:
        return header.compression == kRgb || header.compression == kBitFields;
    default:
        return false;
    }
}

} // namespace

QImage ReadBitmapImage(const std::string &data)
{
    const Bytes bytes(data);
    std::size_t headerAt = 0;
    std::size_t pixelsAt = 0;
    const bool fileHeader = data.size() >= kFileHeaderSize && data[0] == 'B' && data[1] == 'M';
    if (fileHeader) {
        headerAt = kFileHeaderSize;
        pixelsAt = bytes.U32(10);
    }
    Header header;
    if (!ReadHeader(bytes, headerAt, header) || !Supported(header))
        return {};

    std::vector<QRgb> palette;
    if (header.bitsPerPixel <= 8) {
        const std::uint32_t most = 1u << header.bitsPerPixel;
        // A count of 0, or one too large for the pixel depth, means a full table.
        const std::uint32_t count =
            header.coloursUsed != 0 && header.coloursUsed < most ? header.coloursUsed : most;
        if (!bytes.Has(header.paletteAt, count * header.paletteEntrySize))
            return {};
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t entry = header.paletteAt + i * header.paletteEntrySize;
            // Entries are stored as blue, green, red.
            palette.push_back(qRgb(static_cast<int>(bytes.U8(entry + 2)),
                                   static_cast<int>(bytes.U8(entry + 1)),
                                   static_cast<int>(bytes.U8(entry))));
        }
        // Padding with black lets every pixel value index the table: an 8-bit picture with 16
        // colours still gets 256 entries.
        palette.resize(most, qRgb(0, 0, 0));
    }
    if (!fileHeader)
        pixelsAt = header.paletteAt + palette.size() * header.paletteEntrySize;

    const std::int64_t rows = std::llabs(header.height);
    // Rows are padded to a multiple of four bytes. Five pixels of 24 bits take 15 bytes: (120 +
    // 31) / 32 * 4 gives 16.
    const std::int64_t stride = (header.bitsPerPixel * header.width + 31) / 32 * 4;
    const std::int64_t imageSize = header.imageSize != 0 ? header.imageSize : stride * rows;
    // The larger of the declared and the computed size must be present, so a header that declares
    // too little cannot make the loop below read past the end.
    if (!bytes.Has(pixelsAt, static_cast<std::size_t>(std::max(imageSize, stride * rows))))
        return {};

    QImage image(static_cast<int>(header.width), static_cast<int>(rows), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    for (std::int64_t row = 0; row < rows; ++row) {
        const std::size_t line = pixelsAt + static_cast<std::size_t>(row * stride);
        const int y = static_cast<int>(header.height > 0 ? rows - 1 - row : row);
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (std::int64_t x = 0; x < header.width; ++x) {
            const std::size_t bit = static_cast<std::size_t>(x * header.bitsPerPixel);
            switch (header.bitsPerPixel) {
            case 1:
            case 4:
            case 8: {
                const std::uint32_t byte = bytes.U8(line + bit / 8);
                // The leftmost pixel sits in the highest bits. At 4 bits per pixel, x = 3 starts
                // at bit 12, which is byte 1 with a shift of 0, its low half.
                const std::uint32_t shift = 8 - header.bitsPerPixel - bit % 8;
                out[x] = palette[(byte >> shift) & ((1u << header.bitsPerPixel) - 1)];
                break;
            }
            case 24:
                out[x] = qRgb(static_cast<int>(bytes.U8(line + bit / 8 + 2)),
                              static_cast<int>(bytes.U8(line + bit / 8 + 1)),
                              static_cast<int>(bytes.U8(line + bit / 8)));
                break;
            case 16: {
                const std::uint32_t pixel = bytes.U16(line + bit / 8);
                out[x] = qRgb(header.channels[0].Value(pixel), header.channels[1].Value(pixel),
                              header.channels[2].Value(pixel));
                break;
            }
            default: {
                const std::uint32_t pixel = bytes.U32(line + bit / 8);
                // Without masks the channels are whole bytes with blue lowest, and the top byte is
                // ignored.
                out[x] = header.compression == kBitFields
                    ? qRgb(header.channels[0].Value(pixel), header.channels[1].Value(pixel),
                           header.channels[2].Value(pixel))
                    : qRgb(static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
                           static_cast<int>(pixel & 0xFF));
                break;
            }
            }
        }
    }
    return image;
}

int PrintBitmapFile(const ReportContext &context)
{
    if (!context.dc || context.text.empty())
        return 0;
    std::string bytes;
    if (ReadWholeFile(context.text, bytes) != 0)
        return 0;
    const QImage image = ReadBitmapImage(bytes);
    if (image.isNull())
        return 0;
    context.dc->Painter().drawImage(
        QRect(context.x, context.y, context.right - context.x, context.bottom - context.y), image);
    return 1;
}
