#pragma once

#include "widgets/colorref.h"

#include <cstdint>
#include <string>
#include <vector>

class QImage;
class QPainter;

// A small device-independent bitmap in one memory block: the 40-byte information header, the
// palette (4 bytes an entry: blue, green, red, 0) and the pixels, rows stored bottom-up and each
// padded to a multiple of 32 bits. It can be filled, given a palette, drawn and written as .BMP.
class CDibImage
{
public:
    static constexpr int kHeaderSize = 40;
    static constexpr int kFileHeaderSize = 14;

    // The block for a new image (palette and pixels left to the caller), or null.
    std::uint8_t *Create(int width, int height, int bitsPerPixel);
    void Release();

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetStride() const { return m_stride; }
    int GetBitCount() const { return m_bitCount; }
    std::uint16_t GetPaletteCount() const { return m_paletteCount; }
    int GetPaletteSize() const { return m_paletteCount * 4; }
    int GetImageSize() const { return m_height * m_stride; }
    int GetTotalSize() const { return kHeaderSize + GetImageSize() + GetPaletteSize(); }
    // The first pixel byte, after header and palette; null without a block.
    std::uint8_t *GetPixels();
    const std::uint8_t *GetBlock() const { return m_block.empty() ? nullptr : m_block.data(); }

    void SetPaletteEntry(int index, int red, int green, int blue);
    // The colour as a palette entry reads (0x00RRGGBB).
    static std::uint32_t ColorToQuad(COLORREF colour);
    // Entry i the grey level i, then the first black and the last white.
    void MakeGreyPalette();
    // Every entry moved toward the colour by the percent (at most 100).
    void BlendPalette(COLORREF colour, int percent);
    void FillPixels(std::uint8_t value);
    // One byte per pixel; y counts from the top.
    void SetPixelIndex(int x, int y, int index);
    void CopyFrom(const CDibImage &other);

    QImage ToImage() const;
    void Draw(QPainter &painter, int x, int y) const;
    // False for no name, no image, or a file that cannot be written.
    bool WriteBmp(const std::string &fileName) const;

private:
    std::vector<std::uint8_t> m_block;
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
    int m_bitCount = 0;
    std::uint16_t m_paletteCount = 0;
};
