#include "links/decoderlink.h"

#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/windowmessages.h"
#include "platform/beep.h"
#include "platform/cformat.h"
#include "platform/clock.h"
#include "platform/messagebox.h"
#include "platform/namedsync.h"
#include "platform/sockets.h"

#include <chrono>
#include <condition_variable>
#include <system_error>
#include <thread>

std::atomic<CSerialLine *> g_pDecoderLine{nullptr};
std::mutex g_DecoderStatusLock;
std::atomic<std::uint32_t> g_DecoderSeq{0};
std::atomic<std::uint32_t> g_BusState{0};
std::atomic<std::uint32_t> g_Sound{0};

namespace {

using std::chrono::milliseconds;

constexpr int kPollIntervalMs = 20;
// With no session timed and nothing coming in, the reader looks a few times a second; a
// write the window asks for wakes it.
constexpr int kIdlePollMs = 250;
constexpr int kReadTimeoutMs = 100;
// Writes asked of the reader at most before it has run them.
constexpr std::size_t kMostAskedWrites = 16;
constexpr auto kCloseWait = milliseconds(3000);
constexpr auto kReopenWait = milliseconds(5000);
// A port that opened but does not answer for its settings within this time is not taken.
constexpr auto kPresenceWait = milliseconds(2000);
// A TCP decoder whose cable is pulled sends nothing and acknowledges nothing: probes after
// 5 s of quiet, every 2 s, 3 unanswered ones, and 10 s for bytes it never acknowledges, so
// the connection fails within about 11 s.
constexpr int kKeepAliveIdleSeconds = 5;
constexpr int kKeepAliveIntervalSeconds = 2;
constexpr int kKeepAliveProbes = 3;
constexpr int kUnacknowledgedLimitMs = 10000;
// The decoder types that are asked something every second answer at once; one that is asked
// and sends nothing at all for several of those seconds is as good as gone.
constexpr std::int64_t kSilenceLimitNs = 5'000'000'000;
// A TCP decoder that does not answer is tried again this often: one switched on after the
// desk, or back after it was lost, is found within a few seconds.
constexpr auto kRetryInterval = milliseconds(3000);

// Numbers the readers of the process, for the names of their stop and done events.
std::atomic<int> g_readerNumber{0};

// The stop flag and event of the reader running on this thread, if it is one.
thread_local const std::atomic<bool> *t_readerStop = nullptr;
thread_local NamedEvent *t_readerExit = nullptr;

} // namespace

int CDecoderLink::BaudFor(int decoderType)
{
    switch (decoderType) {
    case DecoderHxa:
        return 19200;
    case DecoderZarn:
        return 115200;
    default:
        return 9600;
    }
}

struct CDecoderLink::Reader
{
    // The events carry the reader's number; they are let go with the reader, so that opening
    // and closing the link again and again leaves nothing behind.
    explicit Reader(int number)
        : exitEvent(ShareNamedEvent(FormatC("VKTCommExitApp%i", number))),
          doneEvent(ShareNamedEvent(FormatC("VKTCommExitAppDone%i", number))),
          exit(*exitEvent),
          done(*doneEvent)
    {
        exit.Reset();
        done.Reset();
    }

    void RequestStop()
    {
        stop = true;
        exit.Set();
        Wake();
    }
    // Ends the reader's pause between passes early.
    void Wake()
    {
        std::lock_guard lock(wakeMutex);
        woken = true;
        wake.notify_all();
    }
    // The pause between passes: true when the reader is to stop.
    bool Pause(int ms)
    {
        std::unique_lock lock(wakeMutex);
        wake.wait_for(lock, milliseconds(ms), [this] { return woken || stop.load(); });
        woken = false;
        return exit.IsSet();
    }

    std::mutex wakeMutex;
    std::condition_variable wake;
    bool woken = false;

    std::atomic<bool> stop{false};
    std::shared_ptr<NamedEvent> exitEvent;
    std::shared_ptr<NamedEvent> doneEvent;
    NamedEvent &exit;
    NamedEvent &done;
    std::thread thread;
    // Set when the reader is to make the TCP connection before it reads.
    std::string connectHost;
    int connectPort = 0;
    // The operator knows the decoder does not answer: its failures are not told again.
    bool told = false;
};

