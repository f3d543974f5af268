// The session as the inbox of its parts: the notices its decoder link posts are followed on
// the session's loop without any window (the laps to go with the finish by laps, the
// scoreboard), and the scoreboard's records go out on the line's own thread, so that a board
// whose line does not drain holds neither the crossings nor the flag keys.

#include "tests/session/sessionfixture.h"

#include "engine/settingsstore.h"
#include "links/decoderlink.h"
#include "links/signwriter.h"
#include "tests/peers/signlinepeer.h"
#include "tests/peers/zarndecoderpeer.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Records = std::vector<std::string>;

constexpr int kSignPort = 5;
constexpr std::uint32_t kFinishMarker = 20000001;

// The scoreboard's cable, which can hold every byte back: its tty stopped, as a board that
// takes nothing leaves a line, until the board takes again. A write to it gives up after the
// line's time limit (200 ms a byte), so the board is let take again right after the step
// under test: whatever that step waited for the board would have been lost by then.
class BoardCable
{
public:
    explicit BoardCable(const std::string &path) : m_fd(open(path.c_str(), O_RDWR | O_NOCTTY)) {}
    ~BoardCable()
    {
        Release();
        if (m_fd >= 0)
            close(m_fd);
    }
    bool Hold() { return m_fd >= 0 && tcflow(m_fd, TCOOFF) == 0; }
    void Release()
    {
        if (m_fd >= 0)
            tcflow(m_fd, TCOON);
    }

private:
    int m_fd;
};

// What the session shows of new crossings.
class CountingView : public SessionView
{
public:
    void ShowNewCrossings() override { ++shown; }
    std::atomic<int> shown{0};
};

// What a window shows of the session's notices, counted.
class CountingNoticeView : public SessionNoticeView
{
public:
    void ShowNewPassings() override { ++passings; }
    void ShowDecoderErrors() override { ++errors; }
    int passings = 0;
    int errors = 0;
};

class SessionNoticesTest : public SessionFixture
{
protected:
    SessionNoticesTest()
    {
        WriteSettingString(kSettingsRoot, "SerialPorts", "COM" + std::to_string(kSignPort),
                           m_board.PortPath());
        TheSession().SetView(&m_view);
    }
    ~SessionNoticesTest() override
    {
        TheSession().Link().Close();
        TheSession().SetView(nullptr);
        g_DemoMode = 0;
    }

    bool LogHoldsFinish()
    {
        std::lock_guard lock(Race().Mutex());
        for (const CrossingRecord &crossing : Race().m_crossings)
            if (crossing.m_txId == static_cast<std::int32_t>(kFinishMarker))
                return true;
        return false;
    }
    // Everything the board was sent, up to a mark sent after it.
    Records Board()
    {
        static const std::string mark = "~mark~\r\n";
        EXPECT_EQ(TheSession().Sign().Send(mark.data(), static_cast<int>(mark.size())), 1);
        return m_board.RecordsUntil(mark);
    }
    // A race started with a one-position board on the line, what the start sent it taken.
    void StartWithBoard()
    {
        CSignWriter &sign = TheSession().Sign();
        sign.SetSignType(3);
        sign.m_positions = 1;
        ASSERT_EQ(sign.OpenPort(kSignPort), 1);
        Run(SessionCommand::Start);
        Board();
    }

    SignLinePeer m_board;
    CountingView m_view;
};

} // namespace

TEST_F(SessionNoticesTest, DemoRaceWithAutoFinishFinishesByItself)
{
    g_DemoMode = 1;
    Race().m_bAutoFinish = 1;
    Run(SessionCommand::Start);
    Race().m_raceLaps = 1;
    ASSERT_EQ(TheSession().Link().StartReader(), 0);
    // The demo source posts its crossings to the session; nothing else runs what follows.
    EXPECT_TRUE(m_loop.PumpUntil([this] { return Race().m_bFinish != 0; }, kPatience));
    EXPECT_TRUE(LogHoldsFinish());
    EXPECT_GT(m_view.shown.load(), 0);
}

TEST_F(SessionNoticesTest, BoardShowsTheStandingsAfterCrossingsWithoutARefresh)
{
    StartWithBoard();
    ASSERT_FALSE(HasFatalFailure());
    Cross(11, 10);
    Cross(11, 70.25);
    // As a decoder's protocol announces its crossings.
    ASSERT_TRUE(PostAppMessage(&TheSession().NoticeTarget(), WM_DECODER_PASSINGS, 0, 0));
    m_loop.Pump();
    EXPECT_EQ(Board(), (Records{"#L,001\r", "#P,1,XX\r"}));
}

