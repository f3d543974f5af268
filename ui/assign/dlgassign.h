#pragma once

#include <QWidget>

// The Assign page (tab 1): the transponder assignment lists.
class CDlgAssign : public QWidget
{
public:
    static constexpr int kDialogId = 134;

    explicit CDlgAssign(QWidget *parent = nullptr);
    ~CDlgAssign() override;
};
