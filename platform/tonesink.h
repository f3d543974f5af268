#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// Where played tones go. A timing desk PC often has no sound device, and that must never stop
// the program: the null sink stands in for a missing device and refuses to open, so whoever
// plays tones sees "no output" and carries on.

struct ToneFormat
{
    int samplesPerSecond = 44100;
    int channels = 1;
    int bitsPerSample = 8;
};

class ToneSink
{
public:
    virtual ~ToneSink();

    // False when no device can play this format.
    virtual bool Open(const ToneFormat &format) = 0;
    // Queues one block of unsigned samples; 'done' runs, on the sink's own thread, once the
    // block has been played or dropped. False when the block cannot be queued.
    virtual bool Write(const std::uint8_t *data, std::size_t length, std::function<void()> done) = 0;
    // Drops what waits (each 'done' still runs) and releases the device.
    virtual void Close() = 0;
};

std::unique_ptr<ToneSink> MakeNullToneSink();
// The system's default sound device.
std::unique_ptr<ToneSink> MakeAlsaToneSink();

// A sink already opened with the format: the sound device where one opens, else the null sink
// (not open). 'opened' tells which.
std::unique_ptr<ToneSink> OpenToneSink(const ToneFormat &format, bool *opened);
