#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

class CSerialLine;

// The process-wide values that belong with the decoder link, which its protocols and the demo
// source use as well.

// The decoder's serial line: made on the first serial open, kept for every later one, deleted
// with the link. The bus protocol writes its requests to it directly.
extern std::atomic<CSerialLine *> g_pDecoderLine;
// Guards the link's three status texts; never held while the race-data mutex is taken.
extern std::mutex g_DecoderStatusLock;
// The decoder sequence counter: the bus decoder's next record index, the last ZARN sequence
// handed over, else the count of crossings handed over. Written to the recovery file.
extern std::atomic<std::uint32_t> g_DecoderSeq;
// The bus protocol's state: timing control moves it to the session start, the stop and the
// recovery.
extern std::atomic<std::uint32_t> g_BusState;
// "Sound": a system beep for every decoder crossing handed over.
extern std::atomic<std::uint32_t> g_Sound;

constexpr std::uint32_t kBusStateStopped = 6;
constexpr std::uint32_t kBusStateSessionStart = 11;
constexpr std::uint32_t kBusStateRecover = 12;
