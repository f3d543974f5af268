#pragma once

#include "widgets/colorref.h"

#include <functional>
#include <stop_token>
#include <vector>

class QPainter;

// The device a printout draws on: a painter already open on a printer, a PDF file or any paint
// device, in device units (one unit per device pixel, origin at the top left corner of the
// printable area). It answers the device capabilities the print engine needs, keeps the text
// colour and the background mode that text is drawn with, and starts and ends the pages.
class CPrintDC
{
public:
    // The painter's first page is open. newPage starts the next sheet; orientation is 1
    // portrait, 2 landscape, 0 for a device that is not a printer; stop gives the print job up.
    CPrintDC(QPainter &painter, std::function<bool()> newPage, int orientation, std::stop_token stop = {});

    QPainter &Painter() { return m_painter; }
    int LogPixelsX() const;
    int LogPixelsY() const;
    int HorzRes() const;
    int VertRes() const;
    // The printable height in millimetres.
    int VertSizeMm() const;
    int Orientation() const { return m_orientation; }
    // The print job was given up: a printout stops at its next row, its pages are not printed.
    bool GivenUp() const { return m_stop.stop_requested(); }

    // Page breaks as the printouts make them: EndPage closes the page, the next StartPage opens
    // a new sheet. The first StartPage uses the page the painter opened.
    void StartPage();
    void EndPage();
    int Pages() const { return m_pages; }

    COLORREF TextColor() const { return m_state.textColor; }
    COLORREF SetTextColor(COLORREF colour);
    // Text is drawn on an opaque white background unless it is set transparent.
    bool TransparentBackground() const { return m_state.transparent; }
    void SetTransparentBackground(bool transparent) { m_state.transparent = transparent; }

    // Saves and restores the painter's pen, brush and font with the colour and background mode.
    void SaveState();
    void RestoreState();

private:
    struct State
    {
        COLORREF textColor = 0; // black
        bool transparent = false;
    };

    QPainter &m_painter;
    std::function<bool()> m_newPage;
    int m_orientation;
    std::stop_token m_stop;
    int m_pages = 0;
    bool m_pageEnded = false;
    State m_state;
    std::vector<State> m_saved;
};
