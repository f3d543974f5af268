#pragma once

#include "backoffice/assignoutputs.h"

class CSignWriter;
class PageHost;

// The outputs a take-over of the assignment list refreshes, as the Assign page reaches them:
// the Timing page's transponder check and RMonitor header through the page host, the viewer
// clients through the host's viewer server, and the session's scoreboard.
class PageAssignOutputs : public CAssignOutputs
{
public:
    PageAssignOutputs(PageHost &host, CSignWriter &sign) : m_host(host), m_sign(sign) {}

    void ShowTransponderCheck(bool reset) override;
    void ResendRMonitorHeader() override;
    void SendRunningOrder() override;
    void SendRaceState() override;
    void ClearBoard() override;
    void RefreshBoard() override;

private:
    PageHost &m_host;
    CSignWriter &m_sign;
};
