#pragma once

#include <string>

// The operator-facing text for the cause of a failed file operation, from its errno value.
std::string FileErrorText(int errorNumber);
