#include "engine/options.h"

std::atomic<std::uint32_t> g_DemoMode{0};
std::atomic<std::uint32_t> g_ShowTOD{0};
std::atomic<std::uint32_t> g_ShowTODDate{0};
std::atomic<std::uint32_t> g_GMTTime{0};
