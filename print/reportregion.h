#pragma once

#include <string>

class CReportPage;

// A framed rectangle of a report page with an origin of its own, where text printed relative
// to the region starts (below its heading once it has one). Device units.
class CReportRegion
{
public:
    virtual ~CReportRegion() = default;

    // Takes the rectangle, refusing one that does not lie within the page; cuts it to the
    // context's limits and fills it with the fill style.
    bool Attach(CReportPage *page, int top, int left, int right, int bottom, int fill);
    // A one-line heading across the region's top; the origin moves below it.
    void PrintText(const std::string &text, int size, int flags, int fill);
    // Rules the region's outline with a 1-unit pen.
    void DrawFrame();

    int YOrigin() const { return m_yOrigin; }
    int XOrigin() const { return m_xOrigin; }
    int Top() const { return m_top; }
    int Left() const { return m_left; }
    int Right() const { return m_right; }
    int Bottom() const { return m_bottom; }
    int Fill() const { return m_fill; }

private:
    int m_yOrigin = 0;
    int m_xOrigin = 0;
    int m_top = 0;
    int m_left = 0;
    int m_right = 0;
    int m_bottom = 0;
    int m_fill = 0;
    CReportPage *m_page = nullptr;
};
