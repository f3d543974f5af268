#pragma once

#include "widgets/colorref.h"

#include <QTreeWidgetItem>

#include <map>

// A row of the tree list: the texts of every column, child rows shown indented under it,
// per-column background colours, a check state and its images.
class CTreeListItem : public QTreeWidgetItem
{
public:
    explicit CTreeListItem(const QStringList &texts = {});

    // 0 for a top-level row, one more per parent; -1 while the row is in no list.
    int GetLevel() const;
    CTreeListItem *GetParentItem() const;
    // kNoBackColor clears the column's own colour.
    static constexpr COLORREF kNoBackColor = 0xFFFFFFFF;
    void SetBackColor(int column, COLORREF colour);
    COLORREF GetBackColor(int column) const;
    bool GetCheck() const { return checkState(0) == Qt::Checked; }
    void SetCheck(bool checked) { setCheckState(0, checked ? Qt::Checked : Qt::Unchecked); }
    void SetImage(int image, int selectedImage);
    int GetImage() const { return m_image; }
    bool HasDropDown(int column) const;

private:
    std::map<int, COLORREF> m_backColors;
    std::map<int, bool> m_dropDowns;
    int m_image = -1;
    int m_selectedImage = -1;
};