CDecoderLink::CDecoderLink(CRaceEngine &engine) : CDecoderLink(engine, nullptr) {}

CDecoderLink::CDecoderLink(CRaceEngine &engine, std::unique_ptr<ToneSink> toneSink)
    : m_toneQueue(std::move(toneSink)),
      m_engine(engine),
      m_race(engine.RaceData()),
      m_demo(m_race, DemoCrossingSource::Environment{
                         [this](const DecoderCrossing &decoded) { HandOffCrossing(decoded); },
                         [this](int ms) { return SleepUnlessStopped(ms); },
                         [this] { return m_stopwatch.GetElapsedMs(); },
                         [this] { m_stopwatch.Start(true); },
                         &DemoCrossingSource::SecondsSince2000,
                         &SystemBeep,
                     }),
      m_intake(engine, *this)
{
    for (int type = 0; type < kDecoderTypeCount; ++type)
        m_protocols[static_cast<std::size_t>(type)] = MakeDecoderProtocol(type, *this);
}

CDecoderLink::~CDecoderLink()
{
    Close();
    std::vector<std::unique_ptr<Reader>> stale;
    {
        std::lock_guard lock(m_readerMutex);
        stale.swap(m_staleReaders);
    }
    // Every one of them was told to stop and ends within a wait of its own.
    for (auto &reader : stale)
        reader->thread.join();
    delete g_pDecoderLine.exchange(nullptr);
}

bool CDecoderLink::IsReaderRunning() const
{
    std::lock_guard lock(m_readerMutex);
    return m_hReader != nullptr;
}

DecoderProtocol *CDecoderLink::Protocol(int decoderType) const
{
    if (decoderType < 0 || decoderType >= kDecoderTypeCount)
        return nullptr;
    return m_protocols[static_cast<std::size_t>(decoderType)].get();
}

void CDecoderLink::SetProtocol(int decoderType, std::unique_ptr<DecoderProtocol> protocol)
{
    if (decoderType >= 0 && decoderType < kDecoderTypeCount && !IsReaderRunning())
        m_protocols[static_cast<std::size_t>(decoderType)] = std::move(protocol);
}

void CDecoderLink::RetireReaderForOpen()
{
    // A reader still recorded, or one that did not stop in time, must not read the new
    // channel.
    {
        std::lock_guard lock(m_readerMutex);
        if (m_hReader) {
            m_hReader->RequestStop();
            m_staleReaders.push_back(std::move(m_hReader));
        }
    }
    FinishStaleReaders();

    if (m_socket.IsOpen())
        m_socket.Close();
    m_channel = -1;
}

void CDecoderLink::SetConnectTimeout(std::chrono::milliseconds timeout)
{
    m_socket.SetConnectTimeout(static_cast<int>(timeout.count()));
}

std::string CDecoderLink::ConnectFailedText(const std::string &address, int port)
{
    return FormatC("Cannot Connect to Decoder at %s port %i!\nCheck the decoder's power, its "
                   "network cable and the address.",
                   address.c_str(), port);
}

void CDecoderLink::BeginTcpConnection()
{
    m_unansweredSince = 0;
    m_receivedAt = m_receivedEnd = 0;
    m_socket.SetKeepAlive(kKeepAliveIdleSeconds, kKeepAliveIntervalSeconds, kKeepAliveProbes,
                          kUnacknowledgedLimitMs);
}

bool CDecoderLink::OpenChannel(int kind, int port, const std::string &address,
                               const std::string &localAddress)
{
    RetireReaderForOpen();
    m_retrying = false;

    if (kind != 0) {
        m_socket.SetServerMode(0);
        m_socket.SetAddressPrefix(0);
        if (!m_socket.Connect(address.c_str(), FormatC("%i", port).c_str(), kFamilyIPv4,
                              kSocketStream, localAddress.c_str()))
            return false;
        BeginTcpConnection();
        m_channel = 1;
        return true;
    }

    CSerialLine *line = g_pDecoderLine.load();
    if (!line) {
        line = new CSerialLine;
        g_pDecoderLine = line;
    }
    bool present = line->Open(port, BaudFor(m_decoderType.load())) != 0;
    const auto giveUp = std::chrono::steady_clock::now() + kPresenceWait;
    while (present && !line->IsAlive()) {
        if (std::chrono::steady_clock::now() >= giveUp) {
            line->Close();
            present = false;
            break;
        }
        std::this_thread::sleep_for(milliseconds(kPollIntervalMs));
    }
    if (!present) {
        ShowMessageBox("Cannot Open Serial Port to System", "Tavrick", MB_OK);
        return false;
    }
    m_channel = 0;
    return true;
}

