// The boards of the sign writer: what each sign type shows of the standings, the qualifying
// order and the last crossing, and the rows that go out only when they changed.

#include "links/signwriter.h"

#include "engine/liveoutputs.h"
#include "engine/options.h"
#include "links/signtexts.h"
#include "platform/cformat.h"

#include <cmath>
#include <cstddef>
#include <optional>

namespace {

// The time sent for a racer without a lap time, and on most sign types while the time countdown is
// on.
const char *const kZeroHms = "00:00:00.000";

double TicksToSeconds(std::int64_t ticks)
{
    return static_cast<double>(ticks) / g_TicksPerSecond.load();
}

double LapOf(const CrossingRecord &crossing)
{
    return TicksToSeconds(LiveLapTicks(crossing));
}

// The car as the boards show it, with a stand-in for a racer without a number.
std::string CarOrDefault(const std::string &carNo, const char *whenEmpty)
{
    const std::string clean = SignFieldText(carNo);
    return clean.empty() ? whenEmpty : clean;
}

// The type 0 records carry two characters of the car, so a cleaned "123" goes out as "12"; a
// shorter text stays whole.
std::string FirstTwo(const std::string &carText)
{
    return SignFieldText(carText, true).substr(0, 2);
}

} // namespace

// The caller holds the race-data mutex for every operation below that reads the store.

void CSignWriter::RefreshBoard()
{
    if (!IsOpen())
        return;
    const bool qualifying = m_race.m_bQualify != 0;
    // With g_SendDakSP at 1 a type 0 sign gets both boards at each refresh, the one that fits the
    // session first. The qualifying rows then go out under $SP, which keeps them apart from the
    // $SR rows of the race board.
    if (m_signType == 0) {
        if (qualifying) {
            SendType0QualifyingBoard();
            if (g_SendDakSP == 1)
                SendRaceBoard();
        } else {
            SendRaceBoard();
            if (g_SendDakSP == 1)
                SendType0QualifyingBoard();
        }
    } else if (IsRowSign()) {
        if (qualifying)
            SendQualifyingBoard();
        else
            SendRaceBoard();
    } else if (m_signType == 5) {
        SendTimeAttackBoard();
    } else if (m_signType == 6) {
        SendTimeAttackLastCrossing();
    }
}

// Found through the log's index: a racer who retired early would otherwise make every refresh
// a walk through the whole log.
bool CSignWriter::LastLapSeconds(std::int32_t txId, double *seconds) const
{
    // When the racer has no crossing in the log, the result is false and *seconds keeps the
    // caller's value.
    const std::optional<std::size_t> newest = m_race.NewestEntryOf(txId);
    if (!newest)
        return false;
    *seconds = LapOf(m_race.m_crossings[*newest]);
    return true;
}

RacerRecord CSignWriter::RacerOfLastCrossing() const
{
    // With an empty log the record comes back as constructed, so callers that need a real racer
    // test the log first, as both qualifying boards do.
    RacerRecord racer;
    if (!m_race.m_crossings.empty())
        m_race.m_racers.FindRacer(racer, m_race.m_crossings.back().m_txId);
    return racer;
}

double CSignWriter::PoleSeconds() const
{
    // The first of the sorted racers holds the pole; without any the time is 0.
    if (m_race.m_sortedRacers.IsEmpty())
        return 0.0;
    return TicksToSeconds(m_race.m_sortedRacers[0].m_bestLap);
}

std::uint32_t CSignWriter::ShownLaps(const RacerRecord &racer) const
{
    if (m_race.m_bCountFirstCross)
        return racer.m_laps;
    return racer.m_laps > 0 ? racer.m_laps - 1 : 0;
}

bool CSignWriter::OnBoard(int position) const
{
    // Positions count from 1. Testing that first also keeps a negative position out of the
    // unsigned comparison.
    return position >= 1 && static_cast<std::uint32_t>(position) <= m_positions;
}

