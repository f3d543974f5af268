#pragma once

#include "grid/gridtypes.h"

// The images of a grid's image list, cut from a bitmap resource that holds them in a row,
// `imageWidth` pixels each; the white of the bitmap is transparent.
GridImageList LoadGridImageList(int bitmapId, int imageWidth);
