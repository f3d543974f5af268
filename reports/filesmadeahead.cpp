#include "reports/filesmadeahead.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// The files handed over at a time: a thread woken costs the system about what a few hundred
// laps take to make (in a virtual machine tens of microseconds), so the writer waits for several.
constexpr std::size_t kBatch = 4;
// The laps a file lists on average, at least, for the set to be made on a thread of its own.
constexpr std::size_t kLapsToHandOver = 2000;
// Texts for two batches, each keeping its room for the files after it: one batch is written
// while the next is made.
constexpr std::size_t kTexts = 2 * kBatch;

// The same, each file made on this thread before it is written.
bool WriteFilesMadeHere(std::size_t count, const std::function<void(std::size_t index, std::string &bytes)> &make,
                        const std::function<bool(std::size_t index, const std::string &bytes)> &write)
{
    std::string bytes;
    for (std::size_t at = 0; at < count; ++at) {
        make(at, bytes);
        if (!write(at, bytes))
            return false;
    }
    return true;
}

} // namespace

bool WriteFilesMadeAhead(std::size_t count, std::size_t laps,
                         const std::function<void(std::size_t index, std::string &bytes)> &make,
                         const std::function<bool(std::size_t index, const std::string &bytes)> &write)
{
    if (laps < count * kLapsToHandOver)
        return WriteFilesMadeHere(count, make, write);
    std::string texts[kTexts];
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t made = 0, written = 0;
    bool stop = false;
    std::exception_ptr failure;
    std::jthread maker([&] {
        try {
            for (std::size_t at = 0; at < count; ++at) {
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return stop || at < written + kTexts; });
                    if (stop)
                        return;
                }
                make(at, texts[at % kTexts]);
                {
                    std::lock_guard lock(mutex);
                    made = at + 1;
                }
                if (made % kBatch == 0 || made == count)
                    changed.notify_all();
            }
        } catch (...) {
            {
                std::lock_guard lock(mutex);
                failure = std::current_exception();
                stop = true;
            }
            changed.notify_all();
        }
    });
    bool ok = true;
    for (std::size_t at = 0; ok && at < count; ++at) {
        if (at % kBatch == 0) {
            std::unique_lock lock(mutex);
            const std::size_t batchEnd = std::min(count, at + kBatch);
            changed.wait(lock, [&] { return failure || made >= batchEnd; });
            if (failure)
                break;
        }
        ok = write(at, texts[at % kTexts]);
        {
            std::lock_guard lock(mutex);
            written = at + 1;
            stop = !ok;
        }
        changed.notify_all();
    }
    maker.join();
    if (failure)
        std::rethrow_exception(failure);
    return ok;
}