void CSignWriter::SendRaceBoard()
{
    const std::uint32_t raceLaps = m_race.m_raceLaps;
    const bool countdown = g_LapCountdown != 0 && raceLaps > 0;
    const bool timeCountdown = g_TimeCountdown != 0;
    int position = 0;
    for (const RacerRecord &racer : m_race.m_racers) {
        // The rows past the board's last position are never sent: the refresh costs what the
        // board shows, whatever the size of the field.
        if (!OnBoard(++position))
            break;
        const std::uint32_t shown = ShownLaps(racer);
        // In a countdown the row shows the laps still to go: of 20 race laps, 5 done gives 15, and
        // 22 done gives 0 rather than a wrapped unsigned number. Without a countdown a racer who
        // has not crossed yet gets no row, though he still uses up his position.
        std::uint32_t laps = shown;
        if (countdown)
            laps = shown > raceLaps ? 0 : raceLaps - shown;
        else if (racer.m_laps == 0)
            continue;

        const std::string car = CarOrDefault(racer.m_carNo, "XX");
        double lap = 0.0;
        const bool crossed = LastLapSeconds(racer.m_txId, &lap);
        std::string timeText;
        // Type 0 shows the last lap even while the time countdown is on; the other types send
        // zeros then. Each case also picks the format its sign is sent.
        switch (m_signType) {
        case 0:
            timeText = crossed ? SignHmsText(lap) : kZeroHms;
            break;
        case 1:
            timeText = crossed && !timeCountdown ? SignShortText(lap) : kZeroHms;
            break;
        case 7:
            timeText = crossed && !timeCountdown ? SignHundredthsText(lap) : "0000";
            break;
        default:
            timeText = crossed && !timeCountdown ? SignHmsText(lap) : kZeroHms;
            break;
        }

        const double best = TicksToSeconds(racer.m_bestLap);
        if (m_signType == 7)
            SendCustomRow(position, car, laps, timeText, racer.m_txId);
        else
            SendPositionRow(position, car, laps, timeText, racer.m_txId, best);
    }
}

// Sends a row by sign type: 0 has its own record, 1 to 4 share another method, and any other type
// gets nothing here. Type 7 goes through SendCustomRow instead.
void CSignWriter::SendPositionRow(int position, const std::string &carText, std::uint32_t laps,
                                  const std::string &timeText, std::int32_t txId,
                                  double bestLapSeconds)
{
    if (!IsOpen() || !OnBoard(position))
        return;
    if (m_signType == 0)
        SendType0Row(position, carText, laps, timeText, txId);
    else if (m_signType >= 1 && m_signType <= 4)
        SendLapAndPositionRow(position, carText, laps, timeText, txId);
}

// Keeps the one lap figure of the board and returns whether it has to be sent. An empty table
// takes the laps of the row being sent; after that the first row decides, and the figure moves
// only in the direction of the count. Counting up from 12, a first row with 13 moves it, while one
// with 11 leaves it at 12. The caller must note whether the table was empty before it updates its
// row, since that update works on the same table.
bool CSignWriter::UpdateLapFigure(bool tableWasEmpty, std::uint32_t laps)
{
    if (tableWasEmpty) {
        m_lapFigure = laps;
        return true;
    }
    const std::uint32_t first = g_SignRows.front().m_laps;
    const bool moves = g_LapCountdown != 0 ? first < m_lapFigure : first > m_lapFigure;
    if (moves)
        m_lapFigure = first;
    return moves;
}

void CSignWriter::SendType0Row(int position, const std::string &carText, std::uint32_t laps,
                               const std::string &timeText, std::int32_t txId)
{
    const bool wasEmpty = g_SignRows.empty();
    // This record carries the lap count, so its rule names the laps too; the #P rows carry none
    // and go by the transponder alone.
    const bool rowChanged = UpdateSignRow(g_SignRows, static_cast<std::uint32_t>(position),
                                          {txId, carText, laps}, SignRowRule::TransponderOrLaps);
    const bool figureChanged = UpdateLapFigure(wasEmpty, laps);
    if (rowChanged) {
        // %.4u fills the laps up with zeros: 7 goes out as 0007.
        SendRecord(FormatC("$SR,%i,\"%s\",%.4u,\"%s\",00000\r\n", position,
                           FirstTwo(carText).c_str(), laps, timeText.c_str()));
    }
    if (figureChanged)
        SendFlagAndLaps();
}

