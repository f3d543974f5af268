#pragma once

#include "widgets/dibimage.h"
#include "widgets/iconbutton.h"

// The shading patterns of a shade button's face.
enum ShadeType {
    SHS_NOISE = 0,
    SHS_DIAGSHADE = 1,
    SHS_HSHADE = 2,
    SHS_VSHADE = 3,
    SHS_HBUMP = 4,
    SHS_VBUMP = 5,
    SHS_SOFTBUMP = 6,
    SHS_HARDBUMP = 7,
    SHS_METAL = 8,
};

// An icon button whose face is an image computed from the 3D colours in one of the shading
// patterns, with a lighter copy while the mouse is over it.
class CShadeButton : public CIconButton
{
public:
    using CIconButton::CIconButton;

    // Builds the faces for the button's present size. granularity 0 to 255 is the noise;
    // the hover face is blended toward the highlight colour by highlightPercent.
    void SetShade(int shadeType, int granularity = 8, int highlightPercent = 10, int tintPercent = 0,
                  COLORREF tint = 0);

    const CDibImage &RestFace() const { return m_rest; }
    const CDibImage &HoverFace() const { return m_hover; }

protected:
    void FillFace(QPainter &painter, const QRect &rect) override;

private:
    void ShadePixels(int shadeType, int granularity);

    CDibImage m_rest;
    CDibImage m_hover;
};
