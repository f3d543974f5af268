// The pictures of the web page set as a browser would decode them.

#include "reports/webpageset.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

TEST(WebPictures, FlagsAndLogoDecodeAtTheirSizes)
{
    TempDir dir;
    for (const WebPageFile &file : kWebPageSet) {
        const std::string name = file.fileName;
        const bool flag = name.ends_with(".jpg");
        if (!flag && !name.ends_with(".gif"))
            continue;
        const std::string path = dir.File(name);
        ASSERT_EQ(WriteResourceToFile(path, file.resourceId), 1) << name;
        const QImage image(QString::fromStdString(path));
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_EQ(image.size(), flag ? QSize(54, 67) : QSize(250, 100)) << name;
    }
    // The cloth has the flag's colour: the green flag is green where it flies.
    ASSERT_EQ(WriteResourceToFile(dir.File("g.jpg"), 201), 1);
    const QColor cloth = QImage(QString::fromStdString(dir.File("g.jpg"))).pixelColor(30, 20);
    EXPECT_GT(cloth.green(), 2 * cloth.red());
    EXPECT_GT(cloth.green(), 2 * cloth.blue());
}

} // namespace
