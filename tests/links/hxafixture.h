#pragma once

#include "links/hxaprotocol.h"
#include "tests/links/linkfixture.h"
#include "tests/peers/hxabuspeer.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The decoder link on a bus interface with its decoder (serial 1234) and daisy decoder (serial
// 2345), over a pseudo-terminal on COM5, with the states the reader saw recorded.
class HxaFixture : public LinkFixture
{
protected:
    static constexpr std::uint32_t kInterfaceSerial = 4321;
    static constexpr std::uint32_t kMain = 1234;
    static constexpr std::uint32_t kDaisy = 2345;
    static constexpr const char *kWord = "Q7x!bus+";

    HxaFixture() : bus(kWord, kInterfaceSerial, kMain, kDaisy)
    {
        WriteSettingString(kSettingsRoot, "SerialPorts", "COM5", bus.PortPath());
        WriteSettingString(kSettingsRoot, "HXA", "AccessWord", kWord);
        link.m_decoderType = DecoderHxa;
        g_TicksPerSecond = 16000;
        engine.m_bRecoveryPromptPending = 0;
        Bus().SetStateObserver([this](std::uint32_t state) {
            std::lock_guard lock(m_statesMutex);
            m_states.push_back(state);
        });
    }

    // The reader goes before the bus it reads and the states it records.
    ~HxaFixture() override { link.Close(); }

    HxaBusProtocol &Bus() { return static_cast<HxaBusProtocol &>(*link.Protocol(DecoderHxa)); }

    // Opens the port, starts the reader and waits until the main decoder was found and every
    // unit's version came, so that the bus has had every request of the start.
    void Connect()
    {
        ASSERT_TRUE(link.OpenChannel(0, 5, "", ""));
        ASSERT_EQ(link.StartReader(), 0);
        ASSERT_TRUE(WaitUntil([] { return g_BusState.load() == kBusStateStopped; }));
        ASSERT_TRUE(bus.WaitForRequest(
            [](const HxaBusPeer::Frame &frame) { return IsRequest(frame, 2, kMain, 0); },
            kPatience));
        ASSERT_TRUE(WaitUntil([this] {
            return engine.m_interfaceVerMajor.load() != 0 && engine.m_decoderVerMajor.load() != 0 &&
                   engine.m_daisyVerMajor.load() != 0;
        }));
    }

    // Starts a session and waits until the decoders run.
    void StartSession()
    {
        link.StartTiming(false);
        ASSERT_TRUE(WaitUntil([] { return g_BusState.load() == kBusStateRun; }));
    }

    std::vector<std::uint32_t> States()
    {
        std::lock_guard lock(m_statesMutex);
        return m_states;
    }

    static bool IsRequest(const HxaBusPeer::Frame &frame, int type, std::uint32_t serial,
                          int command)
    {
        return frame.type == type && frame.serial == serial && frame.command == command;
    }

    HxaBusPeer bus;

private:
    std::mutex m_statesMutex;
    std::vector<std::uint32_t> m_states;
};
