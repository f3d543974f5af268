#pragma once

#include "engine/crossingrecord.h"
#include "engine/raceengine.h"
#include "engine/stopwatch.h"
#include "links/decoderprotocol.h"
#include "links/decodervalues.h"
#include "links/demosource.h"
#include "links/protocollink.h"
#include "links/serialline.h"
#include "links/socketsession.h"
#include "links/tonequeue.h"
#include "links/zarnreadback.h"
#include "platform/appmessages.h"
#include "platform/messagebox.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CRaceEngine;
class CRaceData;

// A session's connection to the timing decoder: a serial line or a TCP connection,
// a reader thread that polls it every 20 ms and hands the bytes to the protocol of the decoder
// type (or, in demo mode, runs the demo source), the decoder's status texts and the link's
// error counters. Crossings go to the race engine on the reader thread; the session hears of
// the link only through the notices posted to the target it hands the link.
//
// The reader is never ended by force. Close asks it to stop and waits up to 3000 ms; one that
// is still busy (it cannot be, for long: every wait of the reader watches its stop flag) is
// joined by the next open or by the destructor. A crossing the reader is sending to the main
// window is let go when the link closes, so a window that is itself closing the link never
// waits on the reader that waits on it.
//
// The protocols tell the link what the decoder reports through ProtocolLink, and the link
// keeps it: the status texts, the counters, the ZARN decoder's GPS and stored-range values.
class CDecoderLink final : public ProtocolLink
{
public:
    explicit CDecoderLink(CRaceEngine &engine);
    // With a tone output of the caller's choice (the tests, the test shell: no sound device).
    CDecoderLink(CRaceEngine &engine, std::unique_ptr<ToneSink> toneSink);
    ~CDecoderLink();
    CDecoderLink(const CDecoderLink &) = delete;
    CDecoderLink &operator=(const CDecoderLink &) = delete;

    bool IsReaderRunning() const;
    bool IsOpen() const { return m_channel.load() != -1; }

    // kind 0: the serial COM port `port` at the decoder type's baud rate; otherwise TCP to the
    // address and port, waiting for the connection (at most the connect bound). The local
    // address is not used.
    bool OpenChannel(int kind, int port, const std::string &address,
                     const std::string &localAddress);
    // The baud rate of a decoder type's serial line.
    static int BaudFor(int decoderType);
    void Close();
    // 0 when started, -1 when a reader runs already, or no channel is open outside demo mode,
    // or no thread could be started.
    int StartReader();
    // TCP to the address and port without waiting for it: the channel counts as open at once
    // and the reader connects first, within the connect bound, then reads. A connection that
    // cannot be made closes the channel and tells the operator once, in a box the reader does
    // not wait on. 0 when the reader started, -1 as for StartReader.
    int StartTcpReader(const std::string &address, int port);
    // The TCP connection StartTcpReader was last asked for, made again after the link was
    // lost, once the operator has been told: the reader tries every few seconds and says
    // nothing more. Nothing while the link is open, in demo mode, or without such a
    // connection. 0 when the reader started.
    int ReconnectTcp();
    // A TCP reader is trying again and again to reach a decoder that does not answer.
    bool IsRetrying() const { return m_retrying.load(); }
    // How long a TCP connection to the decoder is waited for (20 s unless set).
    void SetConnectTimeout(std::chrono::milliseconds timeout);
    // The text of the box for a connection that could not be made.
    static std::string ConnectFailedText(const std::string &address, int port);

    // One byte of the channel, never waiting longer than 100 ms: 1 when a byte came, else 0.
    // On the reader thread: TCP bytes are taken from the socket as many as wait at a time.
    int ReadByte(char *byte) override;
    // The same without waiting: 0 at once when no byte has arrived.
    int ReadWaitingByte(char *byte) override;
    // Serial: 0 (written when the port is there). TCP: the bytes sent, 0 on failure.
    int Write(const void *data, int length) override;

    void GetStatusTexts(std::string &clock, std::string &id, std::string &version) const;

    // Crossing hand-off, on the reader thread.
    void HandOffCrossing(const DecoderCrossing &decoded) override;
    void HandOffTimedCrossing(const CrossingWords &words) override;
    void HandOffResentCrossing(const CrossingWords &words) override;

    // What the protocols report of the decoder, on the reader thread.
    int DecoderType() const override { return m_decoderType.load(); }
    int HeaderExtensionLength() const override { return m_headerExtLen.load(); }
    std::int64_t GpsOffset() const override { return m_gpsOffset.load(); }
    bool StatusVariant() const override { return m_bStatusVariant.load() == 1; }
    void ReportStatus(const DecoderStatusReport &report) override;
    void ReportCrcError() override;
    void ReportSequenceGap() override;
    void ReportStoredRange(std::uint32_t count, std::uint32_t first) override;