void CSignWriter::SendLapAndPositionRow(int position, const std::string &carText,
                                        std::uint32_t laps, const std::string &timeText,
                                        std::int32_t txId)
{
    const bool wasEmpty = g_SignRows.empty();
    const bool rowChanged = UpdateSignRow(g_SignRows, static_cast<std::uint32_t>(position),
                                          {txId, carText, laps}, SignRowRule::TransponderOnly);
    const bool figureChanged = UpdateLapFigure(wasEmpty, laps);
    const bool pylon = m_signType == 3 || m_signType == 4;
    // The lap figure goes out ahead of the row and does not depend on it: a new lap by the same
    // leader changes the figure while his row stays as it is. Types 3 and 4 get it only when
    // ShowsLaps allows; types 1 and 2 get it as three digits, on type 2 after a bare $SR.
    if (figureChanged) {
        if (pylon) {
            if (ShowsLaps())
                SendRecord(LapFigureRecord());
        } else {
            if (m_signType == 2)
                SendRecord("$SR\r");
            SendRecord(FormatC("#L,%.3u\r", m_lapFigure));
        }
        // Only the leader's lap time reaches a pylon, and only along with a new lap figure.
        if (g_TimeCountdown == 0 && pylon && ShowsTime() && position == 1)
            SendRecord("#T," + timeText + "\r");
    }
    if (!rowChanged)
        return;
    const std::string car = SignFieldText(carText);
    // On a type 2 sign the last position carries the lap figure in a $G record in place of its #P
    // row; with 10 positions that is row 10.
    if (m_signType == 2 && static_cast<std::uint32_t>(position) == m_positions) {
        SendRecord(FormatC("$G,%i,\"%s\",%u,\"00:00:00.000\"\r", position,
                           SignFieldText(carText, true).c_str(), m_lapFigure));
    } else {
        SendRecord(FormatC("#P,%i,%s\r", position, car.c_str()));
    }
}

void CSignWriter::SendCustomRow(int position, const std::string &carText, std::uint32_t laps,
                                const std::string &timeText, std::int32_t txId)
{
    if (!IsOpen() || !OnBoard(position))
        return;
    const bool wasEmpty = g_SignRows.empty();
    const bool rowChanged = UpdateSignRow(g_SignRows, static_cast<std::uint32_t>(position),
                                          {txId, carText, laps}, SignRowRule::TransponderOnly);
    const bool figureChanged = UpdateLapFigure(wasEmpty, laps);
    // The figure is set right in two places and followed by two blanks, so 7 is sent as " 7  ".
    if (figureChanged && ShowsLaps())
        SendRecord(FormatC("#L,%2u  \r", m_lapFigure));
    // In display mode 1 the leader's time goes out under the same #L tag as the lap figure.
    if (figureChanged && g_TimeCountdown == 0 && m_displayMode == 1 && position == 1)
        SendRecord("#L," + timeText + "\r");
    if (rowChanged)
        SendRecord(FormatC("#P,%i,%s\r", position, SignFieldText(carText).c_str()));
}

// Sends every racer at each refresh, with no comparison against the rows sent before and no limit
// on positions. Qualifying shows the best laps in sorted order, otherwise the last laps in race
// order.
void CSignWriter::SendTimeAttackBoard()
{
    int position = 0;
    if (m_race.m_bQualify) {
        for (const RacerRecord &racer : m_race.m_sortedRacers) {
            SendRecord(FormatC("#P,%i,%s,%s\r", ++position, CarOrDefault(racer.m_carNo, "--").c_str(),
                               SignHmsText(TicksToSeconds(racer.m_bestLap)).c_str()));
        }
        return;
    }
    for (const RacerRecord &racer : m_race.m_racers) {
        double lap = 0.0;
        const std::string timeText = LastLapSeconds(racer.m_txId, &lap) ? SignHmsText(lap) : kZeroHms;
        SendRecord(FormatC("#P,%i,%s,%s\r", ++position, CarOrDefault(racer.m_carNo, "XX").c_str(),
                           timeText.c_str()));
    }
}

void CSignWriter::SendTimeAttackLastCrossing()
{
    if (m_race.m_crossings.empty())
        return;
    const CrossingRecord &last = m_race.m_crossings.back();
    RacerRecord racer;
    if (m_race.m_racers.FindRacer(racer, last.m_txId)) {
        SendRecord(FormatC("#P,1,%s,%s\r", SignFieldText(racer.m_carNo).c_str(),
                           SignHmsText(LapOf(last)).c_str()));
    } else {
        // A transponder that belongs to no racer still fills the row, with dashes and a zero time.
        SendRecord("#P,1,--,00:00:00.000\r");
    }
}