void CDecoderLink::Close()
{
    CloseChannel(m_channel.exchange(-1));
    m_retrying = false;
}

void CDecoderLink::CloseChannel(int kind)
{
    std::unique_ptr<Reader> reader;
    {
        std::lock_guard lock(m_readerMutex);
        reader = std::move(m_hReader);
        if (reader) {
            reader->RequestStop();
            // A reader closing its own link (a lost connection) cannot wait for itself: it
            // ends at its next test of the flag and is joined later.
            if (reader->thread.get_id() == std::this_thread::get_id())
                m_staleReaders.push_back(std::move(reader));
        }
    }
    if (reader) {
        if (reader->done.Wait(kCloseWait)) {
            reader->thread.join();
        } else {
            std::lock_guard lock(m_readerMutex);
            m_staleReaders.push_back(std::move(reader));
        }
    }
    if (kind == 0) {
        if (CSerialLine *line = g_pDecoderLine.load())
            line->Close();
    } else if (kind == 1) {
        if (m_socket.IsOpen())
            m_socket.Close();
    }
}

void CDecoderLink::FinishStaleReaders()
{
    std::vector<std::unique_ptr<Reader>> stale;
    {
        std::lock_guard lock(m_readerMutex);
        stale.swap(m_staleReaders);
    }
    std::vector<std::unique_ptr<Reader>> stillBusy;
    for (auto &reader : stale) {
        if (reader->thread.get_id() != std::this_thread::get_id() &&
            reader->done.Wait(kReopenWait))
            reader->thread.join();
        else
            stillBusy.push_back(std::move(reader));
    }
    std::lock_guard lock(m_readerMutex);
    for (auto &reader : stillBusy)
        m_staleReaders.push_back(std::move(reader));
}

int CDecoderLink::StartReader()
{
    std::lock_guard lock(m_readerMutex);
    if (m_hReader)
        return -1;
    m_engine.m_interfaceSerial = 0;
    m_engine.m_decoderSerial = 0;
    m_engine.m_daisySerial = 0;
    m_crcErrors = 0;
    m_seqGaps = 0;
    for (auto &protocol : m_protocols)
        if (protocol)
            protocol->ResetForReader();
    if (m_channel.load() == -1 && !g_DemoMode.load())
        return -1;

    // Readers that ended on their own (a lost connection) are gone by now; let go of them.
    for (auto reader = m_staleReaders.begin(); reader != m_staleReaders.end();) {
        if ((*reader)->done.IsSet()) {
            (*reader)->thread.join();
            reader = m_staleReaders.erase(reader);
        } else {
            ++reader;
        }
    }

    return StartReaderThread(std::make_unique<Reader>(++g_readerNumber));
}

int CDecoderLink::StartReaderThread(std::unique_ptr<Reader> reader)
{
    Reader *running = reader.get();
    try {
        reader->thread = std::thread([this, running] { ReaderLoop(*running); });
    } catch (const std::system_error &) {
        return -1;
    }
    m_hReader = std::move(reader);
    return 0;
}

int CDecoderLink::StartTcpReader(const std::string &address, int port)
{
    m_tcpAddress = address;
    m_tcpPort = port;
    return StartTcpReaderThread(address, port, false);
}

int CDecoderLink::ReconnectTcp()
{
    if (IsOpen() || g_DemoMode.load() || m_tcpAddress.empty())
        return -1;
    // Retrying from the start: the status says so before the first attempt has ended.
    m_retrying = true;
    const int started = StartTcpReaderThread(m_tcpAddress, m_tcpPort, true);
    if (started != 0)
        m_retrying = false;
    return started;
}

