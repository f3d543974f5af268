#pragma once

#include "platform/tonesink.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// Samples of a sine tone in 8-bit unsigned PCM, centred on 127 with an amplitude of 125.
void FillSine(std::uint8_t *buffer, int count, int samplesPerSecond, double frequency);

// One playable block of up to one second of samples.
class CToneBuffer
{
public:
    enum State { Free = 0, Ready = 1, Playing = 2 };
    static constexpr int kCapacity = 44100;

    CToneBuffer();
    virtual ~CToneBuffer();

    std::atomic<int> m_state{Free};
    int m_frequency = 0;
    double m_seconds = 0.0;
    int m_length = 0;
    std::vector<std::uint8_t> m_data;
};

// Short sine tones through the sound output, opened when the queue is made and closed when it
// goes. Without a sound device the queue is simply not open and refuses every tone.
class CToneQueue
{
public:
    static constexpr int kBufferCount = 10;

    // On the system's sound output.
    CToneQueue();
    // On the sink given, opened here with the queue's format; null means the system's output.
    explicit CToneQueue(std::unique_ptr<ToneSink> sink);
    ~CToneQueue();
    CToneQueue(const CToneQueue &) = delete;
    CToneQueue &operator=(const CToneQueue &) = delete;

    // Plays a tone of at most one second and sleeps while it sounds: 1, or 0 when the output
    // is not open, the tone is too long or all buffers are playing.
    int PlayTone(int frequency, double seconds);
    bool IsOpened() const { return m_bOpened.load(); }

private:
    void CreateBuffers();
    void OnBlockDone(int index);

    std::atomic<bool> m_bOpened{false};
    int m_sampleRate = 44100;
    ToneFormat m_format;
    std::unique_ptr<ToneSink> m_sink;
    std::array<std::unique_ptr<CToneBuffer>, kBufferCount> m_buffers;
};
