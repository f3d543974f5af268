/*
 * Turns flag, lap, clock and reset calls into short text records whose form depends on the sign
 * type and the display mode. Each record passes through SendRecord to Send, which queues it for
 * the line's writer while the port is open and drops it otherwise. A sign type that a call does
 * not serve is passed over silently. The type-0 board takes flag and laps in one record, so both
 * values are kept in members between calls and sent together.
 */
#include "links/signwriter.h"

#include "engine/options.h"
#include "engine/windowmessages.h"
#include "links/signtexts.h"
#include "platform/cformat.h"

namespace {

constexpr int kSignBaud = 9600;
// Time the scoreboard is given to show a new flag before anything else is sent to it.
constexpr auto kFlagPause = std::chrono::milliseconds(250);
// What may wait for the board: beyond the newest record of each of its places, some 17 s of
// the line's resets, flags and prefixes.
constexpr std::size_t kMostBytesWaiting = 16 * 1024;

// Indexed by sign type, so the order here must stay in step with the numbers m_signType is
// compared with.
const char *const kSignTypeNames[CSignWriter::kSignTypeCount] = {
    "Daktronics",        "Generic",        "RaceAmerica",
    "Corvanel",          "Corvanel Pylon", "Corvanel Time Attack",
    "Corvanel Time Attack All", "Corvanel Custom 1",
};

const char *FlagText(int flagState)
{
    switch (flagState) {
    case 1:
        return "GREEN";
    case 2:
        return "YELLOW";
    case 3:
        return "RED";
    default:
        return "";
    }
}

} // namespace

// The handler loads the notice target when the line is lost, not when it is built, so a target set
// after construction still gets the message. It is atomic because the line's writer thread reads
// it while the user-interface thread may set it.
CSignWriter::CSignWriter(CRaceData &race)
    : m_race(race), m_line({.name = "Scoreboard", .mostBytesWaiting = kMostBytesWaiting,
                            .slotOf = SignRecordSlot},
                           [this] { PostAppMessage(m_noticeTarget.load(), WM_SIGN_PORT_LOST, 0, 0); })
{
}

CSignWriter::~CSignWriter() = default;

int CSignWriter::OpenPort(int port)
{
    return m_line.Open(port, kSignBaud) ? 1 : 0;
}

void CSignWriter::ClosePort()
{
    m_line.Close();
}

int CSignWriter::Send(const char *bytes, int length)
{
    if (!IsOpen())
        return 0;
    // The bytes are copied into the record, so the caller may reuse its buffer at once. A zero or
    // negative length queues an empty record and still returns 1.
    m_line.Queue(std::string(bytes, static_cast<std::size_t>(length > 0 ? length : 0)));
    return 1;
}

void CSignWriter::PauseForFlag()
{
    if (IsOpen())
        m_line.QueuePause(kFlagPause);
}

void CSignWriter::SendRecord(const std::string &record)
{
    Send(record.data(), static_cast<int>(record.size()));
}

void CSignWriter::SetSignType(int type)
{
    m_signType = type;
}

void CSignWriter::SetLeadingZeros(int on)
{
    m_bLeadingZeros = on;
}

std::string CSignWriter::SignTypeName(int index)
{
    if (index < 0 || index >= kSignTypeCount)
        return {};
    return kSignTypeNames[index];
}

bool CSignWriter::IsRowSign() const
{
    return (m_signType >= 1 && m_signType <= 4) || m_signType == 7;
}

bool CSignWriter::ShowsLaps() const
{
    return m_displayMode == 0 || m_displayMode == 3;
}

bool CSignWriter::ShowsTime() const
{
    return m_displayMode == 1 || m_displayMode == 3;
}

void CSignWriter::ClearBoard()
{
    // Forgotten before the port is checked, so that a board cleared while the port is closed also
    // starts again from an empty table.
    g_SignRows.clear();
    m_lapFigure = 0;
    m_lastQualifyValue = 0.0;
    if (!IsOpen())
        return;
    if (m_signType == 0) {
        // The port is asked again for each row because the line's writer can let it go while the
        // loop runs.
        for (std::uint32_t position = 1; position <= m_positions && IsOpen(); ++position) {
            SendRecord(FormatC("$SR,%u,\"   \",0,\"00:00:00.000\",00000\r\n", position));
            if (g_SendDakSP == 1)
                SendRecord(FormatC("$SP,%u,\"   \",0,\"00:00:00.000\",00000\r\n", position));
        }
    } else if (IsRowSign()) {
        SendRecord("#R\r");
    }
}