    // Timing control, on the user-interface thread.
    void StartTiming(bool keepData);
    // Without sessionSaved, "CurSeqNum.DAT" goes on naming the session stopped (so that a start
    // after a crash asks to recover it) until MarkSessionSaved: STOP's autosave copy is then on
    // the disk.
    void StopTiming(bool sessionSaved = true);
    // "0" into "CurSeqNum.DAT": no session the decoder holds needs recovering. On any thread.
    void MarkSessionSaved();
    // Turns timing on and fetches the crossings the decoder stored, from CRaceData::m_nextSeq
    // on. It belongs with the link, which is what asks the decoder for them.
    void StartRecovery();
    // The read-back of a ZARN recovery, which owns whether one runs: the session and the
    // dialogs ask it.
    ZarnReadBack::Counts ReadBackCounts() const { return m_readBack.CurrentCounts(); }
    // What a read-back that ended brought and what it could not, once.
    std::optional<ZarnReadBack::Outcome> TakeReadBackOutcome() { return m_readBack.TakeOutcome(); }
    // A key during a read-back of stored crossings: the sequence from which the decoder's
    // crossings were made after it (see ZarnReadBack::LiveAfterKeyFrom); none when no read-back
    // runs. Once it has ended, what that is in the decoder's numbering.
    std::optional<std::uint32_t> ReadBackKeyMoment() const;
    std::uint32_t MadeAfterKeyFrom(std::uint32_t keyMoment) const;
    // The session ends while a read-back runs: no live crossing is taken any more, and the
    // stored ones made before come in, the window's thread waiting for them with the polls that
    // ask again and give up what the decoder does not send. On the user-interface thread.
    void CloseReadBack();
    // What the Timing page's one-second timer asks of the decoder (nothing in demo mode).
    // This, the ZARN requests and the bus decoder's stop are written by the reader's thread,
    // at its next pass, whoever asks: the window never waits for the decoder's line. With no
    // reader running they are written by the caller.
    void PollDecoder();
    // The re-send requests of a ZARN recovery.
    void RequestZarnRange();
    void RequestZarnResend(std::uint32_t sequence);

    // The sequence counter as far as the crossings have reached the race data: as it stood
    // after the last crossing handed off was scored (g_DecoderSeq moves before the crossing is
    // logged). A recovery file written with it holds every crossing up to it. At the start of
    // timing a ZARN decoder's is the last sequence it reported before, so that a read-back
    // fetches the session's crossings and no earlier ones; the other types count from 0.
    std::uint32_t LoggedSequence() const;
    // The sequence of the timed session's first ZARN crossing, as "CurSeqNum.DAT" holds it
    // (read at the ZARN reader's first pass); 0 before it and for the other decoder types.
    std::uint32_t SessionFirstSequence() const { return m_sequenceFileValue.load(); }
    // Reads "CurSeqNum.DAT" and takes its value as the session's first sequence; 0 when it is
    // missing or unreadable (then nothing is taken).
    std::uint32_t ReadCurrentSequence() override;

    void GenerateDemoCrossings();

    // For the reader's own code (protocols, demo source): waits, unless the reader is told
    // to stop; true when it was (or the caller is not a reader thread and slept).
    bool SleepUnlessStopped(int ms) override;
    // Where the link's notices go (the session's inbox), set before the reader starts; none
    // by default, and the notices are then dropped.
    void SetNoticeTarget(MessageTarget *target) { m_noticeTarget = target; }
    // Posts a notice to that target.
    void PostNotice(std::uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0) override;

    CRaceEngine &Engine() const override { return m_engine; }
    DecoderProtocol *Protocol(int decoderType) const;
    // Puts a protocol in place of the one of a decoder type (a stand-in decoder); only while
    // no reader runs.
    void SetProtocol(int decoderType, std::unique_ptr<DecoderProtocol> protocol);

    // Status texts, each changed only under g_DecoderStatusLock.
    std::string m_strClock;
    std::string m_strId;
    std::string m_strVersion;
    CStopwatch m_stopwatch;
    // -1 closed, 0 serial, 1 TCP.
    std::atomic<int> m_channel{-1};
    std::atomic<int> m_decoderType{DecoderZarn};
    std::atomic<int> m_headerExtLen{6};
    std::atomic<int> m_crcErrors{0};
    std::atomic<int> m_seqGaps{0};
    std::atomic<double> m_statusUpdateRate{0.0};
    std::atomic<std::uint32_t> m_zarnStoredCount{0};
    std::atomic<std::uint32_t> m_zarnFirstStored{0};
    std::atomic<std::uint8_t> m_bGpsSync{0};
    std::atomic<std::int64_t> m_gpsOffset{0};
    std::atomic<std::uint8_t> m_bStatusVariant{0};
    // Written by the reader only; read by others under g_DecoderStatusLock.
    std::string m_strSatellites;
    std::string m_strStatusInfo1;
    std::string m_strStatusInfo2;
    CSocketSession m_socket;
    CToneQueue m_toneQueue;

private:
    struct Reader;