int CDecoderLink::StartTcpReaderThread(const std::string &address, int port, bool told)
{
    RetireReaderForOpen();
    m_socket.SetServerMode(0);
    m_socket.SetAddressPrefix(0);
    auto reader = std::make_unique<Reader>(++g_readerNumber);
    reader->connectHost = address;
    reader->connectPort = port;
    reader->told = told;
    if (!told)
        m_retrying = false;
    std::lock_guard lock(m_readerMutex);
    // Open as far as the rest of the program is concerned: requests wait for the connection
    // (they send nothing until it is made) and Close ends the attempt.
    m_channel = 1;
    for (auto &protocol : m_protocols)
        if (protocol)
            protocol->ResetForReader();
    m_crcErrors = 0;
    m_seqGaps = 0;
    m_engine.m_interfaceSerial = 0;
    m_engine.m_decoderSerial = 0;
    m_engine.m_daisySerial = 0;
    if (StartReaderThread(std::move(reader)) != 0) {
        m_channel = -1;
        return -1;
    }
    return 0;
}

bool CDecoderLink::ConnectForReader(Reader &reader)
{
    const std::string port = FormatC("%i", reader.connectPort);
    for (;;) {
        if (m_socket.Connect(reader.connectHost.c_str(), port.c_str(), kFamilyIPv4,
                             kSocketStream, nullptr, &reader.stop)) {
            BeginTcpConnection();
            if (reader.stop.load())
                return false;
            if (m_retrying.exchange(false))
                PostNotice(WM_DECODER_STATUS);
            return true;
        }
        if (reader.stop.load())
            return false;
        // The channel stays open while the reader tries again: requests send nothing until
        // the connection is made, and Close ends the attempts.
        if (!reader.told) {
            reader.told = true;
            PostMessageBox(ConnectFailedText(reader.connectHost, reader.connectPort), "Tavrick",
                           MB_OK, MB_ICONWARNING);
        }
        if (!m_retrying.exchange(true))
            PostNotice(WM_DECODER_STATUS);
        if (reader.exit.Wait(kRetryInterval))
            return false;
    }
}

void CDecoderLink::ReaderLoop(Reader &reader)
{
    t_readerStop = &reader.stop;
    t_readerExit = &reader.exit;
    if (!reader.connectHost.empty() && !ConnectForReader(reader)) {
        t_readerStop = nullptr;
        t_readerExit = nullptr;
        reader.done.Set();
        return;
    }
    for (auto &protocol : m_protocols)
        if (protocol)
            protocol->BeginReaderThread();
    while (!reader.exit.IsSet()) {
        RunAskedWrites();
        const std::uint64_t bytesBefore = m_bytesRead;
        if (g_DemoMode.load()) {
            GenerateDemoCrossings();
        } else if (DecoderProtocol *protocol = Protocol(m_decoderType.load())) {
            protocol->ReadPass();
            // What a poll gave up, or asked to ask again, goes on after the pass.
            m_intake.Continue(true);
        }
        // With no session timed, a decoder that sent nothing (the demo decoder has nothing to
        // hand over) is looked at again a few times a second instead of at every poll.
        const bool idle = !m_race.m_bTiming.load() && m_bytesRead == bytesBefore;
        if (reader.Pause(idle ? kIdlePollMs : kPollIntervalMs))
            break;
    }
    t_readerStop = nullptr;
    t_readerExit = nullptr;
    reader.done.Set();
}

bool CDecoderLink::SleepUnlessStopped(int ms)
{
    if (t_readerExit)
        return t_readerExit->Wait(milliseconds(ms));
    std::this_thread::sleep_for(milliseconds(ms));
    return false;
}

int CDecoderLink::ReadByte(char *byte)
{
    return ReadByteWithin(byte, kReadTimeoutMs);
}

int CDecoderLink::ReadWaitingByte(char *byte)
{
    return ReadByteWithin(byte, 0);
}

