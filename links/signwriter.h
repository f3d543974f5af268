#pragma once

#include "engine/racedata.h"
#include "engine/stopwatch.h"
#include "links/devicelinewriter.h"
#include "links/signrow.h"
#include "platform/appmessages.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

// Drives the one trackside scoreboard over its 9600-baud serial line. It turns the standings,
// the qualifying order and the crossing log into the short ASCII records of one of eight sign
// types, remembers what each board position shows so that unchanged rows are not sent again
// (the line carries about 960 characters a second), and reports a lost port once, to the
// target its session hands it.
//
// Every operation runs on the user-interface thread. The boards read the race data store, so
// the caller of every refresh holds the race-data mutex. The records are made there, but sent
// by the line's own writer thread, in order (DeviceLineWriter): no caller waits for the board,
// and a board that takes its time holds nobody who waits for the race data. A board that falls
// behind gets the newest record of each of its places (a position row, the lap figure, the
// flag-and-laps record, the clock), each whole: it is one refresh behind at most. While the
// port is closed nothing is sent and the board as remembered is left alone; the port
// operations, the setters and the resets of ClearBoard work all the same.
class CSignWriter
{
public:
    static constexpr int kSignTypeCount = 8;

    explicit CSignWriter(CRaceData &race);
    virtual ~CSignWriter();
    CSignWriter(const CSignWriter &) = delete;
    CSignWriter &operator=(const CSignWriter &) = delete;

    // Where WM_SIGN_PORT_LOST goes (the session's inbox); none by default.
    void SetNoticeTarget(MessageTarget *target) { m_noticeTarget = target; }

    // 1 when COM `port` opened at 9600 baud, else 0. Records still waiting for the line before
    // are dropped.
    int OpenPort(int port);
    // Records still waiting for the line are dropped.
    void ClosePort();
    // The port is open: its line's writer, which lets it go when it finds it gone, says so.
    bool IsOpen() const { return m_line.IsOpen(); }
    // The only way a record leaves: queued for the line's writer, which sends the records in
    // order. A port found gone when a record's turn comes is closed, WM_SIGN_PORT_LOST posted
    // to the notice target and the records waiting dropped. 1 when queued, else 0.
    int Send(const char *bytes, int length);
    // The board is given time to show a new flag before the next record reaches it; the
    // line's writer keeps the pause, so that the caller goes on at once.
    void PauseForFlag();
    // Until the records queued so far are sent or dropped, at most the time given; true when
    // they are.
    bool WaitUntilSent(std::chrono::milliseconds timeout) { return m_line.WaitUntilSent(timeout); }
    // The board has not taken what it was given: a newer record for a place on it replaces
    // the one waiting.
    bool LineBehind() const { return m_line.Behind(); }

    void SetSignType(int type);
    void SetLeadingZeros(int on);
    // The name of sign type 0..7 for the Setup page's list; empty for any other index.
    static std::string SignTypeName(int index);

    // Brings the board up to date from the race data store.
    void RefreshBoard();
    // One standings row; the line-up window sends its own order through it. The best lap is
    // not shown.
    void SendPositionRow(int position, const std::string &carText, std::uint32_t laps,
                         const std::string &timeText, std::int32_t txId, double bestLapSeconds);
    // Blanks the board and forgets what it showed.
    void ClearBoard();
    // Forgets what the board shows, so that the next refresh sends every row again.
    void ClearSignRows();

    void SendGreenFlag();
    void SendYellowFlag();
    void SendRedFlag();
    void SendWhiteFlag();
    void SendFinishFlag();
    void SendFlagReset();

    void SendDisplayModeLaps();
    void SendDisplayModeTime();
    void SendDisplayModeBoth();
    // Level 1..10.
    void SendBrightness(int level);
    // The lap figure, the race time or both, by the display mode.
    void SendCounters();
    void SendLapFigure();
    void SendRaceTime();
    // The session clock (time left in a race with time countdown).
    void SendClock(double seconds);

    int m_flagState = 0; // type-0 flag: 0 none, 1 green, 2 yellow, 3 red
    int m_signType = 0;
    int m_displayMode = 0; // 0 laps, 1 time, 3 both
    std::uint32_t m_positions = 0;
    // The most position rows the operator can ask a board for.
    static constexpr std::uint32_t kMostPositions = 50;
    int m_bLeadingZeros = 1;
    std::uint32_t m_lapFigure = 0; // laps of board position 1 as last shown
    CStopwatch m_countUpWatch;     // the count-up value of the qualifying boards
    double m_lastQualifyValue = 0.0;

private:
    void SendRecord(const std::string &record);
    void SendFlagAndLaps();
    void SendFlag(int type0State, const char *colourRecord, bool alsoType2 = false);
    std::string LapFigureRecord() const;
    // Types 1-4 and 7: boards of position rows, blanked by one reset record.
    bool IsRowSign() const;
    bool ShowsLaps() const;
    bool ShowsTime() const;

    // Boards.
    void SendRaceBoard();
    void SendTimeAttackBoard();
    void SendTimeAttackLastCrossing();
    void SendType0QualifyingBoard();
    void SendQualifyingBoard();

    // Rows of the race boards.
    void SendType0Row(int position, const std::string &carText, std::uint32_t laps,
                      const std::string &timeText, std::int32_t txId);
    void SendLapAndPositionRow(int position, const std::string &carText, std::uint32_t laps,
                               const std::string &timeText, std::int32_t txId);
    void SendCustomRow(int position, const std::string &carText, std::uint32_t laps,
                       const std::string &timeText, std::int32_t txId);
    // Moves the lap figure towards the first row's laps; true when it took a new value.
    bool UpdateLapFigure(bool tableWasEmpty, std::uint32_t laps);
    bool OnBoard(int position) const;

    // What the boards read of the race data store.
    bool LastLapSeconds(std::int32_t txId, double *seconds) const;
    RacerRecord RacerOfLastCrossing() const;
    double PoleSeconds() const;
    std::uint32_t ShownLaps(const RacerRecord &racer) const;

    CRaceData &m_race;
    std::atomic<MessageTarget *> m_noticeTarget{nullptr};
    // Last: its writer, which reports to the members above, has stopped before they go.
    DeviceLineWriter m_line;
};

