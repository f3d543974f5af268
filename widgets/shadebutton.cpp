/*
 * Computes a button face as an 8-bit image whose pixels are shade levels, not colours. SetShade
 * builds a palette from shadow through face to highlight, ShadePixels writes a level with noise
 * for each pixel, and a copy with a blended palette becomes the hover face. FillFace merely draws
 * one of the two images, so a new size or new colours show only after SetShade runs again.
 */
#include "widgets/shadebutton.h"

#include "platform/process.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRandomMax = 32767;

// The cubic swell of the bump patterns, t running from -127 to 128.
int Cubic(int t)
{
    // Flat in the middle and steep at the ends: 64 gives 16, 128 gives 128 and -127 gives -125.
    return t * t * t / 16384;
}

// Minus g plus a value from 0 to about 2g, or from 0 to about 2g alone without the minus.
int Noise(int granularity, bool centred)
{
    // For granularity 8 the divisor is 32767 / 16 = 2047, so a draw of 32767 gives 16, or 8 when
    // centred.
    const int divisor = granularity == 0 ? kRandomMax : std::max(1, kRandomMax / (2 * granularity));
    return (centred ? -granularity : 0) + Random15() / divisor;
}

int Channel(COLORREF colour, int which)
{
    return which == 0 ? RedOf(colour) : which == 1 ? GreenOf(colour) : BlueOf(colour);
}

} // namespace

void CShadeButton::SetShade(int shadeType, int granularity, int highlightPercent, int tintPercent,
                            COLORREF tint)
{
    granularity = std::clamp(granularity, 0, 255);
    const QPalette &colours = palette();
    const COLORREF shadow = RefFromColor(colours.color(QPalette::Dark));
    const COLORREF face = RefFromColor(colours.color(QPalette::Button));
    const COLORREF highlight = RefFromColor(colours.color(QPalette::Light));

    // Sizes below 1 are raised to 1, as ShadePixels divides by the width and height.
    if (!m_rest.Create(std::max(1, width()), std::max(1, height()), 8))
        return;
    // Shadow at entry 0, the face at 128, the highlight at 255.
    for (int i = 0; i <= 128; ++i) {
        int rgb[3];
        for (int c = 0; c < 3; ++c)
            rgb[c] = (Channel(shadow, c) * (128 - i) + Channel(face, c) * i) / 128;
        m_rest.SetPaletteEntry(i, rgb[0], rgb[1], rgb[2]);
    }
    // Fills the upper half; i = 128 reaches entry 255 with the pure highlight.
    for (int i = 1; i <= 128; ++i) {
        int rgb[3];
        for (int c = 0; c < 3; ++c)
            rgb[c] = (Channel(face, c) * (128 - i) + Channel(highlight, c) * i) / 128;
        m_rest.SetPaletteEntry(127 + i, rgb[0], rgb[1], rgb[2]);
    }
    // The tint goes in before the copy, so both faces carry it.
    m_rest.BlendPalette(tint, tintPercent);
    ShadePixels(shadeType, granularity);

    m_hover.CopyFrom(m_rest);
    m_hover.BlendPalette(highlight, highlightPercent);
    update();
}

void CShadeButton::ShadePixels(int shadeType, int g)
{
    const int w = m_rest.GetWidth();
    const int h = m_rest.GetHeight();
    const auto put = [this](int x, int y, int level) {
        m_rest.SetPixelIndex(x, y, level & 0xFF); // levels wrap within a byte
    };

    if (shadeType == SHS_METAL) {
        // The strokes are read back below as a base level, so untouched pixels must be 0.
        m_rest.FillPixels(0);
        const int longest = std::max(1, std::min(w, h) / 2);
        for (int stroke = 0; stroke < 200; ++stroke) {
            const int x0 = Random15() % w;
            const int y0 = Random15() % h;
            const int length = Random15() % longest;
            const int level = Random15() % 40;
            for (int i = 0; i < length && x0 + i < w && y0 + i < h; ++i)
                put(x0 + i, y0 + i, level);
        }
        // Leaves 40 levels for the strokes and 2g for the noise. With g 8, k is 99, and 39 + 99 +
        // 99 + 16 = 253 still fits a byte.
        const int k = (255 - 2 * g - 40) / 2;
        std::uint8_t *pixels = m_rest.GetPixels();
        const int stride = m_rest.GetStride();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The rows are stored bottom up, so row y is at h - y - 1.
                const int stored = pixels[(h - y - 1) * stride + x];
                put(x, y, stored + k * y / h + (w - x) * k / w + Noise(g, false));
            }
        return;
    }

    const int e = std::min(w / 6, 16);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int level = 128 - g;
            switch (shadeType) {
            case SHS_DIAGSHADE: {
                // Each direction gets half the range. With g 8, k is 119 and the level stays
                // within 8 to 246, leaving room for noise of 8 either way.
                const int k = (255 - 2 * g) / 2;
                level = k * y / h + g + (w - x) * k / w;
                break;
            }
            case SHS_HSHADE: level = (255 - 2 * g) * y / h + g; break;
            case SHS_VSHADE: level = (w - x) * (255 - 2 * g) / w + g; break;
            case SHS_HBUMP: level = Cubic(y * 255 / h - 127) * (128 - g) / 128 + 128; break;
            case SHS_VBUMP: level = Cubic((w - x) * 255 / w - 127) * (128 - g) / 128 + 128; break;
            case SHS_SOFTBUMP:
                level = (Cubic(y * 255 / h - 127) + Cubic((w - x) * 255 / w - 127)) * (128 - g) / 128 + 128;
                // The two swells add up and can pass the range of one, so the sum is held g away
                // from both ends.
                level = std::clamp(level, g, 255 - g);
                break;
            case SHS_HARDBUMP: {
                level = Cubic(y * 255 / h - 127) * (128 - 2 * g) / 128 + 128;
                // Rounded ends: outside a half circle of radius e at each side, a ramp.
                if (e > 0) {
                    // v is the row's distance from the middle, scaled to -e to e. The inset is 0
                    // in the middle row and e in the top one.
                    const double v = (2.0 * y - h) / h * e;
                    const double inset = e - std::sqrt(std::max(0.0, double(e) * e - v * v));
                    if (x < inset)
                        level = 255 - g - x * 128 / e;
                    else if (w - 1 - x < inset)
                        level = (w - x) * 128 / e + g;
                }
                break;
            }
            default: break;
            }
            put(x, y, level + Noise(g, true));
        }
    }
}

void CShadeButton::FillFace(QPainter &painter, const QRect &)
{
    // The hover face moves by one pixel while pressed; the rest face stays in place.
    if (IsHovered())
        m_hover.Draw(painter, IsPressedNow() ? 1 : 0, IsPressedNow() ? 1 : 0);
    else
        m_rest.Draw(painter, 0, 0);
}
