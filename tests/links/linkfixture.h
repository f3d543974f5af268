/*
 * Lets a test play the decoder behind a CDecoderLink. StandIn hands a StandInProtocol over to the
 * link and returns a reference for reading its counters, which is good only as long as the link
 * keeps that protocol. The link calls the protocol from its own threads while the test waits in
 * WaitUntil, so the counters are atomic and the vectors are guarded by the mutex.
 */
#pragma once

#include "engine/windowmessages.h"
#include "links/decoderlink.h"
#include "tests/support/linksetup.h"
#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A decoder protocol played by the test: each reader pass runs the test's function, and the
// recovery requests are recorded.
class StandInProtocol : public DecoderProtocol
{
public:
    using Pass = std::function<void(CDecoderLink &)>;

    StandInProtocol(CDecoderLink &link, Pass pass) : m_link(link), m_pass(std::move(pass)) {}

    void ReadPass() override
    {
        // Counted before the function runs: a count of 1 means that the first pass has begun, not
        // that it has ended.
        ++passes;
        if (m_pass)
            m_pass(m_link);
    }
    void Poll() override
    {
        KeepWriter();
        ++polls;
    }
    void StopTiming() override
    {
        KeepWriter();
        ++stops;
    }
    void RequestStoredRange() override
    {
        KeepWriter();
        ++rangeRequests;
    }
    void RequestStoredCrossing(std::uint32_t sequence) override
    {
        // KeepWriter must come before the lock: it takes the same mutex, which is not recursive.
        KeepWriter();
        std::lock_guard lock(mutex);
        resends.push_back(sequence);
    }

    // The threads the requests to the decoder were written on.
    std::vector<std::thread::id> Writers()
    {
        std::lock_guard lock(mutex);
        return writers;
    }

    std::atomic<int> passes{0};
    std::atomic<int> polls{0};
    std::atomic<int> stops{0};
    std::atomic<int> rangeRequests{0};
    std::mutex mutex;
    // Read it under the mutex, as there is no accessor that copies it.
    std::vector<std::uint32_t> resends;

private:
    void KeepWriter()
    {
        std::lock_guard lock(mutex);
        writers.push_back(std::this_thread::get_id());
    }

    std::vector<std::thread::id> writers;
    CDecoderLink &m_link;
    Pass m_pass;
};

// The links' setup as a test fixture.
class LinkFixture : public ::testing::Test, public LinkSetup
{
protected:
    StandInProtocol &StandIn(int decoderType, StandInProtocol::Pass pass = {})
    {
        auto protocol = std::make_unique<StandInProtocol>(link, std::move(pass));
        // Taken before the move, which leaves the pointer empty.
        StandInProtocol &kept = *protocol;
        link.SetProtocol(decoderType, std::move(protocol));
        return kept;
    }

    // Waits for the reader thread.
    template <class Condition>
    static bool WaitUntil(Condition condition, std::chrono::milliseconds timeout = kPatience)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // The condition is tried before the clock, so one that already holds succeeds even with no
        // time left.
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    std::string SequenceFile() { return ReadFileBytes(m_dir.File("CurSeqNum.DAT")); }
};
