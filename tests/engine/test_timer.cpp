// Pausable clocks: the start at 1001 ms, nested suspension, and the game
// timer following the application timer.
#include "engine/timer.h"
#include "log_capture.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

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

    char address[32];
    std::snprintf(address, sizeof address, "%016llX",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&timer)));
    EXPECT_TRUE(log.Has(std::string("SUSPEND TIMER ") + address + ", count 2"));
    EXPECT_TRUE(log.Has(std::string("ACTIVATE TIMER ") + address + ", count 0"));
    EXPECT_EQ(log.Texts().size(), 5u) << "the refused activation logs nothing";
}

TEST(Timer, PointersPrintAsTheWindowsLibraryPrintsThem)
{
    struct Case {
        std::uintptr_t value;
        const char* text;
    } const cases[] = {
        {0, "0000000000000000"},
        {0xABC, "0000000000000ABC"},
        {0x55595cd70f40, "000055595CD70F40"},
        {~std::uintptr_t{0}, "FFFFFFFFFFFFFFFF"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(FormatPointer(reinterpret_cast<const void*>(c.value)).text, c.text);
}

// Two pauses with time passing in each: both spans stay out of the clock,
// not only the last.
TEST(Timer, EveryPauseIsLeftOutOfTheClock)
{
    CTimer timer;
    timer.Start();
    const double before = TimerSystemTime();
    const double start = timer.GetTime();
    double paused = 0;
    for (int cycle = 0; cycle < 2; ++cycle) {
        platform::SleepMs(5);
        const double from = TimerSystemTime();
        timer.Suspend();
        platform::SleepMs(40);
        timer.Activate();
        paused += TimerSystemTime() - from;
    }
    const double ran = timer.GetTime() - start;
    const double passed = TimerSystemTime() - before;
    // The clock ran for what passed minus both pauses; 80 ms of pauses
    // against a few ms of running leaves no doubt which were counted.
    EXPECT_LE(ran, passed - paused + 2.0);
    EXPECT_LE(ran, passed - 78.0);
    EXPECT_GE(ran, 10.0 - 1.0);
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
