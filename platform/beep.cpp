#include "platform/beep.h"

#include <mutex>

namespace {

std::mutex g_beepMutex;
std::function<void()> g_beep;

} // namespace

void SystemBeep()
{
    std::function<void()> beep;
    {
        std::lock_guard lock(g_beepMutex);
        beep = g_beep;
    }
    if (beep)
        beep();
}

std::function<void()> SetBeepHook(std::function<void()> hook)
{
    std::lock_guard lock(g_beepMutex);
    std::swap(g_beep, hook);
    return hook;
}
