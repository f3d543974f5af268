#pragma once

#include "engine/racedata.h"
#include "engine/stopwatch.h"
#include "links/serialline.h"
#include "links/signrow.h"

#include <cstdint>
#include <memory>
#include <string>

// Drives the one trackside scoreboard over its 9600-baud serial line. It turns the standings,
// the qualifying order and the crossing log into the short ASCII records of one of eight sign
// types, remembers what each board position shows so that unchanged rows are not sent again
// (the line carries about 960 characters a second), and reports a lost port to the main
// window once.
//
// Every operation runs on the user-interface thread. The boards read the race data store, so
// the caller of every refresh holds the race-data mutex. While the port is closed nothing is
// sent and the board as remembered is left alone; the port operations, the setters and the
// resets of ClearBoard work all the same.
class CSignWriter
{
public:
    static constexpr int kSignTypeCount = 8;

    explicit CSignWriter(CRaceData &race);
    virtual ~CSignWriter();
    CSignWriter(const CSignWriter &) = delete;
    CSignWriter &operator=(const CSignWriter &) = delete;

    // 1 when COM `port` opened at 9600 baud, else 0.
    int OpenPort(int port);
    void ClosePort();
    // The only way a record leaves. A port that is gone is closed and WM_SIGN_PORT_LOST posted
    // to the main window; the record is dropped. 1 when written, else 0.
    int Send(const char *bytes, int length);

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
    int m_bPortOpen = 0;
    int m_bLeadingZeros = 1;
    std::unique_ptr<CSerialLine> m_pLine;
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
};

