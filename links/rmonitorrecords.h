#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

class CRaceData;

// The records of the RMonitor timing protocol: comma-separated ASCII fields, each line
// beginning with its record tag. The builders return a line without its CR LF; text fields
// stand between double quotes, numbers do not. Numbers and dates are written in the C locale.

// The longest line, CR LF included, that a TCP client is sent.
inline constexpr std::size_t kRMonitorTcpLineLimit = 258;

// A text as a field of a record, in the protocol's ASCII. A field that carried a line break, a
// double quote or a comma would end its record, its quotes or (for readers that split at every
// comma) its field early, so control characters and commas become blanks and double quotes
// single quotes. A Latin-1 letter with a mark goes out as its plain letter ("\xFC" as "u"),
// any other byte beyond ASCII as "?".
std::string RMonitorText(const std::string &text);

// The registration field of a racer: the transponder id when g_RMonRegField is 1, else the
// car number.
std::string RMonitorRegistration(std::int32_t txId, const std::string &carNo);
// The laps a racer is shown with: all of them when the first crossing counts as a lap, else
// one fewer (0 stays 0).
std::uint32_t RMonitorShownLaps(std::uint32_t laps, bool countFirstCross);
// A time of the records: hours, minutes and seconds with g_PrecisionRMon decimals.
std::string RMonitorTime(double seconds);
std::string RMonitorTicksTime(std::int64_t ticks);
// The six-character flag text of the heartbeat for the race's flag state.
std::string RMonitorStatusText(const CRaceData &race);

// $A and $COMP, the competitor; an empty misc text is sent as five blanks.
std::string RMonitorCompetitorRecord(const std::string &registration, const std::string &carNo,
                                     std::int32_t txId, const std::string &firstName,
                                     const std::string &lastName, const std::string &nationality,
                                     int classNo);
std::string RMonitorCompRecord(const std::string &registration, const std::string &carNo,
                               const std::string &firstName, const std::string &lastName,
                               const std::string &nationality, const std::string &misc);
// $B, the run: the text is cut to 40 characters; outside practice "Race " stands before it.
std::string RMonitorRunRecord(int runNo, const std::string &runText, bool practice);
// $C, the class.
std::string RMonitorClassRecord(int classNo, const std::string &className);
// $E, a setting of the track.
std::string RMonitorSettingRecord(const std::string &name, const std::string &value);
// $F, the heartbeat.
std::string RMonitorHeartbeatRecord(int lapsToGo, const std::string &timeToGo,
                                    const std::string &timeOfDay, const std::string &raceTime,
                                    const std::string &flagText);
// $G, a position of the standings.
std::string RMonitorRaceRecord(int position, const std::string &registration, int laps,
                               const std::string &totalTime);
// $H, a place of the qualifying order.
std::string RMonitorQualRecord(int place, const std::string &registration, int bestLapNo,
                               const std::string &bestLapTime);
// $I, the reset, with the local time and date given.
std::string RMonitorInitRecord(const std::tm &localTime);
// $J, a passing.
std::string RMonitorPassingRecord(const std::string &registration, const std::string &lapTime,
                                  const std::string &totalTime);

// The copy of a line (with its CR LF) that TCP clients get: a line past the limit is cut so
// that it still ends with CR LF, and the next record starts on a line of its own.
std::string RMonitorTcpLine(const std::string &line);
// Whether the line is a heartbeat record, by its tag.
bool IsRMonitorHeartbeat(const std::string &line);
