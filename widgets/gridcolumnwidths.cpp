#include "widgets/gridcolumnwidths.h"

#include "engine/settingsstore.h"
#include "grid/gridcellbase.h"
#include "grid/gridctrl.h"
#include "grid/griddefaultcell.h"
#include "platform/cformat.h"

#include <QFontMetrics>
#include <QScrollBar>

#include <algorithm>
#include <cstdint>

namespace {

// A width beyond any screen (a damaged store) is kept to one that still fits.
constexpr std::uint32_t kMaxWidth = 10000;
// The width of a column the operator has closed (a stored 0 comes back as 1).
constexpr int kClosedWidth = 1;

} // namespace

void SaveGridColumnWidths(const CGridCtrl &grid, const char *keyPath)
{
    std::vector<int> widths;
    for (int col = 0; col < grid.GetColumnCount(); ++col)
        widths.push_back(grid.GetColumnWidth(col));
    SaveGridColumnWidths(widths, keyPath);
}

void SaveGridColumnWidths(const std::vector<int> &widths, const char *keyPath)
{
    WriteSettingDword(kSettingsRoot, keyPath, "NCols", static_cast<std::uint32_t>(widths.size()));
    for (std::size_t col = 0; col < widths.size(); ++col) {
        if (widths[col] >= 0)
            WriteSettingDword(kSettingsRoot, keyPath, FormatC("Col%i", static_cast<int>(col)),
                              static_cast<std::uint32_t>(widths[col]));
    }
}

int LoadGridColumnWidths(CGridCtrl &grid, const char *keyPath, StoredWidthRule rule)
{
    const std::uint32_t stored = ReadSettingDword(kSettingsRoot, keyPath, "NCols", 0);
    // A count no grid can have (a damaged store) counts as nothing stored: the grid then sizes
    // its columns to their contents.
    const int count = stored > 0x7fffffffu ? 0 : static_cast<int>(stored);
    // Widths for columns the grid does not have are not even read: a damaged count must not
    // make the start-up walk billions of keys.
    const int known = std::min({count, grid.GetColumnCount(), rule.keptColumns});
    const auto narrowest = static_cast<std::uint32_t>(std::max(rule.narrowest, 0));
    for (int col = 0; col < known; ++col) {
        const std::uint32_t width = ReadSettingDword(kSettingsRoot, keyPath, FormatC("Col%i", col), 0);
        grid.SetColumnWidth(col, static_cast<int>(std::clamp<std::uint32_t>(width, narrowest, kMaxWidth)));
    }
    return count;
}

namespace {

// The weight of a lap leader's row.
constexpr int kBoldWeight = 700;

// What a text needs of a column of the grid, as the cells draw it: the heading's font on the
// heading row, elsewhere the body's, measured at the weight given (bold by default, as a lap
// leader's row is drawn; 0 for the body's own); with the room the cells keep around their text,
// and a pixel to spare.
class ColumnTextWidths
{
public:
    explicit ColumnTextWidths(const CGridCtrl &grid, int bodyWeight = kBoldWeight)
        : m_fixedColumns(grid.GetFixedColumnCount()),
          m_heading(*grid.GetDefaultCell(true, false)->GetFontObject()),
          m_body(BodyFont(grid, bodyWeight)),
          m_margin(static_cast<int>(std::max(grid.GetDefaultCell(true, false)->GetMargin(),
                                             grid.GetDefaultCell(false, false)->GetMargin())))
    {
    }

    int Heading(const QString &text) const
    {
        return ColumnWidthForText(m_heading.horizontalAdvance(text), m_margin, true) + kSpare;
    }
    // A cell of the fixed columns has a heading's edge.
    int Body(const QString &text, int col) const
    {
        return text.isEmpty() ? 0
                              : ColumnWidthForText(m_body.horizontalAdvance(text), m_margin, col < m_fixedColumns) +
                                    kSpare;
    }

private:
    static QFont BodyFont(const CGridCtrl &grid, int weight)
    {
        QFont font = *grid.GetDefaultCell(false, false)->GetFontObject();
        if (weight > 0)
            font.setWeight(QFont::Weight(weight));
        return font;
    }

    static constexpr int kSpare = 1;
    int m_fixedColumns;
    QFontMetrics m_heading;
    QFontMetrics m_body;
    int m_margin;
};

void Widen(CGridCtrl &grid, int col, int need)
{
    if (grid.GetColumnWidth(col) < need)
        grid.SetColumnWidth(col, need);
}

} // namespace

