/*
 * Loads the program's icons and a bitmap by resource id and checks that each lookup finds only its
 * own kind.
 */
#include "resources/images.h"
#include "resources/resourceids.h"

#include <gtest/gtest.h>

TEST(Images, EveryNamedImageLoadsAtItsSize)
{
    struct Case { int id; int size; };
    const Case icons[] = {
        {IDI_PROGRAM, 32},     {IDI_ABOUT, 32},        {IDI_START, 32},     {IDI_CAUTION, 32},
        {IDI_FINISH, 32},      {IDI_RED_FLAG, 32},     {IDI_PRE_START, 32}, {IDI_CAUTION_SCORE, 32},
        {IDI_STOP, 32},        {IDI_CONTINUE, 32},     {IDI_MOVE_TOP, 16},  {IDI_MOVE_BOTTOM, 16},
        {IDI_MOVE_UP, 16},     {IDI_MOVE_DOWN, 16},    {IDI_RESET_ORDER, 16}, {IDI_LIGHT_ON, 16},
        {IDI_LIGHT_OFF, 16},
    };
    for (const Case &c : icons) {
        const QPixmap icon = LoadIconResource(c.id);
        // Stops the test at the first icon that fails to load, as the checks after it need a real
        // pixmap.
        ASSERT_FALSE(icon.isNull()) << c.id;
        EXPECT_EQ(icon.size(), QSize(c.size, c.size)) << c.id;
        EXPECT_TRUE(icon.hasAlphaChannel()) << c.id;
    }
    EXPECT_FALSE(LoadBitmapResource(IDB_LAST_LAP).isNull());
    // An unknown id gives a null pixmap. IDI_START loaded as an icon above, so its null as a
    // bitmap comes from the kind asked for, not from a missing image.
    EXPECT_TRUE(LoadIconResource(9999).isNull());
    EXPECT_TRUE(LoadBitmapResource(IDI_START).isNull()) << "icons and bitmaps are apart";
}
