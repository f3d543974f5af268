#pragma once

#include <QWidget>

class QCheckBox;

// The Setup page (tab 0): the decoder, the device ports, the outputs and the options. It is the
// page shown at start.
class CDlgSetup : public QWidget
{
public:
    static constexpr int kDialogId = 129;

    explicit CDlgSetup(QWidget *parent = nullptr);
    ~CDlgSetup() override;

    // The decoder units' status, after new crossings and after the link was lost.
    void RefreshDeviceStatus();
    // The decoder's status texts, after each status report of the link.
    void ShowDecoderStatus();
    // The FTP feed's controls, after a session has started or stopped.
    void UpdateFtpControls();
    // The scoreboard's port was lost: its output shows off, while "SignOn" stays so that the
    // next start tries the scoreboard again.
    void OnSignPortLost();
    bool ScoreboardOutputShown() const;

private:
    QCheckBox *m_chkScoreboard;
};
