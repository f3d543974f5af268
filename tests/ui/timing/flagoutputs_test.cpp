// What each flag command sends, as a scoreboard on a pseudo-terminal, an RMonitor client and a
// viewer client on loopback receive it, with the demo decoder's racers on the track.

#include "tests/ui/timingfixture.h"

#include "links/viewermessages.h"
#include "tests/peers/rmonitorclient.h"
#include "tests/peers/signlinepeer.h"
#include "tests/peers/viewerclient.h"
#include "tests/support/freeport.h"
#include "tests/support/patience.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kSignCom = 9;

// The viewer messages that tell the session's mode and state, as "4:<qualify>" and
// "5:<state>"; the racers' lines as "7".
std::vector<std::string> Describe(const std::vector<ViewerMessage> &messages)
{
    std::vector<std::string> described;
    for (const ViewerMessage &message : messages) {
        if (message.id == kViewerMode && !message.elements.empty())
            described.push_back("4:" + std::to_string(message.elements[0].AsInt()));
        else if (message.id == kViewerRaceState && message.elements.size() == 3)
            described.push_back("5:" + std::to_string(message.elements[2].AsInt()));
        else if (message.id == kViewerRacerLine)
            described.push_back("7");
    }
    return described;
}

using ViewerTest = std::function<bool(const std::vector<std::string> &)>;
using RMonitorTest = std::function<bool(const std::vector<RMonitorRecord> &)>;

std::vector<std::string> Without(std::vector<std::string> items, const std::string &item)
{
    std::erase(items, item);
    return items;
}

class FlagOutputs : public TimingPageFixture
{
protected:
    FlagOutputs() : m_rmonitorPort(FreeTcpPort())
    {
        WriteSettingDword(kSettingsRoot, "Network", "EnableServer", 1);
        WriteSettingDword(kSettingsRoot, "Network", "Port", 0);
        WriteSettingDword(kSettingsRoot, "RMonitor", "EnableServer", 1);
        WriteSettingDword(kSettingsRoot, "RMonitor", "Port",
                          static_cast<std::uint32_t>(m_rmonitorPort));
        WriteSettingString(kSettingsRoot, "SerialPorts", "COM" + std::to_string(kSignCom),
                           m_sign.PortPath());
        Open();
        // The switches that the Setup page sets from the same settings.
        g_ViewerServerOn = 1;
        g_RMonitorTcpOn = 1;
        CSignWriter &sign = Sign();
        sign.SetSignType(3);
        sign.m_displayMode = 0;
        // The board shows the flags alone: no position rows between them.
        sign.m_positions = 0;
        EXPECT_EQ(sign.OpenPort(kSignCom), 1);

        EXPECT_TRUE(m_viewer.Connect(window->Viewers().GetPort()));
        EXPECT_TRUE(m_rmonitor.Connect(m_rmonitorPort));
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while ((window->Viewers().GetUserCount() == 0 || page->RMonitorFeed().ClientCount() == 0) &&
               std::chrono::steady_clock::now() < end)
            PumpFor(10ms);
        EXPECT_EQ(window->Viewers().GetUserCount(), 1);
        EXPECT_EQ(page->RMonitorFeed().ClientCount(), 1);
        // What a new client is greeted with is not the commands'.
        PumpFor(100ms);
        m_rmonitor.ReadFor(100ms);
        m_viewer.ReadAvailable();
    }

    // The sign's records that a command sent: it writes them before it returns.
    std::vector<std::string> SignRecords(std::size_t atLeast) { return m_sign.Records(atLeast, 1000); }

    // The viewer messages that have arrived while the window's loop ran: until `complete`
    // holds for them (the viewer server sends on a thread of its own, so a message is awaited,
    // never a time), at most the tests' patience; without it, for a while, as a look that
    // nothing more came.
    std::vector<std::string> ViewerMessages(const ViewerTest &complete = {})
    {
        std::vector<std::string> messages;
        const auto end = std::chrono::steady_clock::now() + kPatience;
        do {
            PumpFor(complete ? 10ms : 100ms);
            for (std::string &message : Describe(m_viewer.ReadAvailable()))
                messages.push_back(std::move(message));
        } while (complete && !complete(messages) && std::chrono::steady_clock::now() < end);
        return messages;
    }

