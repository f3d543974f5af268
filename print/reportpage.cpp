/*
 * Turns layouts given in inches into device units and hands them to the painter, the tables and
 * the regions through one shared ReportContext. Printing into regions and cells and drawing
 * rectangles or bitmaps saves the context and restores it afterwards, so their box leaves no
 * trace. PrintText and PrintAt change it for good: the flags and size they set are what a later
 * call gets when it asks to keep the current ones. The page owns the regions it creates, while a
 * printed table is kept in its spec.
 */
#include "print/reportpage.h"

#include "print/printbitmapfile.h"
#include "print/printdc.h"
#include "print/reportflags.h"
#include "print/reportpainter.h"
#include "print/reportregion.h"
#include "print/reporttable.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr const char *kDefaultFace = "Times New Roman";

// Layouts are 8 inches wide in portrait and 10.5 in landscape; wider paper centres them.
constexpr double kPortraitLayout = 8.0;
constexpr double kLandscapeLayout = 10.5;
// Compared with whole inches, so the shift begins at 11 inches in landscape and at 9 in portrait.
constexpr double kLandscapeWide = 10.9;

} // namespace

CReportPage::CReportPage(int left, int top, int right, int bottom, CPrintDC &dc)
    : m_painter(std::make_unique<CReportPainter>()),
      m_logPixelsX(dc.LogPixelsX()),
      m_logPixelsY(dc.LogPixelsY())
{
    m_context.dc = &dc;
    m_context.x = left;
    m_context.y = top;
    // Regions and boxes narrow right for a while; pageWidth keeps the full width, which the
    // painter needs to limit text on shifted pages.
    m_context.right = m_context.pageWidth = right;
    m_context.bottom = m_context.pageHeight = bottom;
    m_context.face = kDefaultFace;
    m_context.pointSize = 10;
    m_context.flags = TF_NOCLIP | TF_LEFT;
    m_context.lastHeight = 10;

    // The paper's width in whole inches decides: ordinary paper, whose printable width is a
    // fraction of an inch over the layout's, is not shifted.
    const int wholeInches = m_logPixelsX > 0 ? dc.HorzRes() / m_logPixelsX : 0;
    if (dc.Orientation() == 2) {
        if (wholeInches > kLandscapeWide)
            m_context.offset = (right - InchesToDevice(kLandscapeLayout, HORZRES)) / 2;
    } else if (wholeInches > kPortraitLayout) {
        // At 300 units per inch and a right edge of 3300 this gives (3300 - 2400) / 2 = 450 units.
        m_context.offset = (right - InchesToDevice(kPortraitLayout, HORZRES)) / 2;
    }
}

// Defined here because deleting the regions needs CReportRegion as a complete type, which the
// header only declares.
CReportPage::~CReportPage() = default;

void CReportPage::PushContext()
{
    // Pushes and pops must pair up within this depth, since a pop takes whatever context is on
    // top.
    if (m_saved.size() < kSavedContexts)
        m_saved.push_back(m_context);
}

void CReportPage::PopContext()
{
    if (m_saved.empty())
        return;
    m_context = m_saved.back();
    m_saved.pop_back();
}

int CReportPage::InchesToDevice(double inches, int axis) const
{
    if (inches <= 0.0)
        return 0;
    return static_cast<int>(inches * (axis == HORZRES ? m_logPixelsX : m_logPixelsY));
}

double CReportPage::DeviceToInches(int units, int axis) const
{
    const int perInch = axis == HORZRES ? m_logPixelsX : m_logPixelsY;
    if (units <= 0 || perInch <= 0)
        return 0.0;
    return static_cast<double>(units) / perInch;
}

double CReportPage::TextWidth(const std::string &text, int size, int flags) const
{
    if (!m_context.dc)
        return 0.0;
    // A copy, so the page's own size and flags stay as they are. The font comes from ReportFont,
    // as in drawing, so it is measured in the face it is printed in.
    ReportContext measured = m_context;
    measured.pointSize = size;
    measured.flags = flags;
    const QFontMetrics metrics(ReportFont(measured), m_context.dc->Painter().device());
    return DeviceToInches(metrics.horizontalAdvance(QString::fromLatin1(text.c_str())), HORZRES);
}

int CReportPage::PrintText(const std::string &text, int x, int flags, int size)
{
    m_context.x = x == -1 ? m_lastX : x;
    if (flags != kFormatKeep)
        m_context.flags = flags;
    if (size > 0)
        m_context.pointSize = size;
    m_context.text = text;
    // Flags, size and text are already stored by now, so they hold for later calls even when
    // nothing is drawn here.
    if (m_context.x > m_context.right || m_context.y > m_context.bottom || text.empty())
        return m_context.y;
    m_painter->DrawText(m_context);
    m_lastX = m_context.lastRight;
    return m_context.lastBottom;
}

double CReportPage::PrintAt(double y, double x, int flags, int size, const std::string &text)
{
    m_context.y = InchesToDevice(y, VERTRES);
    int bottom = PrintText(text.substr(0, kTextLimit), InchesToDevice(x, HORZRES), flags, size);
    // A 36 point text at 300 units per inch and a factor of 1.5 adds 150 * 0.5 = 75 units. Factors
    // below 1.0 do not pull the next line up.
    if (m_lineSpacing > 1.0)
        bottom += static_cast<int>(InchesToDevice(m_context.pointSize / 72.0, VERTRES)
                                   * (m_lineSpacing - 1.0));
    return DeviceToInches(bottom, VERTRES);
}

