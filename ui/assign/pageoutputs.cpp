/*
 * Forwards each call straight to the page host, its viewer server or the sign writer and keeps no
 * state between calls. Both objects are held by reference and must outlive this one.
 */
#include "ui/assign/pageoutputs.h"

#include "core/pagehost.h"
#include "links/signwriter.h"
#include "outputs/sessionoutputs.h"

void PageAssignOutputs::ShowTransponderCheck(bool reset)
{
    m_host.ShowTransponderCheck(reset);
}

void PageAssignOutputs::ResendRMonitorHeader()
{
    m_host.ResendRMonitorHeader();
}

void PageAssignOutputs::SendRunningOrder()
{
    m_host.Outputs().Viewers().SendRunningOrder(true, 0);
}

void PageAssignOutputs::SendRaceState()
{
    m_host.Outputs().Viewers().SendRaceState(true, 0);
}

void PageAssignOutputs::ClearBoard()
{
    m_sign.ClearBoard();
}

void PageAssignOutputs::RefreshBoard()
{
    m_sign.RefreshBoard();
}