int CDecoderLink::ReadByteWithin(char *byte, int timeoutMs)
{
    switch (m_channel.load()) {
    case 0: {
        CSerialLine *line = g_pDecoderLine.load();
        if (!line || !line->IsAlive() || line->Read(byte, 1) != 1)
            return 0;
        ++m_bytesRead;
        return 1;
    }
    case 1: {
        if (m_receivedAt < m_receivedEnd) {
            *byte = m_received[m_receivedAt++];
            ++m_bytesRead;
            return 1;
        }
        if (!m_socket.IsOpen())
            return 0;
        const int got = m_socket.Receive(m_received.data(), static_cast<int>(m_received.size()), timeoutMs);
        if (got > 0) {
            m_unansweredSince = 0;
            m_receivedAt = 1;
            m_receivedEnd = static_cast<std::size_t>(got);
            *byte = m_received[0];
            ++m_bytesRead;
            return 1;
        }
        if (got == -1 || (got == 0 && DecoderFellSilent())) {
            LinkLost();
            return 0;
        }
        return 0;
    }
    default:
        return 0;
    }
}

int CDecoderLink::Write(const void *data, int length)
{
    switch (m_channel.load()) {
    case 0:
        if (CSerialLine *line = g_pDecoderLine.load(); line && line->IsAlive())
            line->Write(data, length);
        return 0;
    case 1: {
        const int sent = m_socket.Send(data, length, kReadTimeoutMs);
        if (sent == -1) {
            LinkLost();
            return 0;
        }
        std::int64_t none = 0;
        if (sent > 0)
            m_unansweredSince.compare_exchange_strong(none, MonotonicNanoseconds());
        return sent;
    }
    default:
        return 0;
    }
}

bool CDecoderLink::DecoderFellSilent() const
{
    const std::int64_t since = m_unansweredSince.load();
    return since != 0 && MonotonicNanoseconds() - since > kSilenceLimitNs;
}

void CDecoderLink::LinkLost()
{
    // A read on the reader and a write on the user-interface thread may fail together; the
    // one that takes the channel down reports it.
    int expected = 1;
    if (!m_channel.compare_exchange_strong(expected, -1))
        return;
    CloseChannel(1);
    PostNotice(WM_DECODER_LINK_LOST, 1, 0);
}

void CDecoderLink::GetStatusTexts(std::string &clock, std::string &id, std::string &version) const
{
    std::lock_guard lock(g_DecoderStatusLock);
    clock = m_strClock;
    id = m_strId;
    version = m_strVersion;
}

void CDecoderLink::PostNotice(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    PostAppMessage(m_noticeTarget.load(), message, wParam, lParam);
}

void CDecoderLink::Score(const CrossingRecord &crossing)
{
    m_engine.TakeCrossing(crossing, t_readerStop);
}

void CDecoderLink::GenerateDemoCrossings()
{
    m_demo.GenerateDemoCrossings();
}

void CDecoderLink::PollDecoder()
{
    if (g_DemoMode.load())
        return;
    WriteOnReaderThread([this] {
        if (DecoderProtocol *protocol = Protocol(m_decoderType.load()))
            protocol->Poll();
        m_intake.Poll();
    });
}

void CDecoderLink::RequestZarnRange()
{
    WriteOnReaderThread([this] {
        if (DecoderProtocol *protocol = Protocol(DecoderZarn))
            protocol->RequestStoredRange();
    });
}

void CDecoderLink::RequestZarnResend(std::uint32_t sequence)
{
    WriteOnReaderThread([this, sequence] {
        if (DecoderProtocol *protocol = Protocol(DecoderZarn))
            protocol->RequestStoredCrossing(sequence);
    });
}

void CDecoderLink::WriteOnReaderThread(std::function<void()> write)
{
    if (!t_readerStop) {
        std::lock_guard lock(m_readerMutex);
        if (m_hReader && !m_hReader->done.IsSet()) {
            {
                std::lock_guard asked(m_askedMutex);
                // A reader that cannot get to them (a connect still under way) is not asked
                // for more than a few; the decoder is asked again at the next poll.
                if (m_askedWrites.size() < kMostAskedWrites)
                    m_askedWrites.push_back(std::move(write));
            }
            m_hReader->Wake();
            return;
        }
    }
    write();
}

void CDecoderLink::WakeReader()
{
    std::lock_guard lock(m_readerMutex);
    if (m_hReader)
        m_hReader->Wake();
}

void CDecoderLink::RunAskedWrites()
{
    std::vector<std::function<void()>> writes;
    {
        std::lock_guard asked(m_askedMutex);
        writes.swap(m_askedWrites);
    }
    for (const std::function<void()> &write : writes)
        write();
}
