#include "platform/qt/filechooserhook.h"

#include "platform/filechooser.h"

#include <gtest/gtest.h>

TEST(FileChooserHook, FiltersBecomeNameFiltersWithTheirOwnPatterns)
{
    EXPECT_EQ(ChooserNameFilters("BMP Files (*.bmp)|*.bmp|"),
              QStringList({"BMP Files (*.bmp)"}));
    EXPECT_EQ(ChooserNameFilters("All Files (*.*)|*.*||"), QStringList({"All Files (*)"}));
    EXPECT_EQ(ChooserNameFilters("Text|*.txt;*.csv|MDB Files (*.mdb)|*.mdb|"),
              QStringList({"Text (*.txt *.csv)", "MDB Files (*.mdb)"}));
    EXPECT_TRUE(ChooserNameFilters("").isEmpty());
}

TEST(FileChooserHook, WithoutAHookEveryChooserIsCancelled)
{
    const FileChooserHook previous = SetFileChooserHook({});
    FileChooserRequest request;
    request.title = "Pick";
    EXPECT_FALSE(ShowFileChooser(request).chosen);
    SetFileChooserHook(previous);
}
