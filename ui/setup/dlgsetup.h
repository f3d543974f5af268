#pragma once

#include <QWidget>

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
};
