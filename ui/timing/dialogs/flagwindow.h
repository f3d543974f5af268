#pragma once

#include <QDialog>

class QPushButton;

// A floating window that tells the operator a flag is due: a picture and an OK button. The
// Timing page creates it hidden, with no parent, and shows it when the leader reaches the
// point it stands for. OK, Escape and the close box hide it; the window stays for the next
// time. It keeps its place under a key path of its own ("Top", "Left", "Bottom", "Right"),
// read when it is made and written when it is destroyed; without a stored place it starts in
// the middle of the screen.
class CFlagWindow : public QDialog
{
public:
    static constexpr int kOkButtonId = 1;

    ~CFlagWindow() override;

    // Gives the OK button the keyboard focus, so that Enter or the space bar hides the window.
    void Activate();

    QPushButton *m_btnOK;

protected:
    CFlagWindow(int dialogId, const QString &caption, int bitmapId, const char *placeKey);

private:
    void OnInitDialog();

    const char *m_placeKey;
};
