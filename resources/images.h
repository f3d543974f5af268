#pragma once

#include <QPixmap>

// The program's own icons and bitmaps by their numbers (resourceids.h), at their natural size;
// a null pixmap for a number the program has no image for.
QPixmap LoadIconResource(int id);
QPixmap LoadBitmapResource(int id);
