/*
 * Declares the cell that stores its own text, image, data and look, with marker values for what is
 * unset. Format, margin and font are resolved against the default cell by their getters, while the
 * two colours are handed out as stored, so a caller must replace CLR_DEFAULT itself, as Draw does.
 */
#pragma once

#include "grid/gridcellbase.h"

#include <memory>

// The ordinary cell: every attribute left unset is taken from the default cell of its kind.
class CGridCell : public CGridCellBase
{
public:
    static constexpr const char *ClassName = "CGridCell";

    CGridCell();
    ~CGridCell() override;

    const char *GetClassName() const override { return ClassName; }

    void SetText(const QString &text) override { m_text = text; }
    void SetImage(int image) override { m_image = image; }
    void SetData(LPARAM data) override { m_data = data; }
    void SetFormat(unsigned format) override { m_format = format; }
    void SetTextColor(COLORREF color) override { m_textColor = color; }
    void SetBackColor(COLORREF color) override { m_backColor = color; }
    void SetFont(const GridLogFont *font) override;
    void SetMargin(unsigned margin) override { m_margin = margin; }
    void SetGrid(CGridCtrl *grid) override { m_grid = grid; }
    // The cell keeps no coordinates; Draw and Edit are handed them with each call.
    void SetCoords(int row, int col) override {}

    QString GetText() const override { return m_text; }
    int GetImage() const override { return m_image; }
    LPARAM GetData() const override { return m_data; }
    unsigned GetFormat() const override;
    COLORREF GetTextColor() const override { return m_textColor; }
    COLORREF GetBackColor() const override { return m_backColor; }
    const GridLogFont *GetFont() const override;
    const QFont *GetFontObject() const override;
    CGridCtrl *GetGrid() const override { return m_grid; }
    QWidget *GetEditWnd() const override { return m_editWnd; }
    unsigned GetMargin() const override;
    bool IsDefaultFont() const override { return !m_font; }
    bool IsEditing() const override { return m_editing; }

    void Reset() override;

    bool Edit(int row, int col, GridRect rect, QPoint point, int id, int character) override;
    void EndEdit() override;
    void OnEndEdit() override;

protected:
    QString m_text;
    LPARAM m_data = 0;
    int m_image = -1;
    // All bits set means unset; 0 is a format of its own and stops the fallback.
    unsigned m_format = 0xFFFFFFFF;
    COLORREF m_textColor = CLR_DEFAULT;
    COLORREF m_backColor = CLR_DEFAULT;
    // Null means the default cell's font, which is what IsDefaultFont tests.
    std::unique_ptr<GridLogFont> m_font;
    unsigned m_margin = 0xFFFFFFFF;
    bool m_editing = false;
    CGridCtrl *m_grid = nullptr;
    // A plain pointer that the cell does not own; OnEndEdit clears it together with m_editing.
    QWidget *m_editWnd = nullptr;
};
