// A timed race with every live output on while every option of the Setup page changes under it:
// the decoder's reader scores the crossings a ZARN decoder sends over TCP, the live race-data
// file is rewritten on its writer's thread, the FTP feed's worker uploads to a real FTP server,
// the RMonitor and viewer clients, the scoreboard, the RMonitor serial line and the lap receiver
// take what is sent to them; meanwhile the thread that plays the window sets each option through
// the option table as the page's control does, and the session follows it as it follows the
// page's. Built a second time under ThreadSanitizer, which must report nothing: no worker reads
// a value that the window changes while it runs.

#include "engine/options.h"
#include "engine/racedata.h"
#include "engine/raceengine.h"
#include "engine/settingsstore.h"
#include "engine/windowmessages.h"
#include "links/decoderlink.h"
#include "links/lapreceiverport.h"
#include "links/rmonitorserial.h"
#include "links/signwriter.h"
#include "options/optiontable.h"
#include "outputs/sessionoutputs.h"
#include "platform/files.h"
#include "reports/ftp/ftpsettings.h"
#include "reports/webpageset.h"
#include "session/session.h"
#include "tests/links/pumpedowner.h"
#include "tests/peers/ftpserverpeer.h"
#include "tests/peers/rmonitorclient.h"
#include "tests/peers/viewerclient.h"
#include "tests/peers/zarndecoderpeer.h"
#include "tests/support/freeport.h"
#include "tests/support/messageboxrecorder.h"
#include "tests/support/patience.h"
#include "tests/support/ptypair.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

constexpr const char *kPassword = "pit lane 7";
constexpr int kSignPort = 41;
constexpr int kRMonitorSerialPort = 42;
constexpr int kLapReceiverPort = 43;
// Each option takes its first value, then its second, this many times over.
constexpr int kRounds = 4;

// A far end that reads on a thread of its own for as long as it lives, so that no output waits
// for it nor lets it go for not taking what it is sent; what it took is counted.
class Reading
{
public:
    explicit Reading(std::function<std::size_t()> read)
        : m_thread([this, read = std::move(read)] {
              while (!m_stop)
                  m_taken += read();
          })
    {
    }
    ~Reading()
    {
        m_stop = true;
        m_thread.join();
    }
    std::size_t Taken() const { return m_taken; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<std::size_t> m_taken{0};
    std::thread m_thread;
};

class OptionChangesTest : public ::testing::Test
{
protected:
    OptionChangesTest()
        : m_config("XDG_CONFIG_HOME", m_dir.File("config").c_str()),
          m_store(m_dir.File("tavrick.QSX"))
    {
        SetSettingsStore(&m_store);
        m_savedWorkingDir = g_WorkingDir;
        g_WorkingDir = m_dir.Path();
        for (const std::string &folder : {m_dir.File("webA"), m_dir.File("webB"), m_ftp.RootFile("live"),
                                          m_ftp.RootFile("live2")})
            mkdir(folder.c_str(), 0755);
        for (const auto &[port, path] :
             {std::pair{kSignPort, m_sign.SlavePath()}, std::pair{kRMonitorSerialPort, m_rmonitorSerial.SlavePath()},
              std::pair{kLapReceiverPort, m_lapReceiver.SlavePath()}})
            WriteSettingString(kSettingsRoot, "SerialPorts", "COM" + std::to_string(port), path);
    }

    ~OptionChangesTest() override
    {
        ResetOptionsToDefaults();
        g_ViewerServerOn = 0;
        g_RMonitorTcpOn = 0;
        g_RMonitorSerialOn = 0;
        g_LapReceiverOn = 0;
        g_WorkingDir = m_savedWorkingDir;
        SetSettingsStore(nullptr);
    }

