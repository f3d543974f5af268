/*
 * Keeps one process-wide text behind a LockedValue, which the setter replaces and the getter hands
 * out by value.
 */
#include "reports/timeremaining.h"

#include "engine/lockedvalue.h"

namespace {

LockedValue<std::string> &TimeRemaining()
{
    static LockedValue<std::string> value;
    return value;
}

} // namespace

void SetTimeRemainingText(const std::string &text)
{
    TimeRemaining().Store(text);
}

std::string TimeRemainingText()
{
    return TimeRemaining().Load();
}
