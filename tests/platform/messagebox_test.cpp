/*
 * Checks that a posted box goes to the posted hook when one is set, and is otherwise recorded like
 * any other box.
 */
#include "platform/messagebox.h"
#include "tests/support/messageboxrecorder.h"

#include <gtest/gtest.h>

#include <vector>

TEST(PostedMessageBox, GoesToThePostedHookWithoutWaiting)
{
    MessageBoxRecorder shown;
    std::vector<MessageBoxRequest> posted;
    const PostedMessageBoxHook previous =
        SetPostedMessageBoxHook([&posted](const MessageBoxRequest &request) { posted.push_back(request); });
    PostMessageBox("Disk full", "Tavrick", MB_OK, MB_ICONWARNING);
    // Put back before the assertions: a failed ASSERT_EQ returns at once and would leave a hook
    // that refers to the destroyed vector.
    SetPostedMessageBoxHook(previous);

    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].text, "Disk full");
    EXPECT_EQ(posted[0].icon, MB_ICONWARNING);
    EXPECT_TRUE(shown.Texts().empty());
}

TEST(PostedMessageBox, WithoutAPostedHookIsShownAsAnyBox)
{
    MessageBoxRecorder shown;
    PostMessageBox("Disk full");
    EXPECT_EQ(shown.Texts(), std::vector<std::string>{"Disk full"});
}
