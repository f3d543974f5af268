/*
 * Plays short sine tones through a sink from a fixed set of buffers. PlayTone claims a free buffer
 * by switching its atomic state, fills it, hands it to the sink and sleeps for the length of the
 * tone. The sink's callback frees the buffer again, and the destructor waits for that before it
 * closes the sink.
 */
#include "links/tonequeue.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace {

// The constant the tones were always made with; the pitch is a hair off 2 pi, on purpose.
constexpr double kTwoPi = 6.2832;
// A tone lasts at most a second; a sink that never reports one done is not waited for longer.
constexpr auto kDrainLimit = std::chrono::milliseconds(2000);

} // namespace

void FillSine(std::uint8_t *buffer, int count, int samplesPerSecond, double frequency)
{
    // Samples are unsigned bytes around 127, from 2 to 252, so the wave never leaves the byte
    // range.
    for (int i = 0; i < count; ++i)
        buffer[i] = static_cast<std::uint8_t>(
            static_cast<int>(std::sin(i * kTwoPi / samplesPerSecond * frequency) * 125 + 127));
}

CToneBuffer::CToneBuffer() : m_data(kCapacity, 0) {}

CToneBuffer::~CToneBuffer() = default;

CToneQueue::CToneQueue() : CToneQueue(nullptr) {}

CToneQueue::CToneQueue(std::unique_ptr<ToneSink> sink) : m_sink(std::move(sink))
{
    CreateBuffers();
    if (m_sink) {
        m_bOpened = m_sink->Open(m_format);
    } else {
        bool opened = false;
        m_sink = OpenToneSink(m_format, &opened);
        m_bOpened = opened;
    }
}

CToneQueue::~CToneQueue()
{
    // The sink may still be reading a buffer, and its callback uses this object, so both must
    // outlast the playing tones up to the limit.
    const auto giveUp = std::chrono::steady_clock::now() + kDrainLimit;
    auto playing = [this] {
        for (const auto &buffer : m_buffers)
            if (buffer->m_state.load() == CToneBuffer::Playing)
                return true;
        return false;
    };
    while (playing() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_sink->Close();
}

void CToneQueue::CreateBuffers()
{
    m_format.samplesPerSecond = m_sampleRate;
    for (auto &buffer : m_buffers)
        buffer = std::make_unique<CToneBuffer>();
}

int CToneQueue::PlayTone(int frequency, double seconds)
{
    if (!m_bOpened.load() || seconds > 1.0)
        return 0;
    int index = -1;
    for (int i = 0; i < kBufferCount && index < 0; ++i) {
        // Set anew for each buffer, because a failed exchange overwrites it with the state it
        // found.
        int expected = CToneBuffer::Free;
        if (m_buffers[i]->m_state.compare_exchange_strong(expected, CToneBuffer::Playing))
            index = i;
    }
    // With all buffers playing the tone is skipped, not queued.
    if (index < 0)
        return 0;
    CToneBuffer &buffer = *m_buffers[index];
    buffer.m_frequency = frequency;
    buffer.m_seconds = seconds;
    // At 8000 samples per second, 0.5 s would be 4000 samples; zero or negative seconds give none.
    buffer.m_length = seconds > 0 ? static_cast<int>(seconds * m_sampleRate) : 0;
    FillSine(buffer.m_data.data(), buffer.m_length, m_sampleRate, frequency);
    if (!m_sink->Write(buffer.m_data.data(), static_cast<std::size_t>(buffer.m_length),
                       [this, index] { OnBlockDone(index); })) {
        // No callback is counted on after a failed write, so the buffer is freed here. While
        // m_bOpened is false, further calls return 0 at once.
        m_bOpened = false;
        buffer.m_state = CToneBuffer::Free;
    }
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(seconds * 1000));
    return 1;
}

void CToneQueue::OnBlockDone(int index)
{
    // Only a playing buffer is freed; a call for one that is already free changes nothing.
    int expected = CToneBuffer::Playing;
    m_buffers[index]->m_state.compare_exchange_strong(expected, CToneBuffer::Free);
}
