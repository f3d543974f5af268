/*
 * Tries the ALSA sink first and swaps in one that refuses everything when it does not open, so
 * callers get an object either way and learn from 'opened' whether it plays.
 */
#include "platform/tonesink.h"

namespace {

class NullToneSink : public ToneSink
{
public:
    bool Open(const ToneFormat &) override { return false; }
    bool Write(const std::uint8_t *, std::size_t, std::function<void()>) override { return false; }
    void Close() override {}
};

} // namespace

ToneSink::~ToneSink() = default;

std::unique_ptr<ToneSink> MakeNullToneSink()
{
    return std::make_unique<NullToneSink>();
}

std::unique_ptr<ToneSink> OpenToneSink(const ToneFormat &format, bool *opened)
{
    std::unique_ptr<ToneSink> sink = MakeAlsaToneSink();
    *opened = sink->Open(format);
    if (!*opened)
        sink = MakeNullToneSink();
    return sink;
}
