// Pausable clocks: the start at 1001 ms, nested suspension, and the game
// timer following the application timer.
#include "engine/timer.h"
#include "log_capture.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace
{

TEST(Timer, StartsAt1001AndStartsOnce)
{
    const double before = TimerSystemTime();
    CTimer timer;
    ASSERT_TRUE(timer.Start());
    const double time = timer.GetTime();
    const double elapsed = TimerSystemTime() - before;
    EXPECT_GE(time, 1001.0);
    EXPECT_LE(time, 1001.0 + elapsed);
    platform::SleepMs(5);
    const double running = timer.GetTime();
    EXPECT_FALSE(timer.Start()) << "a second start keeps the first";
    EXPECT_GE(timer.GetTime(), running);
}

TEST(Timer, NestedSuspendFreezesUntilTheLastActivate)
{
    engine_test::LogCapture log;
    CTimer timer;
    timer.Start();
    ASSERT_TRUE(timer.Suspend());
    const double frozen = timer.GetTime();
    ASSERT_TRUE(timer.Suspend());
    platform::SleepMs(20);
    EXPECT_TRUE(timer.Activate());
    platform::SleepMs(20);
    EXPECT_EQ(timer.GetTime(), frozen) << "one of two suspensions is still on";
    const double beforeResume = TimerSystemTime();
    EXPECT_TRUE(timer.Activate());
    const double resumed = timer.GetTime();
    // The whole suspended span was taken out once: the clock goes on from
    // where it stopped.
    EXPECT_GE(resumed, frozen);
    EXPECT_LE(resumed, frozen + (TimerSystemTime() - beforeResume));
    EXPECT_FALSE(timer.Activate()) << "a running timer cannot be activated";

    char text[64];
    std::snprintf(text, sizeof text, "SUSPEND TIMER %p, count %i", static_cast<void*>(&timer), 2);
    EXPECT_TRUE(log.Has(text));
    std::snprintf(text, sizeof text, "ACTIVATE TIMER %p, count %i", static_cast<void*>(&timer), 0);
    EXPECT_TRUE(log.Has(text));
    EXPECT_EQ(log.Texts().size(), 5u) << "the refused activation logs nothing";
}

TEST(Timer, ChildFollowsItsParent)
{
    CTimer application, game;
    application.Start();
    game.Start();
    EXPECT_FALSE(application.AddChild(nullptr, true));
    ASSERT_TRUE(application.AddChild(&game, true));
    EXPECT_NEAR(game.GetTime(), application.GetTime(), 1.0) << "the start was copied";

    // An in-game pause, then the window is deactivated: the game timer counts 2.
    game.Suspend();
    application.Suspend();
    EXPECT_EQ(game.SuspendCount(), 2);
    EXPECT_EQ(application.SuspendCount(), 1);
    application.Activate();
    EXPECT_EQ(game.SuspendCount(), 1) << "still paused in game";
    EXPECT_EQ(application.SuspendCount(), 0);
    const double gameFrozen = game.GetTime();
    platform::SleepMs(10);
    EXPECT_EQ(game.GetTime(), gameFrozen);
    EXPECT_GT(application.GetTime(), gameFrozen);

    // An activation of the running parent is refused and leaves the child's
    // in-game pause alone (it used to end it).
    EXPECT_FALSE(application.Activate());
    EXPECT_EQ(game.SuspendCount(), 1);
    game.Activate();
    EXPECT_EQ(game.SuspendCount(), 0);

    // A second child: pausing one child leaves its sibling running.
    CTimer sibling;
    sibling.Start();
    application.AddChild(&sibling, false);
    game.Suspend();
    EXPECT_EQ(sibling.SuspendCount(), 0);
    game.Activate();
    application.Suspend();
    EXPECT_EQ(sibling.SuspendCount(), 1);
    EXPECT_EQ(game.SuspendCount(), 1);
    application.Activate();
    EXPECT_EQ(sibling.SuspendCount(), 0);
}

} // namespace
