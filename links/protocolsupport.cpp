/*
 * Helpers that connect decoder protocols to their link and stand in the computer's clock for a
 * decoder's. UpdateStatusClock marks the units found, then reports the time and, during a session,
 * feeds the race's start or elapsed time.
 */
#include "links/protocolsupport.h"

#include "engine/raceengine.h"
#include "links/protocollink.h"
#include "platform/cformat.h"
#include "platform/clock.h"

namespace {

// 2000-01-01 00:00:00 on the Unix clock.
constexpr std::int64_t kEpoch2000 = 946684800;

} // namespace

DecoderByteSource LinkByteSource(ProtocolLink &link)
{
    // The link is captured by reference and must outlive the returned source.
    return [&link](char *byte) { return link.ReadByte(byte); };
}

DecoderByteSource LinkWaitingByteSource(ProtocolLink &link)
{
    return [&link](char *byte) { return link.ReadWaitingByte(byte); };
}

void MarkDecoderUnitsFound(CRaceEngine &engine)
{
    engine.m_interfaceSerial = 1;
    engine.m_interfaceVerMajor = 1;
    engine.m_interfaceVerMinor = 2;
    engine.m_decoderSerial = 1;
    engine.m_decoderVerMajor = 1;
    engine.m_decoderVerMinor = 1;
    engine.m_daisySerial = 2;
    engine.m_daisyVerMajor = 2;
    engine.m_daisyVerMinor = 2;
}

std::int64_t LocalSecondsSince2000(std::time_t at)
{
    // The bias is subtracted as minutes behind UTC: with a bias of -60, the instant 946684800
    // gives 3600.
    return static_cast<std::int64_t>(at) - 60 * std::int64_t(TimeZoneBiasMinutes(at)) -
           kEpoch2000;
}

std::string ComputerClockText(std::time_t now)
{
    struct tm local {};
    localtime_r(&now, &local);
    return FormatTimeC("%H:%M:%S %b %d, %Y", local);
}

void ShowComputerClock(ProtocolLink &link)
{
    const std::time_t now = std::time(nullptr);
    link.ReportStatus({.clock = ComputerClockText(now)});
    CRaceData &race = link.Engine().RaceData();
    if (race.m_bTiming.load() != 1)
        return;
    const auto seconds = static_cast<double>(LocalSecondsSince2000(now));
    // Zero means no start time yet, so the first call while timing only sets it. With a start of
    // 1000, a call at 1012 makes the elapsed time 12.
    if (race.m_startTimeDec.load() == 0)
        race.m_startTimeDec = seconds;
    else
        race.m_elapsed = seconds - race.m_startTimeDec.load();
}

void UpdateStatusClock(ProtocolLink &link)
{
    MarkDecoderUnitsFound(link.Engine());
    ShowComputerClock(link);
}

std::string MessageText(const std::uint8_t *data, std::size_t size, std::size_t offset,
                        std::size_t count)
{
    std::string text;
    // The size test comes before the byte is read, so an offset past the end gives an empty text.
    for (std::size_t at = offset; at < size && at - offset < count && data[at] != 0; ++at)
        text += static_cast<char>(data[at]);
    return text;
}