void CSignWriter::SendType0QualifyingBoard()
{
    if (m_race.m_crossings.empty())
        return;
    // The laps of the racer who crossed last, less the lap that started his run; a racer
    // without a lap shows 0 rather than a negative count.
    const RacerRecord last = RacerOfLastCrossing();
    const std::uint32_t runLaps = last.m_laps > 0 ? last.m_laps - 1 : 0;
    const double pole = PoleSeconds();
    // The time shown is the lap just finished while the session is being timed, and the pole time
    // before the first full lap, after the finish or when timing is stopped. Each row of this
    // board repeats that one time and the lap count of the racer who crossed last.
    double shown = pole;
    if (m_race.m_bTiming && m_race.m_bFinish != 1 && runLaps != 0)
        shown = LapOf(m_race.m_crossings.back());
    const std::string timeText = SignHmsText(shown);
    // Both formats take the same arguments in the same order, so a change to one has to be made to
    // the other.
    const char *record = g_SendDakSP == 1 ? "$SP,%i,\"%s\",%.4u,\"%s\",00000\r\n"
                                          : "$SR,%i,\"%s\",%.4u,\"%s\",00000\r\n";
    int position = 0;
    for (const RacerRecord &racer : m_race.m_sortedRacers) {
        // Counted before the skip, so a racer without a full lap keeps his place: if the third has
        // none, rows 1, 2 and 4 go out.
        ++position;
        if (racer.m_laps <= 1 || !OnBoard(position))
            continue;
        SendRecord(FormatC(record, position, FirstTwo(CarOrDefault(racer.m_carNo, "XX")).c_str(),
                           runLaps, timeText.c_str()));
    }
}

void CSignWriter::SendQualifyingBoard()
{
    if (m_race.m_crossings.empty())
        return;
    const double pole = PoleSeconds();
    // While nobody is in the qualifying order, each refresh starts the watch again.
    if (m_race.m_sortedRacers.IsEmpty())
        m_countUpWatch.Start(true);

    double value = pole;
    if (m_race.m_bTiming && m_race.m_bFinish != 1) {
        const RacerRecord last = RacerOfLastCrossing();
        // A lap count of 1 means the racer has only crossed to start his run, so there is no lap
        // to show yet. Any other count shows the lap of the last crossing and stops the watch, so
        // the next run starts from 0. With g_CountUpTimer off, the pole time stays up during that
        // first lap.
        if (last.m_laps != 1) {
            value = LapOf(m_race.m_crossings.back());
            m_countUpWatch.Stop();
        } else if (g_CountUpTimer != 0) {
            // The racer has just started his run: the board counts up from his start.
            if (m_countUpWatch.IsRunning()) {
                // Cut down to hundredths: 12345 ms becomes 12.34 s.
                value = std::floor(m_countUpWatch.GetElapsedMs() / 10.0) / 100.0;
            } else {
                value = 0.0;
                m_countUpWatch.Start(true);
            }
        }
    }

    if (m_signType == 2)
        SendRecord("$SP\r");
    // The time goes out only when it differs from the last one sent. The exact comparison works
    // because an unchanged lap or pole is computed from the same ticks and gives the same double.
    if (value != m_lastQualifyValue) {
        switch (m_signType) {
        case 1:
            SendRecord("#T," + SignSecondsAndThousandths(value) + "\r");
            break;
        case 7:
            SendRecord("#L," + SignHundredthsText(value) + "\r");
            break;
        default:
            SendRecord("#T," + SignHmsText(value) + "\r");
            break;
        }
        m_lastQualifyValue = value;
    }

    int position = 0;
    for (const RacerRecord &racer : m_race.m_sortedRacers) {
        ++position;
        // The crossing that started the run is not a lap, so racers with one crossing or none are
        // passed over but keep their place in the numbering.
        const std::uint32_t laps = racer.m_laps > 1 ? racer.m_laps - 1 : 0;
        if (laps == 0 || !OnBoard(position))
            continue;
        const std::string car = CarOrDefault(racer.m_carNo, "XX");
        // These rows are compared with the same g_SignRows table that the race board uses.
        if (UpdateSignRow(g_SignRows, static_cast<std::uint32_t>(position),
                          {racer.m_txId, car, laps}, SignRowRule::TransponderOnly))
            SendRecord(FormatC("#P,%i,%s\r", position, car.c_str()));
    }
}