    void ReaderLoop(Reader &reader);
    // The connection the reader was started to make, on the reader's thread: tried again every
    // few seconds until it is made (the operator is told of the first failure, unless he was
    // told the decoder was lost) or the reader is told to stop; false then.
    bool ConnectForReader(Reader &reader);
    int StartTcpReaderThread(const std::string &address, int port, bool told);
    int StartReaderThread(std::unique_ptr<Reader> reader);
    // Hands the previous reader over to be joined and closes the socket, before a new open.
    void RetireReaderForOpen();
    // A new TCP connection: keepalive on, no request outstanding.
    void BeginTcpConnection();
    // A decoder that was asked something and has sent nothing for too long is gone.
    bool DecoderFellSilent() const;
    // Stops the reader (waiting for it unless it is the caller) and closes the channel kind.
    void CloseChannel(int kind);
    // A TCP read or write failed: the link closes itself and tells the session, once.
    void LinkLost();
    // Joins every reader that was asked to stop, waiting up to 5000 ms for each.
    void FinishStaleReaders();
    bool WriteCurrentSequence(std::uint32_t value, bool tellOperator);
    // "CurSeqNum.DAT" with a ZARN crossing: the session's first sequence at its first crossing,
    // or a value whose write failed earlier.
    void KeepCurrentSequence(std::uint32_t seq);
    void Score(const CrossingRecord &crossing);
    void HandOffWords(const CrossingWords &words, bool resent);
    void TakeTimedCrossing(const CrossingWords &words);
    // The crossing record of the seven words; none when it has too few hits.
    std::optional<CrossingRecord> TimedCrossingRecord(const CrossingWords &words) const;
    // Puts in what the read-back of a ZARN recovery gathered and asks what it lacks; at the
    // end of a reader pass (wholeBatch) every stored crossing gathered goes in.
    void ContinueReadBack(bool wholeBatch = false);
    void TakeStoredBatch(const std::vector<CrossingWords> &batch);
    // The bus decoder's recovery ends once its memory is read up to where it began.
    void AdvanceBusRecovery();
    int ReadByteWithin(char *byte, int timeoutMs);
    // Runs the write on the reader's thread: at once when the caller is the reader, at the
    // reader's next pass when another thread asks, on the caller's thread when no reader runs.
    void WriteOnReaderThread(std::function<void()> write);
    // The writes other threads asked for, on the reader's thread.
    void RunAskedWrites();
    // Ends the reader's pause between passes.
    void WakeReader();

    CRaceEngine &m_engine;
    CRaceData &m_race;
    std::atomic<MessageTarget *> m_noticeTarget{nullptr};
    std::array<std::unique_ptr<DecoderProtocol>, kDecoderTypeCount> m_protocols;
    DemoCrossingSource m_demo;
    ZarnReadBack m_readBack;
    // The session as the recovery began, which its stored crossings are scored and placed by
    // (the flags in force when the program stopped, the finish markers it had); and the time
    // of the session's newest crossing then, after which the crossings of a numbering the
    // decoder began again are the session's.
    CRaceEngine::RecoveryStart m_recoveryStart;
    std::int64_t m_recoveredUpTo = 0;

    mutable std::mutex m_readerMutex;
    std::unique_ptr<Reader> m_hReader;
    std::vector<std::unique_ptr<Reader>> m_staleReaders;
    int m_readerCount = 0;
    std::mutex m_askedMutex;
    std::vector<std::function<void()>> m_askedWrites;
    // The operator is told once that "CurSeqNum.DAT" cannot be written, again only after a
    // write that worked.
    FailureNotice m_sequenceFileNotice;
    // The value "CurSeqNum.DAT" should hold, and whether writing it failed: the next ZARN
    // crossing writes it again.
    std::atomic<std::uint32_t> m_sequenceFileValue{0};
    std::atomic<bool> m_sequenceFileOwed{false};
    // Monotonic nanoseconds of the first request written to the TCP decoder since it last sent
    // a byte; 0 when none is waiting for an answer.
    std::atomic<std::int64_t> m_unansweredSince{0};
    // The TCP decoder StartTcpReader was last asked for, on the user-interface thread.
    std::string m_tcpAddress;
    int m_tcpPort = 0;
    std::atomic<bool> m_retrying{false};
    // The TCP bytes received and not yet read, on the reader thread.
    std::array<char, 4096> m_received{};
    std::size_t m_receivedAt = 0;
    std::size_t m_receivedEnd = 0;
    // Bytes the reader has taken from the channel, on the reader thread.
    std::uint64_t m_bytesRead = 0;
};
