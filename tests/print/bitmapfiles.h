#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Windows bitmap files made byte by byte for the tests.

// A 24-bit bitmap, rows of 0x00RRGGBB given top row first; with or without the file header,
// rows stored bottom-up (or top-down with a negative height), with an information header of
// the size given (the later versions' fields left 0).
std::string Bitmap24(const std::vector<std::vector<std::uint32_t>> &rows, bool fileHeader = true,
                     bool topDown = false, std::size_t headerSize = 40);
// A bitmap with a colour table: bits 1, 4 or 8, with the information header (40 bytes) or the
// older core header (12 bytes, 3-byte colour entries).
std::string PaletteBitmap(int bits, const std::vector<std::uint32_t> &palette,
                          const std::vector<std::vector<int>> &rows, bool coreHeader = false);
