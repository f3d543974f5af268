#pragma once

#include <atomic>
#include <cstdint>

// Process-wide option values that mirror the settings. The main window's settings loader fills
// them at start and the control that edits each keeps it current; any thread may read them.

extern std::atomic<std::uint32_t> g_DemoMode;
extern std::atomic<std::uint32_t> g_ShowTOD;
extern std::atomic<std::uint32_t> g_ShowTODDate;
extern std::atomic<std::uint32_t> g_GMTTime;
