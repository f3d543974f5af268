/*
 * Cuts a bitmap strip into equal images, giving an empty list when there is nothing to cut.
 */
#include "ui/timing/gridimages.h"

#include "resources/images.h"

#include <QBitmap>

GridImageList LoadGridImageList(int bitmapId, int imageWidth)
{
    GridImageList images;
    const QPixmap strip = LoadBitmapResource(bitmapId);
    if (strip.isNull() || imageWidth <= 0)
        return images;
    // Only whole images count: 50 pixels at 16 each give three, and the last 2 are left out.
    for (int x = 0; x + imageWidth <= strip.width(); x += imageWidth) {
        QPixmap image = strip.copy(x, 0, imageWidth, strip.height());
        image.setMask(image.createMaskFromColor(Qt::white, Qt::MaskInColor));
        images.append(image);
    }
    return images;
}
