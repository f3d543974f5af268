#pragma once

#include "core/sessioncommandtable.h"
#include "tests/peers/zarndecoderpeer.h"
#include "ui/main/dlgmain.h"
#include "ui/timing/dlgtiming.h"
#include "widgets/colortabctrl.h"

#include <QAbstractButton>

#include <chrono>
#include <string>

// The program's main window made, shown on the Timing page and timing from a ZARN decoder peer
// on loopback, as an operator starts the day: the decoder says who it is, and START is pressed
// once the page lets it. The benchmarks pump the window's events each in their own way.
template<typename PumpFor>
void StartTimingInWindow(CDlgMain &window, ZarnDecoderPeer &decoder, const std::string &serial, PumpFor pumpFor)
{
    using namespace std::chrono_literals;
    window.OnInitDialog();
    window.resize(1280, 900);
    window.show();
    window.Tabs()->SelectTab(2);
    pumpFor(200ms);
    decoder.SendFrame(1, ZarnDecoderPeer::InfoPayload(serial, "0417", "12:00:00 Jun 01, 2024", "", false));
    CDlgTiming &page = *window.TimingPage();
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!page.Button(SessionCommand::Start)->isEnabled() && std::chrono::steady_clock::now() < end)
        pumpFor(20ms);
    page.Button(SessionCommand::Start)->click();
}