    // The RMonitor records likewise; each client's records go out on a worker of its own.
    std::vector<RMonitorRecord> RMonitorRecords(const RMonitorTest &complete = {})
    {
        std::vector<RMonitorRecord> records;
        const auto end = std::chrono::steady_clock::now() + kPatience;
        do {
            PumpFor(complete ? 10ms : 50ms);
            for (RMonitorRecord &record : m_rmonitor.ReadFor(complete ? 10ms : 150ms))
                records.push_back(std::move(record));
        } while (complete && !complete(records) && std::chrono::steady_clock::now() < end);
        return records;
    }

    std::size_t RacerCount()
    {
        std::lock_guard lock(Race().Mutex());
        return Race().m_racers.GetCount();
    }
    std::size_t QualifyingCount()
    {
        std::lock_guard lock(Race().Mutex());
        return Race().m_sortedRacers.GetSize();
    }

    int m_rmonitorPort;
    SignLinePeer m_sign;
    ViewerClient m_viewer;
    RMonitorClient m_rmonitor;
};

// The tags of the records that open a session; the live outputs send the others of their own
// whenever a lap is counted.
std::string SessionTags(const std::vector<RMonitorRecord> &records)
{
    std::vector<RMonitorRecord> kept;
    for (const RMonitorRecord &record : records) {
        if (record.tag == "$I" || record.tag == "$B" || record.tag == "$E" || record.tag == "$C")
            kept.push_back(record);
    }
    return Tags(kept);
}

// The places of the run of `tag` records that starts at place 1 after the `from`th record; a
// crossing counted just before the command may have sent a racer's own records first.
std::vector<int> PlaceRun(const std::vector<RMonitorRecord> &records, const std::string &tag,
                          std::size_t &from)
{
    std::vector<int> places;
    for (; from < records.size(); ++from) {
        if (records[from].tag == tag && records[from].Field(0) == "1")
            break;
    }
    for (; from < records.size() && records[from].tag == tag; ++from) {
        const int place = std::atoi(records[from].Field(0).c_str());
        if (place != static_cast<int>(places.size()) + 1)
            break;
        places.push_back(place);
    }
    return places;
}

// The viewer messages from the first race state on.
std::vector<std::string> FromRaceState(const std::vector<std::string> &messages)
{
    auto state = std::find_if(messages.begin(), messages.end(),
                              [](const std::string &m) { return m.rfind("5:", 0) == 0; });
    return {state, messages.end()};
}

// Whether the viewers were told the message ("5:1": the race state green).
ViewerTest Told(const std::string &message)
{
    return [message](const std::vector<std::string> &messages) {
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    };
}

// A session's header among the records: from its $I on, as far as five records go. What came
// before it was sent before the command (a client's worker sends in its own time).
std::vector<RMonitorRecord> Header(const std::vector<RMonitorRecord> &records)
{
    const auto start = std::find_if(records.begin(), records.end(),
                                    [](const RMonitorRecord &record) { return record.tag == "$I"; });
    return {start, start + std::min<std::ptrdiff_t>(5, records.end() - start)};
}
bool HoldTheHeader(const std::vector<RMonitorRecord> &records) { return Header(records).size() == 5; }

} // namespace

TEST_F(FlagOutputs, PreStartAndStartOpenTheSessionEverywhereAndFlagItsStates)
{
    Key(Qt::Key_F1);
    EXPECT_EQ(SignRecords(4), (std::vector<std::string>{"#R\r", "#S,\r", "#S,YELLOW\r", "#D,LAPS\r"}));
    const std::vector<RMonitorRecord> header = RMonitorRecords(HoldTheHeader);
    EXPECT_EQ(Tags(Header(header)), "$I $B $E $E $C");
    for (const RMonitorRecord &record : header)
        EXPECT_TRUE(record.IsValid()) << record.line << ": " << record.error;
    EXPECT_EQ(Without(ViewerMessages(Told("5:0")), "7"), (std::vector<std::string>{"4:0", "5:0"}));

    // The green flag after the pre-start: the session goes on, only its state changes.
    Key(Qt::Key_F2);
    EXPECT_EQ(SignRecords(4), (std::vector<std::string>{"#R\r", "#S,\r", "#S,GREEN\r", "#D,LAPS\r"}));
    EXPECT_EQ(Without(ViewerMessages(Told("5:1")), "7"), std::vector<std::string>{"5:1"});
    EXPECT_EQ(SessionTags(RMonitorRecords()), "");

    // START of a new session: the header again, the board's counters with the green flag.
    Key(Qt::Key_F7);
    SignRecords(1);
    ViewerMessages(Told("5:4"));
    RMonitorRecords();
    Key(Qt::Key_F2);
    const std::vector<std::string> green = SignRecords(5);
    ASSERT_EQ(green.size(), 5u);
    EXPECT_EQ(green[0], "#R\r");
    EXPECT_EQ(green[1], "#S,\r");
    EXPECT_EQ(green[2], "#S,GREEN\r");
    EXPECT_TRUE(std::regex_match(green[3], std::regex("#L,[ 0-9]{3}\r"))) << green[3];
    EXPECT_EQ(green[4], "#D,LAPS\r");
    EXPECT_EQ(Tags(Header(RMonitorRecords(HoldTheHeader))), "$I $B $E $E $C");
    EXPECT_EQ(Without(ViewerMessages(Told("5:0")), "7"), (std::vector<std::string>{"4:0", "5:0"}));
    Key(Qt::Key_F7);
}