// A decoder announces its crossings by the hundred a second; the session follows them (and
// shows the decoder's errors) at most once per 40 ms on its loop's clock, whatever window or
// shell it runs under: at once after a quiet interval, else once at the interval's end.
TEST_F(SessionNoticesTest, SessionPacesWhatFollowsNewCrossingsOnItsLoopsClock)
{
    CountingNoticeView notices;
    TheSession().SetNoticeView(&notices);
    m_loop.StopClock();
    struct Case
    {
        const char *what;
        int passingNotices;
        // Calls as an option that rescores the log makes.
        int follows;
        int errorNotices;
        int advanceMs;
        int steps;
        int errorsShown;
    };
    const Case cases[] = {
        {"the first notice is followed at once", 1, 0, 1, 0, 1, 1},
        {"notices within the interval wait for its end", 5, 0, 3, 39, 1, 1},
        {"and are followed once at its end", 0, 0, 0, 1, 2, 2},
        {"an interval asked for nothing ends with nothing", 0, 0, 0, 40, 2, 2},
        {"a notice after the quiet interval is followed at once", 1, 0, 0, 0, 3, 2},
        {"an option change waits with the notices", 2, 1, 0, 40, 4, 2},
    };
    for (const Case &c : cases) {
        for (int i = 0; i < c.passingNotices; ++i)
            ASSERT_TRUE(PostAppMessage(&TheSession().NoticeTarget(), WM_DECODER_PASSINGS, 0, 0));
        for (int i = 0; i < c.errorNotices; ++i)
            ASSERT_TRUE(PostAppMessage(&TheSession().NoticeTarget(), WM_DECODER_ERRORS, 0, 0));
        m_loop.Pump();
        for (int i = 0; i < c.follows; ++i)
            TheSession().FollowNewCrossings();
        m_loop.AdvanceClock(std::chrono::milliseconds(c.advanceMs));
        m_loop.Pump();
        EXPECT_EQ(m_view.shown.load(), c.steps) << c.what;
        EXPECT_EQ(notices.passings, c.steps) << c.what;
        EXPECT_EQ(notices.errors, c.errorsShown) << c.what;
    }
    TheSession().SetNoticeView(nullptr);
}

TEST_F(SessionNoticesTest, CrossingIsScoredAndShownWhileTheBoardsLineDoesNotDrain)
{
    BoardCable cable(m_board.PortPath());
    StartWithBoard();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(cable.Hold());
    Cross(11, 10);
    Cross(11, 70.25);
    TheSession().FollowNewCrossings();
    EXPECT_EQ(m_view.shown.load(), 1);

    // The next crossing comes on a reader's thread, as the decoder's do: the race data is
    // free for it although the board has taken nothing.
    std::thread reader([this] { Engine().TakeCrossing(Passing(12, 71.0)); });
    EXPECT_TRUE(m_loop.PumpUntil([this] { return Standings().size() == 2; }, kPatience));
    reader.join();
    TheSession().FollowNewCrossings();
    EXPECT_TRUE(m_loop.PumpUntil([this] { return m_view.shown.load() == 2; }, kPatience));

    // Once the board takes again it gets the standings, nothing lost.
    cable.Release();
    EXPECT_EQ(Board(), (Records{"#L,001\r", "#P,1,XX\r"}));
}

TEST_F(SessionNoticesTest, FlagKeyDoesNotWaitForTheBoard)
{
    BoardCable cable(m_board.PortPath());
    StartWithBoard();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(cable.Hold());
    Run(SessionCommand::Caution);
    const auto released = std::chrono::steady_clock::now();
    cable.Release();
    EXPECT_EQ(Race().GetFlagState(), FlagState::Caution);

    // The board gets the whole caution once it takes again, and the flag stays on it for a
    // while before the next record: the line's writer keeps the pause.
    EXPECT_EQ(Board(), (Records{"#R\r", "#S,\r", "#S,YELLOW\r", "#D,LAPS\r"}));
    EXPECT_GE(std::chrono::steady_clock::now() - released, std::chrono::milliseconds(250));
}

// A decoder on the network that goes away: the operator is told once, and once he has seen
// it the session's link looks for the decoder again by itself, so that one switched back on is
// timed with again without a box for every attempt.
TEST_F(SessionNoticesTest, ALostDecoderIsLookedForAgainOnceTheOperatorHasSeenTheBox)
{
    CDecoderLink &link = TheSession().Link();
    link.m_decoderType = DecoderZarn;
    link.m_headerExtLen = 0;
    const int port = DecoderPeerChannel::FreeTcpPort();
    {
        ZarnDecoderPeer decoder(DecoderPeerChannel::Kind::Tcp, false, "127.0.0.1", port);
        ASSERT_EQ(link.StartTcpReader("127.0.0.1", port), 0);
        ASSERT_TRUE(decoder.Channel().WaitForConnectionAfter(0));
    }
    ASSERT_TRUE(m_loop.PumpUntil([&] { return !m_boxes.Texts().empty(); }, kPatience));
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"Connection to Decoder Lost!"});
    EXPECT_EQ(Engine().m_interfaceSerial, 0);
    EXPECT_TRUE(link.IsRetrying());

    ZarnDecoderPeer decoder(DecoderPeerChannel::Kind::Tcp, false, "127.0.0.1", port);
    decoder.AnswerStatusWith(ZarnDecoderPeer::StatusPayload(0x2A1, 1, false, "07", "", ""));
    ASSERT_TRUE(decoder.Channel().WaitForConnectionAfter(0));
    ASSERT_TRUE(m_loop.PumpUntil([&] { return !link.IsRetrying(); }, kPatience));
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(m_boxes.Texts().size(), 1u) << m_boxes.Texts().back();
    // Before the decoder goes, which would be a loss of its own.
    link.Close();
}
