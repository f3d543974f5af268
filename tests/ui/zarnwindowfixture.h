#pragma once

#include "tests/peers/zarndecoderpeer.h"
#include "tests/support/patience.h"
#include "tests/ui/timingfixture.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

// The program's main window (offscreen, shown) with a ZARN decoder on loopback TCP, which the
// window connects to as it starts: the crossings come over the wire and the keys and clicks go
// to the window, as at the desk.
class ZarnWindowFixture : public TimingPageFixture
{
protected:
    ZarnWindowFixture()
    {
        WriteSettingDword(kSettingsRoot, "Miscl", "DemoMode", 0);
        WriteSettingDword(kSettingsRoot, "Miscl", "DecoderType", 1);
        WriteSettingDword(kSettingsRoot, "Miscl", "ZARNCommType", 1);
        WriteSettingString(kSettingsRoot, "ZARN", "IPAddress", "127.0.0.1");
        WriteSettingDword(kSettingsRoot, "ZARN", "IPPort", static_cast<std::uint32_t>(m_decoder.Channel().TcpPort()));
        // A decoder answers the status requests: one that never does is given up after a few
        // seconds, which a slow machine can take between two keys.
        m_decoder.AnswerStatusWith(ZarnDecoderPeer::StatusPayload(0x24A, 1, false, "00", "", ""));
    }
    ~ZarnWindowFixture() override { Race().SetFlagState(FlagState::Stopped); }

    // The window as it starts, every crossing counted however soon it follows the last.
    void OpenWindow()
    {
        m_connectionsBefore = m_decoder.Channel().Connections();
        Open();
        window->resize(1280, 900);
        window->show();
        Race().m_minLapSeconds = 0;
    }

    // The decoder tells who it is, on the connection of the window's link: the window then
    // enables the buttons of a new session.
    void AnnounceDecoder()
    {
        ASSERT_TRUE(m_decoder.Channel().WaitForConnectionAfter(m_connectionsBefore));
        m_decoder.SendFrame(1, ZarnDecoderPeer::InfoPayload("ZARN-TEST-0000001", "0417", "12:00:00 Jun 01, 2024",
                                                           "", false));
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (!page->Button(SessionCommand::Start)->isEnabled() && std::chrono::steady_clock::now() < end)
            PumpFor(std::chrono::milliseconds(20));
        ASSERT_TRUE(page->Button(SessionCommand::Start)->isEnabled());
    }

    std::size_t Logged()
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        return race.m_crossings.size();
    }

    // Crossings sent by the decoder, and the window's loop run until the log holds that many
    // and the pages have shown them.
    void SendAndWait(const std::string &frames, std::size_t logged)
    {
        m_decoder.Send(frames);
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (Logged() < logged && std::chrono::steady_clock::now() < end)
            PumpFor(std::chrono::milliseconds(5));
        PumpUntilPassingsShown();
        ASSERT_EQ(Logged(), logged);
    }

    ZarnDecoderPeer m_decoder{DecoderPeerChannel::Kind::Tcp, false};
    // The link's connections before the window was opened.
    std::size_t m_connectionsBefore = 0;
};
