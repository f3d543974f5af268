#pragma once

#include "core/sessioncommandtable.h"
#include "engine/options.h"
#include "links/ndkmessage.h"
#include "links/viewerfeed.h"
#include "links/viewermessages.h"
#include "options/optiontable.h"
#include "platform/tonesink.h"
#include "session/session.h"
#include "tests/engine/decoderpassing.h"
#include "tests/links/pumpedowner.h"
#include "tests/peers/viewerclient.h"
#include "tests/support/filechooserrecorder.h"
#include "tests/support/patience.h"
#include "tests/support/storefixture.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// A session made in-process as the main window makes it, on a loop that the test thread pumps,
// with a silent decoder link and the options of a fresh start feeding it; the decoder counts as
// found, so that the commands are enabled as they are at a desk. The save choosers are answered
// by the recorder (cancelled unless a test chooses). Times are seconds on the decoder's clock.
class SessionFixture : public StoreFixture
{
protected:
    SessionFixture()
    {
        LoadOptions();
        Engine().m_interfaceSerial = 1;
        Engine().m_decoderSerial = 1;
    }
    ~SessionFixture() override
    {
        m_viewer.Close();
        m_session.reset();
    }

    Session &TheSession() { return *m_session; }
    SessionCommands &Commands() { return m_session->Commands(); }
    CRaceData &Race() { return m_session->Race(); }
    CRaceEngine &Engine() { return m_session->Engine(); }

    // The command as its key runs it on the Timing page, through its row.
    void Run(SessionCommand command) { (Commands().*SessionCommandRowOf(command).run)(); }

    static std::int64_t Ticks(double seconds) { return std::llround(seconds * g_TicksPerSecond); }

    CrossingRecord Passing(std::int32_t tx, double seconds, int power = 100)
    {
        return DecoderPassing(++m_seq, tx, Ticks(seconds), power);
    }
    // Taken by the session's engine on the loop's own thread, as the demo source hands it.
    ScoredCrossing Cross(std::int32_t tx, double seconds, int power = 100)
    {
        return Engine().TakeCrossing(Passing(tx, seconds, power));
    }

    // The Assign page's list for the next session: its class, and each racer's transponder,
    // car number, first and last name.
    using Entrant = std::tuple<std::int32_t, const char *, const char *, const char *>;
    void UseAssignments(const std::string &className, std::initializer_list<Entrant> entrants)
    {
        std::lock_guard lock(Race().Mutex());
        Race().m_strSavedClass = className;
        for (const auto &[tx, car, first, last] : entrants) {
            TxAssignment assignment;
            assignment.m_txId = tx;
            assignment.m_carNo = car;
            assignment.m_firstName = first;
            assignment.m_lastName = last;
            Race().m_savedAssignments.push_back(assignment);
        }
    }

    // Each racer's transponder and laps, in the order of the standings.
    std::vector<std::pair<std::int32_t, std::uint32_t>> Standings()
    {
        std::lock_guard lock(Race().Mutex());
        std::vector<std::pair<std::int32_t, std::uint32_t>> standings;
        for (const RacerRecord &racer : Race().m_racers)
            standings.emplace_back(racer.m_txId, racer.m_laps);
        return standings;
    }

    // A viewer client of the session's viewer server, switched on as the Setup page does.
    void ConnectViewer()
    {
        g_ViewerServerOn = 1;
        ViewerFeed &viewers = m_session->Outputs().Viewers();
        ASSERT_EQ(viewers.StartViewerServer(true, 0), 0);
        ASSERT_TRUE(m_viewer.Connect(viewers.GetPort()));
        ASSERT_TRUE(m_loop.PumpUntil(
            [&viewers] {
                viewers.Pump(std::chrono::milliseconds(1));
                return viewers.GetUserCount() == 1;
            },
            kPatience));
        ViewerMessages();
    }
    // What the viewers were sent since the last call: a test message is sent after it, and
    // everything before that one is read.
    std::vector<ViewerMessage> ViewerMessages()
    {
        ViewerFeed &viewers = m_session->Outputs().Viewers();
        viewers.BroadcastViewerMessage(CNDKMessage(kViewerTestMessage));
        std::vector<ViewerMessage> sent;
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            m_loop.Pump();
            viewers.Pump(std::chrono::milliseconds(1));
            const std::optional<ViewerMessage> message = m_viewer.Read(std::chrono::milliseconds(1));
            if (message && message->id == kViewerTestMessage)
                return sent;
            if (message)
                sent.push_back(*message);
        }
        ADD_FAILURE() << "the viewer's test message did not come";
        return sent;
    }

    PumpedOwner m_loop{[](const AppMessage &) {}};
    FileChooserRecorder m_choosers;
    ViewerClient m_viewer;

private:
    std::unique_ptr<Session> m_session = std::make_unique<Session>(m_loop, MakeNullToneSink());
    std::uint32_t m_seq = 0;
};
