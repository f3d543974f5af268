#pragma once

#include <string_view>

// Diagnostic text for a developer, not for the operator: written to standard error only when
// the environment variable TAVRICK_DEBUG is set, and dropped otherwise.
void OutputDebugText(std::string_view text);
