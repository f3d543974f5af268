/*
 * Checks that a name leads to one shared object, that a mutex can be locked again by its holder
 * but times out for another thread, and that an event stays set until reset.
 */
#include "platform/namedsync.h"

#include <gtest/gtest.h>

#include <thread>

TEST(NamedSync, SameNameIsTheSameObject)
{
    EXPECT_EQ(&GetNamedMutex("VKTRaceData"), &GetNamedMutex("VKTRaceData"));
    EXPECT_NE(&GetNamedMutex("VKTRaceData"), &GetNamedMutex("VKTRMonData"));
    EXPECT_EQ(&GetNamedEvent("VKTCommExitApp1"), &GetNamedEvent("VKTCommExitApp1"));
}

TEST(NamedSync, RaceDataMutexIsRecursiveAndTimed)
{
    NamedMutex &mutex = GetNamedMutex("test-recursive");
    TimedLock outer(mutex, std::chrono::milliseconds(10));
    ASSERT_TRUE(outer);
    TimedLock inner(mutex, std::chrono::milliseconds(10));
    EXPECT_TRUE(inner);
    bool otherGotIt = true;
    // Needs a thread of its own, as a third lock on this one would succeed by recursion.
    std::thread other([&] {
        TimedLock attempt(mutex, std::chrono::milliseconds(20));
        otherGotIt = attempt.Locked();
    });
    other.join();
    EXPECT_FALSE(otherGotIt);
}

TEST(NamedSync, ManualResetEventStaysSetUntilReset)
{
    NamedEvent &event = GetNamedEvent("test-event");
    event.Reset();
    EXPECT_FALSE(event.Wait(std::chrono::milliseconds(1)));
    std::thread setter([&] { event.Set(); });
    EXPECT_TRUE(event.Wait(std::chrono::seconds(30)));
    setter.join();
    // A zero wait passes only if the wait before it left the event set.
    EXPECT_TRUE(event.Wait(std::chrono::milliseconds(0)));
    EXPECT_TRUE(event.IsSet());
    event.Reset();
    EXPECT_FALSE(event.IsSet());
}
