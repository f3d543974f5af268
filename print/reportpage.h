#pragma once

#include "print/reportcontext.h"
#include "print/reportpainter.h"

#include <memory>
#include <string>
#include <vector>

class CPrintDC;
class CReportRegion;
struct ReportTableSpec;

// One page layout over one device for a whole print job. Operations take positions and sizes
// in inches from the top left corner of the printable area (y downward) and work in device
// units; texts are drawn as they stand (Latin-1), never read as a format. The page never
// starts a new sheet: its users count rows and break pages on the device themselves.
//
// On paper wider than the layouts (more than 8 inches printable in portrait, more than 10.9 in
// landscape) everything but bitmaps is shifted right so that the layout sits in the middle.
class CReportPage
{
public:
    static constexpr int kSavedContexts = 10;
    // Formatted texts longer than their buffers are cut, as the printouts always were.
    static constexpr std::size_t kTextLimit = 5119;
    static constexpr std::size_t kCellTextLimit = 999;

    // The page rectangle in device units.
    CReportPage(int left, int top, int right, int bottom, CPrintDC &dc);
    virtual ~CReportPage();
    CReportPage(const CReportPage &) = delete;
    CReportPage &operator=(const CReportPage &) = delete;

    // Saves the context on a stack of 10 (a push onto a full stack is refused) and restores
    // the top one (nothing when the stack is empty).
    void PushContext();
    void PopContext();

    // The axis is HORZRES or VERTRES. Values of 0 or less convert to 0.
    int InchesToDevice(double inches, int axis) const;
    double DeviceToInches(int units, int axis) const;
    // The width in inches the text takes in the page's face at the size and with the flags.
    double TextWidth(const std::string &text, int size, int flags) const;

    // Prints the text into the context's box from (x, y) to the right and bottom limits: x -1
    // continues where the last text ended, flags kFormatKeep keep the current flags, a size of
    // 0 or less the current size. Returns the bottom of the text as drawn, or y unchanged,
    // printing nothing, when x is beyond the right limit or y below the bottom limit.
    int PrintText(const std::string &text, int x, int flags, int size);
    // Prints at (x, y) and returns the y below the text in inches, with the line spacing.
    double PrintAt(double y, double x, int flags, int size, const std::string &text);
    // Prints relative to the region's origin, the box limited to the region; returns the y
    // below the text relative to the region's y origin. The context is kept.
    double PrintInRegion(CReportRegion *region, double y, double x, int flags, int size,
                         const std::string &text);
    // Sets the factor when it is above 0; returns the previous one.
    double SetLineSpacing(double factor);

    // Width in device units; pen style kPenKeep keeps the current one.
    void DrawLine(double y1, double x1, double y2, double x2, int width, int penStyle);
    void DrawLineDevice(int y1, int x1, int y2, int x2, int width, int penStyle);
    // Fill or pen style kFormatKeep keeps the current one.
    void DrawRectDevice(int top, int left, int bottom, int right, int width, int fill,
                        int penStyle);

    // Prints the table; a table whose right edge lies beyond the right limit prints nothing
    // and its bottom stays as it was.
    void PrintTable(ReportTableSpec *spec);
    // Prints into a cell of a printed table (nothing for a table that was not printed).
    void PrintCell(ReportTableSpec *spec, int row, int column, int size, int flags,
                   const std::string &text);

    // Null when the rectangle does not lie within the page.
    CReportRegion *CreateRegion(double top, double left, double bottom, double right, int fill);
    CReportRegion *CreateRegionDevice(int top, int left, int bottom, int right, int fill);

    // The bitmap file stretched into the box (not shifted by the offset); a file that cannot
    // be read prints nothing.
    void PrintBitmap(double top, double left, double bottom, double right, const std::string &path);

    // For the page's regions and tables.
    ReportContext &Context() { return m_context; }
    const CReportPainter &Painter() const { return *m_painter; }
    int HorizontalOffset() const { return m_context.offset; }

private:
    std::unique_ptr<CReportPainter> m_painter;
    ReportContext m_context;
    std::vector<ReportContext> m_saved;
    int m_logPixelsX;
    int m_logPixelsY;
    int m_lastX = 0;
    std::vector<std::unique_ptr<CReportRegion>> m_regions;
    double m_lineSpacing = 1.0;
};