void FitColumnsToSamples(CGridCtrl &grid, const std::vector<std::string> &samples)
{
    const ColumnTextWidths widths(grid);
    for (int col = 0; col < grid.GetColumnCount(); ++col) {
        int need = grid.GetFixedRowCount() > 0 ? widths.Heading(grid.GetItemText(0, col)) : 0;
        if (static_cast<std::size_t>(col) < samples.size())
            need = std::max(need, widths.Body(QString::fromLatin1(samples[static_cast<std::size_t>(col)]), col));
        Widen(grid, col, need);
    }
}

void WidenShownColumns(CGridCtrl &grid, int lastRow)
{
    const ColumnTextWidths widths(grid);
    const int rows = std::min(lastRow + 1, grid.GetRowCount());
    for (int col = 0; col < grid.GetColumnCount(); ++col) {
        if (grid.GetColumnWidth(col) <= kClosedWidth)
            continue;
        int need = 0;
        for (int row = 0; row < rows; ++row) {
            const QString text = grid.GetItemText(row, col);
            need = std::max(need, row < grid.GetFixedRowCount() ? widths.Heading(text) : widths.Body(text, col));
        }
        Widen(grid, col, need);
    }
}

bool WidenColumnToTexts(CGridCtrl &grid, int col, const std::vector<std::string> &texts, int weight)
{
    if (grid.GetColumnWidth(col) <= kClosedWidth)
        return false;
    const ColumnTextWidths widths(grid, weight);
    int need = 0;
    for (const std::string &text : texts)
        need = std::max(need, widths.Body(QString::fromLatin1(text), col));
    if (grid.GetColumnWidth(col) >= need)
        return false;
    grid.SetColumnWidth(col, need);
    return true;
}

bool ShareColumnsToTexts(CGridCtrl &grid)
{
    const ColumnTextWidths widths(grid, 0);
    const int columns = grid.GetColumnCount();
    std::vector<int> need(static_cast<std::size_t>(columns), 0);
    int missing = 0;
    for (int col = 0; col < columns; ++col) {
        if (grid.GetColumnWidth(col) <= kClosedWidth)
            continue;
        int &wanted = need[static_cast<std::size_t>(col)];
        for (int row = 0; row < grid.GetRowCount(); ++row) {
            const QString text = grid.GetItemText(row, col);
            wanted = std::max(wanted, row < grid.GetFixedRowCount() ? widths.Heading(text) : widths.Body(text, col));
        }
        missing += std::max(wanted - grid.GetColumnWidth(col), 0);
    }
    if (missing == 0)
        return false;
    for (int col = 0; col < columns && missing > 0; ++col) {
        const int width = grid.GetColumnWidth(col);
        const int spare = width > kClosedWidth ? width - need[static_cast<std::size_t>(col)] : 0;
        if (spare <= 0)
            continue;
        const int taken = std::min(spare, missing);
        grid.SetColumnWidth(col, width - taken);
        missing -= taken;
    }
    for (int col = 0; col < columns; ++col)
        Widen(grid, col, need[static_cast<std::size_t>(col)]);
    return true;
}

int WidthForAllColumns(const CGridCtrl &grid)
{
    int width = 2 * grid.frameWidth() + grid.verticalScrollBar()->sizeHint().width();
    for (int col = 0; col < grid.GetColumnCount(); ++col)
        width += std::max(grid.GetColumnWidth(col), 0);
    return width;
}

void OperatorColumnWidths::Take(const CGridCtrl &grid)
{
    m_operator.clear();
    for (int col = 0; col < grid.GetColumnCount(); ++col)
        m_operator.push_back(grid.GetColumnWidth(col));
    m_given.assign(m_operator.size(), -1);
}

std::vector<int> OperatorColumnWidths::Widths(const CGridCtrl &grid) const
{
    std::vector<int> widths;
    for (int col = 0; col < grid.GetColumnCount(); ++col) {
        const auto at = static_cast<std::size_t>(col);
        const int width = grid.GetColumnWidth(col);
        const bool given = at < m_given.size() && m_given[at] >= 0 && m_given[at] == width;
        widths.push_back(given ? m_operator[at] : width);
    }
    return widths;
}

void OperatorColumnWidths::Give(CGridCtrl &grid, const std::function<void()> &change)
{
    m_operator = Widths(grid);
    change();
    m_given.assign(m_operator.size(), -1);
    for (std::size_t col = 0; col < m_operator.size(); ++col) {
        const int width = grid.GetColumnWidth(static_cast<int>(col));
        if (width != m_operator[col])
            m_given[col] = width;
    }
}

void OperatorColumnWidths::GiveBack(CGridCtrl &grid)
{
    const std::vector<int> widths = Widths(grid);
    for (std::size_t col = 0; col < widths.size(); ++col)
        grid.SetColumnWidth(static_cast<int>(col), widths[col]);
    Take(grid);
}
