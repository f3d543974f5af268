#pragma once

// What taking an assignment list over asks of the windows that own the live outputs: the
// Timing page (transponder check, RMonitor) and the main window (viewer clients, scoreboard).
// Each is called on the user-interface thread with the race-data mutex released. The defaults
// do nothing, for a program part without those windows.
class CAssignOutputs
{
public:
    virtual ~CAssignOutputs() = default;

    // CDlgTiming::ShowTransponderCheck(TRUE): the transponder check window starts again.
    virtual void ShowTransponderCheck(bool reset) {}
    // CDlgTiming::ResendRMonitorHeader.
    virtual void ResendRMonitorHeader() {}
    // CDlgMain::SendRunningOrder(1, 0) and CDlgMain::SendRaceState(1, 0).
    virtual void SendRunningOrder() {}
    virtual void SendRaceState() {}
    // CSignWriter::ClearBoard, then CSignWriter::RefreshBoard.
    virtual void ClearBoard() {}
    virtual void RefreshBoard() {}
};
