#include "links/tonequeue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <vector>

namespace {

// A sound device that plays nothing and reports blocks done only when told.
class FakeSink : public ToneSink
{
public:
    explicit FakeSink(bool opens) : m_opens(opens) {}

    bool Open(const ToneFormat &format) override
    {
        rate = format.samplesPerSecond;
        return m_opens;
    }
    bool Write(const std::uint8_t *data, std::size_t length, std::function<void()> done) override
    {
        std::lock_guard lock(mutex);
        blocks.emplace_back(data, data + length);
        pending.push_back(std::move(done));
        return true;
    }
    void Close() override { FinishAll(); }

    void FinishAll()
    {
        std::vector<std::function<void()>> taken;
        {
            std::lock_guard lock(mutex);
            taken.swap(pending);
        }
        for (auto &done : taken)
            done();
    }

    std::mutex mutex;
    std::vector<std::vector<std::uint8_t>> blocks;
    std::vector<std::function<void()>> pending;
    int rate = 0;

private:
    bool m_opens;
};

} // namespace

TEST(ToneQueue, SineSamplesAroundTheMiddle)
{
    std::uint8_t samples[4];
    FillSine(samples, 4, 44100, 11025);
    EXPECT_EQ(samples[0], 127);
    EXPECT_EQ(samples[1], 251);
    // A quarter period on, the sine is back through the middle (a little past it, since the
    // constant is not exactly two pi).
    EXPECT_NEAR(samples[2], 127, 1);
    EXPECT_EQ(samples[3], 2);
}

TEST(ToneQueue, PlaysUntilEveryBufferIsBusy)
{
    auto owned = std::make_unique<FakeSink>(true);
    FakeSink *sink = owned.get();
    CToneQueue queue(std::move(owned));
    ASSERT_TRUE(queue.IsOpened());
    EXPECT_EQ(sink->rate, 44100);

    EXPECT_EQ(queue.PlayTone(880, 1.5), 0);
    EXPECT_TRUE(sink->blocks.empty());

    for (int i = 0; i < CToneQueue::kBufferCount; ++i)
        EXPECT_EQ(queue.PlayTone(440, 0.001), 1) << i;
    EXPECT_EQ(queue.PlayTone(440, 0.001), 0);
    ASSERT_EQ(sink->blocks.size(), 10u);
    EXPECT_EQ(sink->blocks[0].size(), 44u);

    // A played block frees its buffer for the next tone.
    sink->FinishAll();
    EXPECT_EQ(queue.PlayTone(440, 0.001), 1);
    sink->FinishAll();
}

TEST(ToneQueue, WithoutASoundDeviceEveryToneIsRefused)
{
    CToneQueue queue(std::make_unique<FakeSink>(false));
    EXPECT_FALSE(queue.IsOpened());
    EXPECT_EQ(queue.PlayTone(440, 0.01), 0);

    CToneQueue nullSink(MakeNullToneSink());
    EXPECT_FALSE(nullSink.IsOpened());
    EXPECT_EQ(nullSink.PlayTone(440, 0.01), 0);
}

// Whatever this machine has: a device that plays, or none at all; and an open, a tone and a
// close that come back (twenty seconds would be a device that never answers).
TEST(ToneQueue, SystemOutputNeverFailsConstruction)
{
    const auto start = std::chrono::steady_clock::now();
    {
        CToneQueue queue;
        if (queue.IsOpened())
            EXPECT_EQ(queue.PlayTone(1000, 0.01), 1);
        else
            EXPECT_EQ(queue.PlayTone(1000, 0.01), 0);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}
