#pragma once

#include <chrono>

// How long a test waits for what must happen: enough for a machine ten times slower than a quiet
// one, busy with other work beside the tests. A wait that ends as soon as its condition holds
// costs a quiet run nothing; how fast the thing happens is measured in bench/, never here.
inline constexpr std::chrono::seconds kPatience{30};
