#pragma once

#include <functional>

// The system's short alert sound (a crossing taken with sound on). The user interface installs
// the sound it makes; without one the beep is silent.
void SystemBeep();
std::function<void()> SetBeepHook(std::function<void()> hook);
