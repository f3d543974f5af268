/*
 * Answers device questions from the painter's paint device, and keeps the page count and the text
 * state that the painter itself does not hold. Page changes are delayed: EndPage sets a mark, and
 * the next StartPage asks for the sheet, so no blank sheet follows the last page.
 */
#include "print/printdc.h"

#include <QPaintDevice>
#include <QPainter>

#include <utility>

CPrintDC::CPrintDC(QPainter &painter, std::function<bool()> newPage, int orientation, std::stop_token stop)
    : m_painter(painter), m_newPage(std::move(newPage)), m_orientation(orientation), m_stop(std::move(stop))
{
}

int CPrintDC::LogPixelsX() const { return m_painter.device()->logicalDpiX(); }
int CPrintDC::LogPixelsY() const { return m_painter.device()->logicalDpiY(); }
int CPrintDC::HorzRes() const { return m_painter.device()->width(); }
int CPrintDC::VertRes() const { return m_painter.device()->height(); }
int CPrintDC::VertSizeMm() const { return m_painter.device()->heightMM(); }

void CPrintDC::StartPage()
{
    // A failed page start is not checked: the printout runs to its end as on any printer.
    if (m_pageEnded && m_newPage)
        m_newPage();
    m_pageEnded = false;
    ++m_pages;
}

void CPrintDC::EndPage() { m_pageEnded = true; }

COLORREF CPrintDC::SetTextColor(COLORREF colour)
{
    return std::exchange(m_state.textColor, colour);
}

void CPrintDC::SaveState()
{
    m_painter.save();
    m_saved.push_back(m_state);
}

void CPrintDC::RestoreState()
{
    // A restore without a matching save does nothing, which keeps m_saved and the painter's own
    // stack in step.
    if (m_saved.empty())
        return;
    m_state = m_saved.back();
    m_saved.pop_back();
    m_painter.restore();
}
