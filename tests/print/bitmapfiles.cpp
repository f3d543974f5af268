/*
 * Builds bitmap files in memory as strings of bytes. The pixel rows and any colour table are laid
 * out first, since the file header put before them needs their sizes. Numbers go out lowest byte
 * first whatever the host's order. Both builders take the width from the first row, so there must
 * be at least one row and all must be equally long.
 */
#include "tests/print/bitmapfiles.h"

namespace {

void Put16(std::string &out, std::uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string &out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Always 14 bytes: the two letters and three 32-bit numbers. The builders count on that 14 in
// their offsets.
std::string FileHeader(std::size_t total, std::size_t pixelsAt)
{
    std::string header = "BM";
    Put32(header, static_cast<std::uint32_t>(total));
    Put32(header, 0);
    Put32(header, static_cast<std::uint32_t>(pixelsAt));
    return header;
}

std::string InfoHeader(int width, int height, int bits, std::uint32_t colours, std::size_t size = 40)
{
    std::string header;
    Put32(header, static_cast<std::uint32_t>(size));
    Put32(header, static_cast<std::uint32_t>(width));
    Put32(header, static_cast<std::uint32_t>(height));
    Put16(header, 1);
    Put16(header, static_cast<std::uint32_t>(bits));
    Put32(header, 0); // uncompressed
    Put32(header, 0); // image size: computed
    Put32(header, 2835);
    Put32(header, 2835);
    Put32(header, colours);
    Put32(header, 0);
    // The fields above fill 40 bytes; a larger size adds zeros, while a smaller one would cut
    // fields off.
    header.resize(size, '\0');
    return header;
}

void Pad(std::string &row)
{
    // Rows must fill whole groups of four bytes: three 24-bit pixels take 9 bytes and get 3 more.
    while (row.size() % 4)
        row += '\0';
}

} // namespace

std::string Bitmap24(const std::vector<std::vector<std::uint32_t>> &rows, bool fileHeader, bool topDown,
                     std::size_t headerSize)
{
    const int width = static_cast<int>(rows.front().size());
    const int height = static_cast<int>(rows.size());
    std::string pixels;
    for (int r = 0; r < height; ++r) {
        // Bottom-up storage starts with the last row given: of three rows, r = 0 takes row 2.
        const auto &row = rows[static_cast<std::size_t>(topDown ? r : height - 1 - r)];
        std::string line;
        for (std::uint32_t rgb : row) {
            line += static_cast<char>(rgb & 0xFF);
            line += static_cast<char>((rgb >> 8) & 0xFF);
            line += static_cast<char>((rgb >> 16) & 0xFF);
        }
        Pad(line);
        pixels += line;
    }
    const std::string info = InfoHeader(width, topDown ? -height : height, 24, 0, headerSize);
    if (!fileHeader)
        return info + pixels;
    return FileHeader(14 + info.size() + pixels.size(), 14 + info.size()) + info + pixels;
}

std::string PaletteBitmap(int bits, const std::vector<std::uint32_t> &palette,
                          const std::vector<std::vector<int>> &rows, bool coreHeader)
{
    const int width = static_cast<int>(rows.front().size());
    const int height = static_cast<int>(rows.size());
    std::string header;
    if (coreHeader) {
        Put32(header, 12);
        Put16(header, static_cast<std::uint32_t>(width));
        Put16(header, static_cast<std::uint32_t>(height));
        Put16(header, 1);
        Put16(header, static_cast<std::uint32_t>(bits));
    } else {
        header = InfoHeader(width, height, bits, static_cast<std::uint32_t>(palette.size()));
    }
    std::string table;
    for (std::uint32_t rgb : palette) {
        table += static_cast<char>(rgb & 0xFF);
        table += static_cast<char>((rgb >> 8) & 0xFF);
        table += static_cast<char>((rgb >> 16) & 0xFF);
        if (!coreHeader)
            table += '\0';
    }
    // The core header has no field for the number of colours, so the table must be full: 4 bits
    // with 2 colours given adds 14 black entries.
    if (coreHeader)
        for (std::size_t i = palette.size(); i < (1u << bits); ++i)
            table += std::string(3, '\0');
    std::string pixels;
    for (int r = height - 1; r >= 0; --r) {
        std::string line;
        int accumulated = 0;
        int used = 0;
        for (int index : rows[static_cast<std::size_t>(r)]) {
            // The leftmost pixel ends in the highest bits. An index must fit in its bits, as
            // nothing masks it, and bits must divide 8 for used to land on 8 exactly.
            accumulated = (accumulated << bits) | index;
            used += bits;
            if (used == 8) {
                line += static_cast<char>(accumulated);
                accumulated = used = 0;
            }
        }
        // Moves a last, partly filled byte up to its high bits: at 4 bits the indices 1, 2, 3 give
        // 0x12 and 0x30.
        if (used > 0)
            line += static_cast<char>(accumulated << (8 - used));
        Pad(line);
        pixels += line;
    }
    const std::size_t pixelsAt = 14 + header.size() + table.size();
    return FileHeader(pixelsAt + pixels.size(), pixelsAt) + header + table + pixels;
}