void CSignWriter::ClearSignRows()
{
    g_SignRows.clear();
}

void CSignWriter::SendFlagAndLaps()
{
    // The three times are fixed at zero; only the lap figure and the flag word vary, and flag
    // state 0 gives an empty word.
    SendRecord(FormatC("$F,%u,\"00:00:00\",\"00:00:00\",\"00:00:00\",\"%s\"\r\n", m_lapFigure,
                       FlagText(m_flagState)));
}

// The flag state is the race's, so it follows the flag buttons even while the port is closed;
// the board shows it with the next flag-and-laps record.
void CSignWriter::SendFlag(int type0State, const char *colourRecord, bool alsoType2)
{
    if (m_signType == 0) {
        m_flagState = type0State;
        SendFlagAndLaps();
    } else if (m_signType == 3 || m_signType == 4 || (alsoType2 && m_signType == 2)) {
        // An empty flag record goes ahead of the colour. Type 2 gets the pair only when alsoType2
        // is set, which of the flag methods only the red one does.
        SendRecord("#S,\r");
        SendRecord(colourRecord);
    }
}

void CSignWriter::SendGreenFlag()
{
    SendFlag(1, "#S,GREEN\r");
}

void CSignWriter::SendYellowFlag()
{
    SendFlag(2, "#S,YELLOW\r");
}

void CSignWriter::SendRedFlag()
{
    SendFlag(3, "#S,RED\r", true);
}

// The type-0 sign has no white or chequered flag; it goes back to green.
void CSignWriter::SendWhiteFlag()
{
    SendFlag(1, "#S,WHITE\r");
}

void CSignWriter::SendFinishFlag()
{
    SendFlag(1, "#S,FINISH\r");
}

void CSignWriter::SendFlagReset()
{
    if (m_signType == 3 || m_signType == 4)
        SendRecord("#S,\r");
}

void CSignWriter::SendDisplayModeLaps()
{
    if (m_signType == 3 || m_signType == 4)
        SendRecord("#D,LAPS\r");
}

void CSignWriter::SendDisplayModeTime()
{
    if (m_signType == 3 || m_signType == 4)
        SendRecord("#D,TIME\r");
}

void CSignWriter::SendDisplayModeBoth()
{
    if (m_signType == 3)
        SendRecord("#D,BOTH\r");
}

void CSignWriter::SendBrightness(int level)
{
    if (m_signType == 3 || m_signType == 4)
        SendRecord(FormatC("#B,%i\r", level));
}

void CSignWriter::SendCounters()
{
    switch (m_displayMode) {
    case 0:
        SendLapFigure();
        break;
    case 1:
        SendRaceTime();
        break;
    case 3:
        SendLapFigure();
        SendRaceTime();
        break;
    default:
        break;
    }
}

std::string CSignWriter::LapFigureRecord() const
{
    // Both forms pad to at least three characters: 7 gives "007" or two spaces and "7", while 1000
    // takes four.
    return FormatC(m_bLeadingZeros ? "#L,%03u\r" : "#L,%3u\r", m_lapFigure);
}

void CSignWriter::SendLapFigure()
{
    // Type 2 gets this prefix in every display mode, the figure itself only when laps are shown.
    // Having no comma, the prefix matches no slot in SignRecordSlot.
    if (m_signType == 2)
        SendRecord("$SR\r");
    if (m_signType >= 2 && m_signType <= 4 && ShowsLaps())
        SendRecord(LapFigureRecord());
}

void CSignWriter::SendRaceTime()
{
    if (m_signType == 2)
        SendRecord("$SP\r");
}

void CSignWriter::SendClock(double seconds)
{
    // 65 s goes out as "#C,01:05" and a carriage return.
    if ((m_signType == 3 || m_signType == 4) && ShowsTime())
        SendRecord("#C," + SignClockText(seconds) + "\r");
}
