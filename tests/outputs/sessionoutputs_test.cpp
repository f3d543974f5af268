// The session's live outputs: every report of the FTP feed reaches the one listener of its
// moment, while the listener is replaced under the worker's feet, and none once it is gone.

#include "outputs/sessionoutputs.h"

#include "engine/raceengine.h"
#include "tests/reports/ftp/ftpfixture.h"

#include <chrono>
#include <mutex>
#include <thread>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

class CountingListener : public CFtpFeedListener
{
public:
    void OnFtpFeedEvent(const FtpFeedEvent &event) override
    {
        std::lock_guard lock(m_mutex);
        m_uploads += event.kind == FtpFeedEvent::Kind::Uploaded ? 1 : 0;
        m_others += event.kind == FtpFeedEvent::Kind::Uploaded ? 0 : 1;
    }
    int Uploads() const
    {
        std::lock_guard lock(m_mutex);
        return m_uploads;
    }
    int Others() const
    {
        std::lock_guard lock(m_mutex);
        return m_others;
    }

private:
    mutable std::mutex m_mutex;
    int m_uploads = 0;
    int m_others = 0;
};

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
        TheRaceData().m_bTiming = 1;
    }
    ~SessionOutputsTest() override { TheRaceData().m_bTiming = 0; }

    bool WorkerEnds()
    {
        for (int i = 0; i < 500 && m_outputs.FtpFeed().IsFtpXmlWorkerRunning(); ++i)
            std::this_thread::sleep_for(10ms);
        return !m_outputs.FtpFeed().IsFtpXmlWorkerRunning();
    }

    SessionOutputs m_outputs{TheRaceData(), TheRaceEngine()};
};

} // namespace

TEST_F(SessionOutputsTest, EachReportOfTheFeedReachesTheListenerOfItsMomentAndNoneAfterIt)
{
    CountingListener first;
    CountingListener second;
    constexpr int kUploads = 12;
    for (int upload = 0; upload < kUploads; ++upload) {
        m_outputs.SetFtpFeedListener(upload % 2 ? &second : &first);
        m_outputs.OnFtpTimer();
        // The listener changes while the worker connects, sends and reports.
        m_outputs.SetFtpFeedListener(upload % 2 ? &first : &second);
        ASSERT_TRUE(WorkerEnds()) << "upload " << upload;
    }
    EXPECT_EQ(first.Uploads() + second.Uploads(), kUploads);
    EXPECT_EQ(first.Others() + second.Others(), 0);

    m_outputs.SetFtpFeedListener(nullptr);
    m_outputs.OnFtpTimer();
    ASSERT_TRUE(WorkerEnds());
    EXPECT_TRUE(m_server.WaitFor("EVENT RECEIVED", kUploads + 1));
    EXPECT_EQ(first.Uploads() + second.Uploads(), kUploads) << "no listener after it was taken away";
}
