#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

class CRaceEngine;
class ProtocolLink;

// What the decoder protocols share: where their readers take bytes, how much one reader pass
// takes, and the status values that decoders without versions or a clock of their own report.

// One byte into *byte and 1, or 0 when none waits: the link's ReadByte, or bytes a test plays.
using DecoderByteSource = std::function<int(char *byte)>;
DecoderByteSource LinkByteSource(ProtocolLink &link);
// The link's bytes that have arrived already: 0 at once when none waits.
DecoderByteSource LinkWaitingByteSource(ProtocolLink &link);

// A pass ends after this many bytes even when more wait, so that a flood on the line can never
// keep the reader from its stop flag. No decoder sends that much in 20 ms.
constexpr std::size_t kMaxBytesPerPass = 4096;

// Marks the interface, the decoder and the daisy decoder found, so that the Setup page counts
// them present; for these decoder types it shows the link's status texts instead of versions.
void MarkDecoderUnitsFound(CRaceEngine &engine);

// Whole seconds from 2000-01-01 00:00:00 to the local wall-clock time of the instant.
std::int64_t LocalSecondsSince2000(std::time_t at);

// The computer's local time now as a clock text: "%H:%M:%S %b %d, %Y".
std::string ComputerClockText(std::time_t now);

// The computer's local time becomes the clock text ("%H:%M:%S %b %d, %Y") and, while timing,
// the session's start time (when none is set yet) or its elapsed time.
void ShowComputerClock(ProtocolLink &link);

// A status report of a decoder type that keeps no clock of its own: both of the above.
void UpdateStatusClock(ProtocolLink &link);

// Up to `count` characters of a received message from `offset`, ending early at a NUL or at
// the end of what was received.
std::string MessageText(const std::uint8_t *data, std::size_t size, std::size_t offset,
                        std::size_t count);
