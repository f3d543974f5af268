/*
 * Writes text to standard error, one caller at a time.
 */
#include "platform/debugoutput.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

void OutputDebugText(std::string_view text)
{
    // Read once: later changes to the variable have no effect.
    static const bool enabled = std::getenv("TAVRICK_DEBUG") != nullptr;
    if (!enabled)
        return;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}
