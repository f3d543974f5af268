#pragma once

#include "engine/options.h"
#include "engine/settingsstore.h"
#include "links/lapreceiverport.h"
#include "links/viewermessages.h"
#include "tests/peers/rmonitorclient.h"
#include "tests/peers/viewerclient.h"
#include "tests/support/freeport.h"
#include "tests/support/patience.h"
#include "tests/support/ptypair.h"
#include "ui/main/dlgmain.h"
#include "ui/timing/dlgtiming.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <string>
#include <thread>

// The far ends of the live outputs: a viewer and an RMonitor client on loopback and the lap
// receiver on a pseudo-terminal, with the settings that make the main window serve them.
class LivePeers
{
public:
    explicit LivePeers(int lapReceiverCom) : m_lapReceiverCom(lapReceiverCom) {}
    ~LivePeers()
    {
        g_ViewerServerOn = 0;
        g_RMonitorTcpOn = 0;
        g_LapReceiverOn = 0;
    }

    // Before the main window starts: both servers on, the RMonitor one on a free port, and the
    // lap receiver's port on the pseudo-terminal.
    void WriteSettings()
    {
        WriteSettingString(kSettingsRoot, "SerialPorts", "COM" + std::to_string(m_lapReceiverCom),
                           receiver.SlavePath());
        m_rmonitorPort = FreeTcpPort();
        WriteSettingDword(kSettingsRoot, "Network", "EnableServer", 1);
        WriteSettingDword(kSettingsRoot, "Network", "Port", 0);
        WriteSettingDword(kSettingsRoot, "RMonitor", "EnableServer", 1);
        WriteSettingDword(kSettingsRoot, "RMonitor", "Port", static_cast<std::uint32_t>(m_rmonitorPort));
    }

    // With the window up: every output on, the lap receiver open, and both clients connected
    // with their greetings read, the viewer's join answered.
    void Connect(CDlgMain &window)
    {
        using namespace std::chrono_literals;
        g_ViewerServerOn = 1;
        g_RMonitorTcpOn = 1;
        g_LapReceiverOn = 1;
        ASSERT_EQ(window.OwnSession().LapReceiver().Open(m_lapReceiverCom), 0);
        ASSERT_TRUE(viewer.Connect(window.Viewers().GetPort()));
        ASSERT_TRUE(viewer.Send({kViewerJoin, {ViewerElement::Text("tower")}}));
        ASSERT_TRUE(rmonitor.Connect(m_rmonitorPort));
        const auto end = std::chrono::steady_clock::now() + kPatience;
        bool joined = false;
        while ((!joined || window.TimingPage()->RMonitorFeed().ClientCount() == 0) &&
               std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(1ms);
            for (const ViewerMessage &message : viewer.ReadAvailable())
                joined = joined || message.id == kViewerRaceState;
        }
        ASSERT_TRUE(joined);
        ASSERT_EQ(window.TimingPage()->RMonitorFeed().ClientCount(), 1);
        rmonitor.ReadFor(200ms);
    }

    PtyPair receiver;
    ViewerClient viewer;
    RMonitorClient rmonitor;

private:
    int m_lapReceiverCom;
    int m_rmonitorPort = 0;
};