    // What the window's event loop does between two of the operator's changes: the messages
    // of the reader and the sockets, the viewer server, and the page's timers (every second,
    // every 100 ms, the FTP feed's) as often as a busy race asks them.
    void Serve(Session &session)
    {
        m_window.Pump();
        session.Outputs().Viewers().Pump();
        const auto now = std::chrono::steady_clock::now();
        if (now < m_nextTick)
            return;
        m_nextTick = now + 20ms;
        SessionCommands &commands = session.Commands();
        commands.OnOneSecond();
        commands.UpdateFlagButtons();
        commands.OnSessionTick();
        session.Outputs().OnFtpTimer();
    }

    TempDir m_dir;
    ScopedEnv m_config;
    CSettingsStore m_store;
    MessageBoxRecorder m_boxes;
    std::string m_savedWorkingDir;
    FtpServerPeer m_ftp{{.users = {{"timer", kPassword}}}};
    ZarnDecoderPeer m_decoder{DecoderPeerChannel::Kind::Tcp, false};
    PtyPair m_sign;
    PtyPair m_rmonitorSerial;
    PtyPair m_lapReceiver;
    RMonitorClient m_rmonitor;
    ViewerClient m_viewer;
    std::function<void(const AppMessage &)> m_handler;
    PumpedOwner m_window{[this](const AppMessage &message) {
        if (m_handler)
            m_handler(message);
    }};
    std::chrono::steady_clock::time_point m_nextTick{};
};

TEST_F(OptionChangesTest, EveryOutputGoesOnWhileEveryOptionOfTheSetupPageChanges)
{
    ASSERT_TRUE(m_ftp.Running());
    // The session on the window's loop, its options loaded as the window loads them.
    Session session(m_window);
    LoadOptions();
    CRaceData &race = session.Race();
    SessionOutputs &outputs = session.Outputs();
    m_handler = [&session](const AppMessage &message) {
        switch (message.message) {
        case WM_SOCKET_EVENT:
            session.Outputs().RMonitorFeed().OnRMonitorSocketEvent(message.wParam, message.lParam);
            break;
        case WM_DECODER_PASSINGS:
            session.Commands().OnPassingsChanged();
            break;
        case WM_DECODER_STATUS:
            session.Commands().UpdateFlagButtons();
            break;
        default:
            break;
        }
    };

    // Every output on, as the Setup page and the main window switch them on at start.
    const int viewerPort = FreeTcpPort();
    const int rmonitorPort = FreeTcpPort();
    Option::ViewerPort.Set(static_cast<std::uint32_t>(viewerPort));
    Option::ViewerEnableServer.Set(1);
    g_ViewerServerOn = 1;
    ASSERT_EQ(outputs.Viewers().StartViewerServer(true, viewerPort), 0);
    Option::RMonitorPort.Set(static_cast<std::uint32_t>(rmonitorPort));
    Option::RMonitorEnableServer.Set(1);
    g_RMonitorTcpOn = 1;
    outputs.RMonitorFeed().SetOwner(&m_window);
    ASSERT_TRUE(outputs.RMonitorFeed().StartRMonitorServer(rmonitorPort));
    Option::RMonitorCommPort.Set(kRMonitorSerialPort);
    Option::RMonitorEnableSerial.Set(1);
    ASSERT_EQ(session.Engine().StartRMonitorSerial(kRMonitorSerialPort), 0);
    g_RMonitorSerialOn = 1;
    Option::LapReceiverCommPort.Set(kLapReceiverPort);
    Option::LapReceiverEnableSerial.Set(1);
    ASSERT_EQ(session.LapReceiver().Open(kLapReceiverPort), 0);
    g_LapReceiverOn = 1;
    Option::SignPort.Set(kSignPort);
    Option::SignOn.Set(1);
    ApplySignOptions();
    ASSERT_EQ(session.Sign().OpenPort(kSignPort), 1);
    Option::ExportXML.Set(1);
    OnWebDataFolderChanged(1, m_dir.File("webA"));
    FtpServerSettings login{"", "127.0.0.1", "timer", kPassword};
    ASSERT_EQ(StoreFeedSettings({login, "/live", 1, false}), FeedSettingsProblem::None);
    outputs.FtpFeed().SetServerPort(m_ftp.Port());
    Option::EnableFtp.Set(1);

    Option::DecoderType.Set(1);
    Option::ZARNCommType.Set(1);
    Option::ZarnIPAddress.Set("127.0.0.1");
    Option::ZarnIPPort.Set(static_cast<std::uint32_t>(m_decoder.Channel().TcpPort()));
    Option::UseMac.Set(0);
    CDecoderLink &link = session.Link();
    ASSERT_EQ(link.StartTcpReader("127.0.0.1", m_decoder.Channel().TcpPort()), 0);
    ASSERT_TRUE(m_rmonitor.Connect(rmonitorPort));
    ASSERT_TRUE(m_viewer.Connect(viewerPort));
    ASSERT_TRUE(m_window.PumpUntil([&] { return outputs.RMonitorFeed().ClientCount() == 1; }, kPatience));
    session.Commands().Start();
    ASSERT_EQ(race.m_bTiming.load(), 1);

    std::atomic<bool> stop{false};
    // Ten cars, a crossing every few milliseconds, each lap five decoder seconds.
    std::thread decoder([&] {
        const std::uint64_t start = static_cast<std::uint64_t>(std::time(nullptr) - 946684800) << 16;
        for (std::uint32_t sequence = 1; !stop; ++sequence) {
            m_decoder.SendCrossing(FieldZarnCrossing(sequence, 10, start + sequence * (65536 / 2)));
            std::this_thread::sleep_for(3ms);
        }
    });
    Reading rmonitor([this] { return m_rmonitor.ReadFor(20ms).size(); });
    Reading viewer([this] {
        const std::optional<ViewerMessage> message = m_viewer.Read(20ms);
        return message ? std::size_t(1) : std::size_t(0);
    });
    Reading sign([this] { return m_sign.ReadAvailable(20).size(); });
    Reading rmonitorSerial([this] { return m_rmonitorSerial.ReadAvailable(20).size(); });
    Reading lapReceiver([this] { return m_lapReceiver.ReadAvailable(20).size(); });

    // The page's controls, each through the option table: two values of each, or the one it
    // holds where the page changes it only after the timed session has been stopped (the
    // decoder's link and type, the ports of the outputs, the switches that keep them on).
    const auto text = [](int number) { return std::to_string(number); };
    const struct
    {
        const OptionHandle &option;
        std::string first;
        std::string second;
    } kSetupOptions[] = {
        {Option::CountCaution, "0", "1"},
        {Option::CountRestart, "0", "1"},
        {Option::CountFirstCross, "0", "1"},
        {Option::CountFirstCrossOnGreen, "0", "1"},
        {Option::AutoDeleteRestart, "1", "0"},
        {Option::RaceToYellow, "0", "1"},
        {Option::AutoCaution, "0", "1"},
        {Option::UseRaceResultsForLineup, "0", "1"},
        {Option::UpdateScoreboardScoredCaution, "0", "1"},
        {Option::ShowCautionTimeSpeed, "0", "1"},
        {Option::FreezePlaceScoredCaution, "0", "1"},
        {Option::AutoFinish, "0", "1"},
        {Option::LastLap, "0", "1"},
        {Option::TwoToGo, "0", "1"},
        {Option::Sound, "0", "1"},
        {Option::CountUpTimer, "0", "1"},
        {Option::WriteXmlTimes, "1", "0"},
        {Option::SendDakSP, "0", "1"},
        {Option::RMonNonStandard, "0", "1"},
        {Option::RMonRegField, "1", "0"},
        {Option::Precision, "3", "1"},
        {Option::PrecisionXML, "3", "2"},
        {Option::PrecisionRMon, "3", "4"},
        {Option::MinTime, "0", "2"},
        {Option::MinHits, "0", "20"},
        {Option::MinPower, "0", "10"},
        {Option::BackupInterval, "1", "2"},
        {Option::ShowTOD, "0", "1"},
        {Option::GMTTime, "0", "1"},
        {Option::ShowTODDate, "0", "1"},
        {Option::PrecisionCrossTime, "0", "2"},
        {Option::TrackLength, "0.25", "0.4"},
        {Option::Metric, "0", "1"},
        {Option::OrgName, "Valley Karting", "Ridge Speedway Club"},
        {Option::ExportXML, "1", "1"},
        {Option::TimeCorrection, "0", "0.0001"},
        {Option::SignType, "0", "3"},
        {Option::NSignPos, "5", "8"},
        {Option::ShowLeadingZeros, "0", "1"},
        {Option::SignOn, "1", "1"},
        {Option::SignPort, text(kSignPort), text(kSignPort)},
        {Option::ViewerEnableServer, "1", "1"},
        {Option::ViewerPort, text(viewerPort), text(viewerPort)},
        {Option::RMonitorEnableServer, "1", "1"},
        {Option::RMonitorPort, text(rmonitorPort), text(rmonitorPort)},
        {Option::RMonitorEnableSerial, "1", "1"},
        {Option::RMonitorCommPort, text(kRMonitorSerialPort), text(kRMonitorSerialPort)},
        {Option::LapReceiverEnableSerial, "1", "1"},
        {Option::LapReceiverCommPort, text(kLapReceiverPort), text(kLapReceiverPort)},
        {Option::EnableFtp, "1", "1"},
        {Option::DecoderType, "1", "1"},
        {Option::DemoMode, "0", "0"},
        {Option::UseMac, "0", "1"},
        {Option::ComPort, "1", "2"},
        {Option::ZARNCommType, "1", "1"},
        {Option::ZarnIPAddress, "127.0.0.1", "127.0.0.1"},
        {Option::ZarnIPPort, text(m_decoder.Channel().TcpPort()), text(m_decoder.Channel().TcpPort())},
        {Option::ReceiverTypeOn, "0", "1"},
    };
    for (int round = 0; round < kRounds * 2; ++round) {
        const bool second = round % 2 == 1;
        for (const auto &setting : kSetupOptions) {
            EXPECT_TRUE(setting.option.SetFromText(second ? setting.second : setting.first)) << setting.option.Key();
            session.FollowOption(setting.option);
            Serve(session);
        }
        // The web data folder's chooser, and the FTP feed's settings dialog.
        OnWebDataFolderChanged(1, m_dir.File(second ? "webB" : "webA"));
        Serve(session);
        EXPECT_EQ(StoreFeedSettings({login, second ? "/live2" : "/live", second ? 2u : 1u, second}),
                  FeedSettingsProblem::None);
        Serve(session);
    }
    // The last values hold while the outputs catch up: every one of them has gone on.
    Option::UseMac.Set(0);
    const auto uploads = m_ftp.Count("EVENT RECEIVED");
    EXPECT_TRUE(m_window.PumpUntil(
        [&] {
            Serve(session);
            return m_ftp.Count("EVENT RECEIVED") > uploads && rmonitor.Taken() > 0 && viewer.Taken() > 0 &&
                   sign.Taken() > 0 && rmonitorSerial.Taken() > 0 && lapReceiver.Taken() > 0;
        },
        kPatience));
    {
        std::lock_guard lock(race.Mutex());
        EXPECT_GT(race.m_highestLap, 1u) << "the decoder's crossings were scored all along";
    }
    outputs.WriteLiveRaceData();
    EXPECT_TRUE(outputs.WaitForLiveRaceData(kPatience));
    std::string live;
    EXPECT_EQ(ReadWholeFile(m_dir.File("webB/racedata.xml"), live), 0);
    EXPECT_TRUE(live.ends_with("</RACEDATA>\r\n"));

    stop = true;
    decoder.join();
    link.Close();
    outputs.FtpFeed().StopFtpXmlWorker();
    outputs.Viewers().StopViewerServer();
    outputs.RMonitorFeed().StopRMonitorServer();
    session.Engine().StopRMonitorSerial();
    session.LapReceiver().Close();
    session.Sign().ClosePort();
    m_window.Pump();
    m_handler = nullptr;
}

} // namespace
