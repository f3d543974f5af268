/*
 * Checks that a command table hands back the live button last bound to a command, and null for a
 * command with no button, for a number outside the table and once the button is deleted. Clicks
 * and the enabled state run through the callbacks given with the command.
 */
#include "widgets/commandtable.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QWidget>

// A page finds its buttons through the commands they are bound to, never by their names.
TEST(CommandTable, ABoundButtonIsFoundByItsCommandWhileItLives)
{
    QWidget page;
    int runs = 0;
    bool enabled = true;
    CommandTable commands(&page, {{7, "Seven", {}, 0, [&runs] { ++runs; }, [&enabled] { return enabled; }, false},
                                  {8, "Eight", {}, 0, {}, {}, false}});
    auto *first = new QPushButton(&page);
    auto *second = new QPushButton(&page);
    commands.Bind(first, 7);
    EXPECT_EQ(commands.Button(7), first);
    commands.Bind(second, 7);
    EXPECT_EQ(commands.Button(7), second);
    EXPECT_EQ(commands.Button(8), nullptr);
    EXPECT_EQ(commands.Button(9), nullptr);
    commands.Bind(first, 9);
    EXPECT_EQ(commands.Button(9), nullptr);

    commands.Button(7)->click();
    EXPECT_EQ(runs, 1);
    // Changing the captured flag is not enough: the button's state is checked only after Refresh.
    enabled = false;
    commands.Refresh();
    EXPECT_FALSE(commands.Button(7)->isEnabled());

    delete second;
    EXPECT_EQ(commands.Button(7), nullptr);
}
