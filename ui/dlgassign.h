#pragma once

#include <QWidget>

#include <atomic>

// The race duration in minutes of the assignment list in hand (0 = no time limit); a session
// takes it when it starts green.
extern std::atomic<float> g_SessionDuration;

// The Assign page (tab 1): the transponder assignment lists.
class CDlgAssign : public QWidget
{
public:
    static constexpr int kDialogId = 134;

    explicit CDlgAssign(QWidget *parent = nullptr);
    ~CDlgAssign() override;
};
