/*
 * Plays blocks of 8-bit sound through ALSA's default device. Write copies a block into a queue; a
 * player thread started by Open takes the blocks in order, feeds them to the device and calls each
 * one's done. Close stops that thread first, then calls done for the blocks still queued. Open,
 * Write and Close use m_pcm without the lock, so Close must not overlap a call from another
 * thread.
 */
#include "platform/tonesink.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Without this, a machine with no sound card prints the library's complaints on every start.
void IgnoreAlsaMessages(const char *, int, const char *, int, const char *, ...) {}

class AlsaToneSink : public ToneSink
{
public:
    ~AlsaToneSink() override { Close(); }

    bool Open(const ToneFormat &format) override
    {
        Close();
        static std::once_flag quiet;
        std::call_once(quiet, [] { snd_lib_error_set_handler(IgnoreAlsaMessages); });
        if (format.bitsPerSample != 8)
            return false;
        // Non-blocking, so that a device held by another program fails at once instead of
        // stalling the start of the program.
        if (snd_pcm_open(&m_pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
            m_pcm = nullptr;
            return false;
        }
        if (snd_pcm_set_params(m_pcm, SND_PCM_FORMAT_U8, SND_PCM_ACCESS_RW_INTERLEAVED,
                               static_cast<unsigned>(format.channels),
                               static_cast<unsigned>(format.samplesPerSecond), 1, 100000) < 0) {
            snd_pcm_close(m_pcm);
            // Null again, so that Write refuses blocks and Close does not join a thread that was
            // never started.
            m_pcm = nullptr;
            return false;
        }
        m_channels = format.channels;
        // An earlier Close leaves this true, and the new thread would end at once.
        m_stop = false;
        m_player = std::thread([this] { Play(); });
        return true;
    }

    bool Write(const std::uint8_t *data, std::size_t length, std::function<void()> done) override
    {
        if (!m_pcm)
            return false;
        {
            std::lock_guard lock(m_mutex);
            m_blocks.push_back({std::vector<std::uint8_t>(data, data + length), std::move(done)});
        }
        m_queued.notify_one();
        return true;
    }

    void Close() override
    {
        if (!m_pcm)
            return;
        m_stop = true;
        m_queued.notify_one();
        // Joined before the device is closed, since the player uses m_pcm without a lock. For the
        // same reason done must not call Close: on the player thread it would join itself.
        m_player.join();
        std::deque<Block> dropped;
        {
            std::lock_guard lock(m_mutex);
            dropped.swap(m_blocks);
        }
        // Called outside the lock, so that a done may take its time or queue again without
        // blocking on m_mutex.
        for (Block &block : dropped)
            block.done();
        snd_pcm_drop(m_pcm);
        snd_pcm_close(m_pcm);
        m_pcm = nullptr;
    }

private:
    struct Block
    {
        std::vector<std::uint8_t> samples;
        std::function<void()> done;
    };

    void Play()
    {
        while (!m_stop) {
            Block block;
            {
                std::unique_lock lock(m_mutex);
                // Close sets m_stop without the mutex, so its notify can fall just before the wait
                // begins; the limit keeps that delay to 100 ms.
                m_queued.wait_for(lock, std::chrono::milliseconds(100),
                                  [this] { return m_stop || !m_blocks.empty(); });
                if (m_stop || m_blocks.empty())
                    continue;
                block = std::move(m_blocks.front());
                m_blocks.pop_front();
            }
            PlayBlock(block.samples);
            // Also reached when a stop or a device error cut the block short. Otherwise it means
            // the device has accepted the samples, not that they have been heard.
            block.done();
        }
    }

    void PlayBlock(const std::vector<std::uint8_t> &samples)
    {
        // One byte per sample, so 800 bytes in 2 channels are 400 frames; after 150 written, the
        // next write starts at byte 300.
        const snd_pcm_uframes_t frames = samples.size() / static_cast<std::size_t>(m_channels);
        snd_pcm_uframes_t written = 0;
        while (written < frames && !m_stop) {
            const snd_pcm_sframes_t put = snd_pcm_writei(
                m_pcm, samples.data() + written * static_cast<std::size_t>(m_channels),
                frames - written);
            if (put == -EAGAIN) {
                snd_pcm_wait(m_pcm, 100);
            } else if (put < 0) {
                // After a successful recovery, such as from an underrun, the loop offers the same
                // frames again.
                if (snd_pcm_recover(m_pcm, static_cast<int>(put), 1) < 0)
                    return;
            } else {
                written += static_cast<snd_pcm_uframes_t>(put);
            }
        }
    }

    snd_pcm_t *m_pcm = nullptr;
    int m_channels = 1;
    std::atomic<bool> m_stop{false};
    std::thread m_player;
    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<Block> m_blocks;
};

} // namespace

std::unique_ptr<ToneSink> MakeAlsaToneSink()
{
    return std::make_unique<AlsaToneSink>();
}
