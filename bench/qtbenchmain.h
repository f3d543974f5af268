#pragma once

#include <functional>

// Widgets that a benchmark keeps across runs must go while the application object still exists:
// a release handed here runs after the last benchmark, before the application object goes.
void ReleaseBeforeApplicationEnds(std::function<void()> release);
