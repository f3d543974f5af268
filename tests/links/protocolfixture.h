#pragma once

#include "tests/links/linkfixture.h"
#include "tests/peers/scriptedbytes.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// A link with a data root and a recording main window, timing a session, whose protocols a
// test drives pass by pass on its own thread.
class ProtocolFixture : public LinkFixture
{
protected:
    ProtocolFixture() { link.StartTiming(false); }

    // Runs reader passes until a pass takes nothing and the reader holds on to nothing new.
    template <class Protocol>
    void PlayAll(Protocol &protocol)
    {
        for (;;) {
            const std::size_t taken = bytes.Taken();
            const std::size_t buffered = Buffered(protocol);
            protocol.ReadPass();
            if (bytes.Taken() == taken && Buffered(protocol) == buffered)
                return;
        }
    }

    template <class Protocol>
    void Play(Protocol &protocol, const std::string &script)
    {
        bytes.Add(script);
        PlayAll(protocol);
    }

    bool WaitForLogged(std::size_t count, std::chrono::milliseconds timeout = kPatience)
    {
        return WaitUntil([&] { return Logged().size() >= count; }, timeout);
    }

    // The transponders of the crossings logged, in log order.
    std::vector<std::int32_t> LoggedTx()
    {
        std::vector<std::int32_t> tx;
        for (const CrossingRecord &crossing : Logged())
            tx.push_back(crossing.m_txId);
        return tx;
    }

    std::string StatusText(int which)
    {
        std::string clock, id, version;
        link.GetStatusTexts(clock, id, version);
        return which == 0 ? clock : which == 1 ? id : version;
    }

    ScriptedBytes bytes;

private:
    template <class Protocol>
    static auto Buffered(const Protocol &protocol) -> decltype(protocol.BufferedBytes())
    {
        return protocol.BufferedBytes();
    }
    static std::size_t Buffered(const DecoderProtocol &) { return 0; }
};

// A crossing's ticks from whole seconds and a fraction of 1/65536 s.
constexpr std::int64_t Ticks(std::int64_t seconds, std::int64_t fraction = 0)
{
    return seconds * 65536 + fraction;
}
