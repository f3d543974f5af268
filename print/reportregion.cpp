/*
 * Fills a rectangle of a page, prints a heading at its top and keeps the point below it where
 * further text starts. Attach has to succeed first: until then the page pointer is null and
 * PrintText and DrawFrame do nothing. Attach and PrintText change the page's shared context only
 * between PushContext and PopContext, so the caller's settings survive.
 */
#include "print/reportregion.h"

#include "print/printdc.h"
#include "print/reportflags.h"
#include "print/reportpage.h"

#include <algorithm>

bool CReportRegion::Attach(CReportPage *page, int top, int left, int right, int bottom, int fill)
{
    if (!page)
        return false;
    ReportContext &context = page->Context();
    if (top < 0 || left < 0 || right > context.pageWidth || bottom > context.pageHeight)
        return false;
    m_page = page;
    m_top = top;
    m_left = left;
    // A limit of the context cuts where the page edge refuses: on a page 5000 wide with
    // context.right 4800, a right of 4900 passes the check and becomes 4800.
    m_bottom = std::min(bottom, context.bottom);
    m_right = std::min(right, context.right);
    m_fill = fill;
    m_yOrigin = m_top + 1;
    m_xOrigin = m_left + 1;

    page->PushContext();
    context.x = m_left;
    context.y = m_top;
    context.right = m_right;
    context.bottom = m_bottom;
    context.fill = m_fill;
    page->Painter().FillRect(context);
    page->PopContext();
    return true;
}

void CReportRegion::PrintText(const std::string &text, int size, int flags, int fill)
{
    if (!m_page)
        return;
    ReportContext &context = m_page->Context();
    m_page->PushContext();
    context.x = m_left;
    context.y = m_top;
    context.right = m_right;
    context.pointSize = size;
    context.text = text;
    int bottom;
    if (flags & TF_BOX) {
        context.bottom = m_bottom;
        m_page->Painter().MeasureText(context);
        // An empty text counts as no height, so its heading ends 10 units below the top.
        bottom = (text.empty() ? m_top : context.lastBottom) + 10;
    } else {
        // Twice the text size: 12 points give 1/3 inch.
        bottom = m_top + m_page->InchesToDevice(2.0 * size / 72.0, VERTRES);
    }
    context.bottom = bottom;
    context.flags = flags | TF_SINGLELINE | TF_VCENTER;
    context.fill = fill;
    // The heading's own fill, else the region's, lies under the text.
    const int under = fill > 0 ? fill : m_fill;
    CPrintDC &dc = *context.dc;
    dc.SaveState();
    if (under > 0)
        dc.SetTransparentBackground(true);
    // Styles above 2 take white text; a heading of fill 0 on a region of fill 3 counts as 3.
    if (under > 2)
        dc.SetTextColor(MakeColorRef(255, 255, 255));
    m_page->Painter().DrawText(context);
    dc.RestoreState();
    m_page->PopContext();
    m_yOrigin = bottom + 1;
}

void CReportRegion::DrawFrame()
{
    if (m_page)
        m_page->DrawRectDevice(m_top, m_left, m_bottom, m_right, 1, 0, 0);
}
