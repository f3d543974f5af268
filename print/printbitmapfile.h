#pragma once

#include <string>

class QImage;
struct ReportContext;

// Prints the bitmap file named by the context's text stretched into the context's box (device
// units, not shifted by the horizontal offset). 1 when printed, 0 when the file cannot be read.
int PrintBitmapFile(const ReportContext &context);

// The picture of a Windows bitmap file's bytes: with or without its 14-byte file header, an
// information header (or an older core header), a colour table for 1, 4 and 8 bits per pixel,
// uncompressed pixels (or bit fields at 16 and 32 bits). A null image when the bytes are not
// such a bitmap or are shorter than its headers say.
QImage ReadBitmapImage(const std::string &bytes);
