#pragma once

class QFont;
class QRect;
struct ReportContext;

// The drawing primitives of a report page: text in the context's box with its font and format,
// lines, rectangles and fills, each shifted right by the context's horizontal offset. The
// device's state (font, pen, brush, colours) is saved before and restored after every call.
class CReportPainter
{
public:
    virtual ~CReportPainter() = default;

    // Measures the context's text in its box as it would be drawn (the box not limited by the
    // page width) and records the measured rectangle in the context.
    void MeasureText(ReportContext &context) const;
    // Draws the context's text into its box; an empty text draws nothing and changes nothing.
    void DrawText(ReportContext &context) const;
    // From (x, y) to (right, bottom) with the pen width in device units and the context's pen.
    void DrawLine(ReportContext &context, int width) const;
    // The box outlined with the pen width and the context's pen, filled with its fill style.
    void DrawRect(ReportContext &context, int width) const;
    // The box filled with the context's fill style (nothing for fill 0).
    void FillRect(ReportContext &context) const;
};

// The face a printed text is set in: faces the printouts name are mapped to the installed
// faces with the same metrics.
QFont ReportFont(const ReportContext &context);