double CReportPage::PrintInRegion(CReportRegion *region, double y, double x, int flags, int size,
                                  const std::string &text)
{
    if (!region)
        return 0.0;
    PushContext();
    m_context.right = region->Right();
    m_context.bottom = region->Bottom();
    m_context.y = region->YOrigin() + InchesToDevice(y, VERTRES);
    CPrintDC &dc = *m_context.dc;
    dc.SaveState();
    // Without this the painter could lay its white text background over the region's shade.
    if (region->Fill() > 0)
        dc.SetTransparentBackground(true);
    // Of the fill styles, dark gray (4) and black (8) lie above 2 and get white letters.
    if (region->Fill() > 2)
        dc.SetTextColor(MakeColorRef(255, 255, 255));
    int bottom = PrintText(text.substr(0, kTextLimit), region->XOrigin() + InchesToDevice(x, HORZRES),
                           flags, size);
    dc.RestoreState();
    if (m_lineSpacing > 1.0)
        bottom += static_cast<int>(InchesToDevice(m_context.pointSize / 72.0, VERTRES)
                                   * (m_lineSpacing - 1.0));
    // Only now, because the spacing above reads the point size this text was printed in.
    PopContext();
    return DeviceToInches(bottom - region->YOrigin(), VERTRES);
}

double CReportPage::SetLineSpacing(double factor)
{
    const double previous = m_lineSpacing;
    if (factor > 0.0)
        m_lineSpacing = factor;
    return previous;
}

void CReportPage::DrawLine(double y1, double x1, double y2, double x2, int width, int penStyle)
{
    DrawLineDevice(InchesToDevice(y1, VERTRES), InchesToDevice(x1, HORZRES),
                   InchesToDevice(y2, VERTRES), InchesToDevice(x2, HORZRES), width, penStyle);
}

void CReportPage::DrawLineDevice(int y1, int x1, int y2, int x2, int width, int penStyle)
{
    // Set before the push, so the style outlasts this line and kPenKeep finds it next time.
    // DrawRectDevice sets its styles after the push, for one rectangle only.
    if (penStyle != kPenKeep)
        m_context.pen = penStyle;
    PushContext();
    m_context.x = x1;
    m_context.y = y1;
    m_context.right = x2;
    m_context.bottom = y2;
    m_painter->DrawLine(m_context, width);
    PopContext();
}

void CReportPage::DrawRectDevice(int top, int left, int bottom, int right, int width, int fill,
                                 int penStyle)
{
    PushContext();
    m_context.x = left;
    m_context.y = top;
    m_context.right = right;
    m_context.bottom = bottom;
    if (fill != kFormatKeep)
        m_context.fill = fill;
    if (penStyle != kPenKeep)
        m_context.pen = penStyle;
    m_painter->DrawRect(m_context, width);
    PopContext();
}

void CReportPage::PrintTable(ReportTableSpec *spec)
{
    if (!spec)
        return;
    if (spec->m_bNoHeading)
        spec->m_headingRows = 0;
    const int right = spec->m_bInches ? InchesToDevice(spec->m_right, HORZRES)
                                      : static_cast<int>(spec->m_right);
    // A refused table keeps its m_bottom, from which CTablePrintout::Start learns that it has to
    // narrow.
    if (m_context.right < right)
        return;
    // Stays in the spec after this call, because PrintCell needs it to find the cells.
    spec->m_table = std::make_unique<CReportTable>(*spec, *this);
    PushContext();
    const int bottom = spec->m_table->PrintAll();
    spec->m_bottom = spec->m_bInches ? DeviceToInches(bottom, VERTRES) : bottom;
    PopContext();
}

void CReportPage::PrintCell(ReportTableSpec *spec, int row, int column, int size, int flags,
                            const std::string &text)
{
    if (!spec || !spec->m_table)
        return;
    PushContext();
    spec->m_table->PrintCellText(text, row, column, size, flags);
    PopContext();
}

CReportRegion *CReportPage::CreateRegion(double top, double left, double bottom, double right,
                                         int fill)
{
    return CreateRegionDevice(InchesToDevice(top, VERTRES), InchesToDevice(left, HORZRES),
                              InchesToDevice(bottom, VERTRES), InchesToDevice(right, HORZRES), fill);
}

CReportRegion *CReportPage::CreateRegionDevice(int top, int left, int bottom, int right, int fill)
{
    auto region = std::make_unique<CReportRegion>();
    // Attach takes right before bottom, unlike the functions here.
    if (!region->Attach(this, top, left, right, bottom, fill))
        return nullptr;
    m_regions.push_back(std::move(region));
    // The page goes on owning the region. Later additions move only the owning pointers, so this
    // address stays valid.
    return m_regions.back().get();
}

void CReportPage::PrintBitmap(double top, double left, double bottom, double right,
                              const std::string &path)
{
    PushContext();
    m_context.y = InchesToDevice(top, VERTRES);
    m_context.x = InchesToDevice(left, HORZRES);
    m_context.bottom = InchesToDevice(bottom, VERTRES);
    m_context.right = InchesToDevice(right, HORZRES);
    // The path travels in the text field; the pop brings the old text back.
    m_context.text = path;
    PrintBitmapFile(m_context);
    PopContext();
}
