// The session's live outputs: every report of the FTP feed reaches the one listener of its
// moment, while the listener is replaced under the worker's feet, and none once it is gone.

#include "outputs/sessionoutputs.h"

#include "engine/raceengine.h"
#include "tests/reports/ftp/ftpfixture.h"
#include "tests/support/patience.h"

#include <chrono>
#include <cstddef>
#include <thread>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

class SessionOutputsTest : public FtpFixture
{
protected:
    SessionOutputsTest()
    {
        g_EnableFtp = 1;
        g_FtpXmlServerIP = "127.0.0.1";
        g_FtpXmlUsername = "timer";
        g_FtpXmlPassword = kPassword;
        g_FtpXmlPath = "/live";
        mkdir(m_server.RootFile("live").c_str(), 0755);
        m_outputs.FtpFeed().SetServerPort(m_server.Port());
        m_race.m_bTiming = 1;
    }

    bool WorkerEnds()
    {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (m_outputs.FtpFeed().IsFtpXmlWorkerRunning() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(10ms);
        return !m_outputs.FtpFeed().IsFtpXmlWorkerRunning();
    }

    CRaceData m_race;
    CRaceEngine m_engine{m_race};
    SessionOutputs m_outputs{m_race, m_engine};
};

} // namespace

TEST_F(SessionOutputsTest, EachReportOfTheFeedReachesTheListenerOfItsMomentAndNoneAfterIt)
{
    RecordingFeedListener first;
    RecordingFeedListener second;
    constexpr int kUploads = 12;
    for (int upload = 0; upload < kUploads; ++upload) {
        m_outputs.SetFtpFeedListener(upload % 2 ? &second : &first);
        m_outputs.OnFtpTimer();
        // The listener changes while the worker connects, sends and reports.
        m_outputs.SetFtpFeedListener(upload % 2 ? &first : &second);
        ASSERT_TRUE(WorkerEnds()) << "upload " << upload;
    }
    const auto uploads = [&] {
        return first.Count(FtpFeedEvent::Kind::Uploaded) + second.Count(FtpFeedEvent::Kind::Uploaded);
    };
    EXPECT_EQ(uploads(), kUploads);
    EXPECT_EQ(first.Events().size() + second.Events().size(), static_cast<std::size_t>(kUploads));

    m_outputs.SetFtpFeedListener(nullptr);
    m_outputs.OnFtpTimer();
    ASSERT_TRUE(WorkerEnds());
    EXPECT_TRUE(m_server.WaitFor("EVENT RECEIVED", kUploads + 1));
    EXPECT_EQ(uploads(), kUploads) << "no listener after it was taken away";
}