TEST_F(FlagOutputs, CautionAndRedFlagSendTheirFlagsAndEveryRacersPositionFinishSendsNothing)
{
    Key(Qt::Key_F2);
    ASSERT_TRUE(WaitForRacers(2));
    SignRecords(5);
    RMonitorRecords();
    ViewerMessages();

    // Every racer's qualifying place, then his race place; then the state and the running order
    // to the viewers. The places are the run of $H records (laps taken back under the red flag
    // can leave nobody with a lap to qualify with, and then none is looked for) and the run of
    // $G records after it.
    auto placeRuns = [this](const std::vector<RMonitorRecord> &records) {
        std::size_t at = 0;
        const std::size_t qualifying = QualifyingCount() > 0 ? PlaceRun(records, "$H", at).size() : 1;
        return std::pair(qualifying, PlaceRun(records, "$G", at).size());
    };
    auto expectPositions = [&](std::size_t racersBefore) {
        const auto [qualifying, racePlaces] = placeRuns(RMonitorRecords([&](const auto &records) {
            const auto [qualified, placed] = placeRuns(records);
            return qualified > 0 && placed >= racersBefore;
        }));
        EXPECT_GT(qualifying, 0u);
        EXPECT_GE(racePlaces, racersBefore);
        EXPECT_LE(racePlaces, RacerCount());
    };
    auto expectState = [this](const char *state) {
        const std::vector<std::string> messages = FromRaceState(ViewerMessages(Told(state)));
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0], state);
        EXPECT_EQ(Without({messages.begin() + 1, messages.end()}, "7"), std::vector<std::string>{})
            << "only the running order (the racers with laps) follows";
    };

    std::size_t racers = RacerCount();
    Key(Qt::Key_F3);
    EXPECT_EQ(SignRecords(4), (std::vector<std::string>{"#R\r", "#S,\r", "#S,YELLOW\r", "#D,LAPS\r"}));
    expectPositions(racers);
    expectState("5:2");

    Key(Qt::Key_F2);
    EXPECT_EQ(SignRecords(4), (std::vector<std::string>{"#R\r", "#S,\r", "#S,GREEN\r", "#D,LAPS\r"}));
    EXPECT_EQ(Without(ViewerMessages(Told("5:1")), "7"), std::vector<std::string>{"5:1"});
    RMonitorRecords();

    // Red: the red flag, then the chequered one on this kind of board.
    racers = RacerCount();
    Key(Qt::Key_F5);
    EXPECT_EQ(SignRecords(6), (std::vector<std::string>{"#R\r", "#S,\r", "#S,RED\r", "#D,LAPS\r",
                                                        "#S,\r", "#S,FINISH\r"}));
    expectPositions(racers);
    expectState("5:3");

    Key(Qt::Key_F2);
    SignRecords(4);
    ViewerMessages(Told("5:1"));
    RMonitorRecords();

    // FINISH marks the log only: nothing to the board, no flag or state to anyone.
    Key(Qt::Key_F6);
    EXPECT_TRUE(m_sign.Records(0, 200).empty());
    EXPECT_EQ(Without(ViewerMessages(), "7"), std::vector<std::string>{});
    EXPECT_EQ(SessionTags(RMonitorRecords()), "");

    // STOP: the board's flag reset and the final standings; the viewers hear the session stop.
    Key(Qt::Key_F7);
    const std::vector<std::string> stopped = SignRecords(1);
    ASSERT_FALSE(stopped.empty());
    EXPECT_EQ(stopped.front(), "#S,\r");
    EXPECT_EQ(Without(ViewerMessages(Told("5:4")), "7"), std::vector<std::string>{"5:4"});
}
