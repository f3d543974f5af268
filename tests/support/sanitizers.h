#pragma once

// Whether this build runs under AddressSanitizer. It keeps freed blocks in a quarantine of its
// own, so the resident size grows with what was freed and says little of what the program
// holds, and its code runs several times slower: the tests leave their bounds on resident
// memory and on stalls to the other builds, while the sanitizer checks memory its own way.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
