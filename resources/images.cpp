#include "resources/images.h"

#include <QString>

// The images are compiled into this static library; starting them up explicitly keeps the
// linker from dropping them. Outside any namespace, as the resource's start-up function is.
static void EnsureImages()
{
    static const bool loaded = [] {
        Q_INIT_RESOURCE(images);
        return true;
    }();
    (void)loaded;
}

namespace {

QPixmap Load(const char *kind, int id)
{
    EnsureImages();
    return QPixmap(QStringLiteral(":/%1/%2.png").arg(QLatin1String(kind)).arg(id));
}

} // namespace

QPixmap LoadIconResource(int id)
{
    return Load("icons", id);
}

QPixmap LoadBitmapResource(int id)
{
    return Load("bitmaps", id);
}
