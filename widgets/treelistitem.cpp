/*
 * Keeps a row's colours and drop-down flags by column in sparse maps, where a missing entry means
 * the default, and derives its depth and parent from Qt's item links.
 */
#include "widgets/treelistitem.h"

CTreeListItem::CTreeListItem(const QStringList &texts) : QTreeWidgetItem(texts, QTreeWidgetItem::UserType)
{
}

int CTreeListItem::GetLevel() const
{
    // A top-level row and a row in no list both have a null parent; this check tells them apart.
    if (!treeWidget())
        return -1;
    int level = 0;
    for (const QTreeWidgetItem *up = parent(); up; up = up->parent())
        ++level;
    return level;
}

CTreeListItem *CTreeListItem::GetParentItem() const
{
    // The cast holds only while every parent row is a CTreeListItem.
    return static_cast<CTreeListItem *>(parent());
}

void CTreeListItem::SetBackColor(int column, COLORREF colour)
{
    // The marker is never stored: erasing the entry makes GetBackColor return it, and the empty
    // brush restores the default background.
    if (colour == kNoBackColor) {
        m_backColors.erase(column);
        setBackground(column, QBrush());
        return;
    }
    m_backColors[column] = colour;
    setBackground(column, ColorFromRef(colour));
}

COLORREF CTreeListItem::GetBackColor(int column) const
{
    const auto found = m_backColors.find(column);
    return found == m_backColors.end() ? kNoBackColor : found->second;
}

void CTreeListItem::SetImage(int image, int selectedImage)
{
    m_image = image;
    m_selectedImage = selectedImage;
}

bool CTreeListItem::HasDropDown(int column) const
{
    const auto found = m_dropDowns.find(column);
    return found != m_dropDowns.end() && found->second;
}
