// The physics thread's budget arithmetic.
#include "world/physics_timing.h"

#include <gtest/gtest.h>

namespace
{

using namespace physics_timing;

TEST(PhysicsTiming, BudgetBecomesWholeStepsAndOneShortStep)
{
    struct Case {
        float budget;
        int steps, rest;
    };
    const Case cases[] = {{27.0f, 2, 7}, {20.0f, 2, 0},   {20.9f, 2, 0},    {9.99f, 0, 9},
                          {0.0f, 0, 0},  {280.0f, 28, 0}, {1234.5f, 123, 4}};
    for (const Case& c : cases) {
        const Batch b = SplitBudget(c.budget);
        EXPECT_EQ(b.steps, c.steps) << c.budget;
        EXPECT_EQ(b.rest, c.rest) << c.budget;
    }
}

TEST(PhysicsTiming, WorldSlowsToAStopBeforeTheDeadline)
{
    struct Case {
        double before; // ms before the deadline
        double speed;
    };
    const Case cases[] = {{5000, 1.0}, {3750, 0.25}, {2500, 0.0}, {1000, 0.0}, {-10, 0.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(WorldSpeed(10000.0, 10000.0 - c.before), c.speed) << c.before;
}

TEST(PhysicsTiming, NextBudgetCarriesOversleepAndOverrun)
{
    struct Case {
        double elapsed;
        float budget;
        double slept;
        int sleep;
        float next;
    };
    const Case cases[] = {
        {5, 20, 15, 15, 20},      // slept exactly the rest
        {5, 20, 18, 15, 23},      // 3 ms oversleep carried
        {5, 20, 14, 15, 20},      // woke early: nothing carried
        {20, 20, 0, 0, 20},       // no time left, no sleep
        {300, 20, 0, 0, 280},     // late: the overrun less 20
        {35, 20, 0, 0, 20},       // slightly late: at least 20
        {0, 0, 0, 0, 20},         // an empty pass
        {5.5, 27.9f, 22, 22, 20}, // the sleep is truncated
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SleepMs(c.elapsed, c.budget), c.sleep) << c.elapsed << " of " << c.budget;
        EXPECT_FLOAT_EQ(NextBudget(c.elapsed, c.budget, c.slept), c.next)
            << c.elapsed << " of " << c.budget;
    }
}

TEST(PhysicsTiming, LagPauseDropsALongOverrun)
{
    struct Case {
        float budget;
        bool lagPause;
        int suspensions; // of the game timer, before the lag pause ends
        bool onLagPause;
        Lag out;
    };
    const Case cases[] = {
        // 300 ms late with "OnLagPause": the timer stops.
        {280, false, 0, true, {280, true, false, true}},
        // The next pass simulated nothing: a short budget starts it again.
        {20, true, 1, true, {20, false, true, false}},
        // Without "OnLagPause" the overrun is simulated.
        {280, false, 0, false, {280, false, false, false}},
        // A pause of the game (its own suspension) leaves nothing to run.
        {20, false, 1, true, {0, false, false, false}},
        {20, true, 2, true, {0, false, true, false}},
        // Still lagging: stays paused.
        {260, true, 1, true, {0, true, false, false}},
    };
    for (const Case& c : cases) {
        const Lag l = HandleLag(c.budget, c.lagPause, c.suspensions, c.onLagPause);
        EXPECT_FLOAT_EQ(l.budget, c.out.budget) << c.budget << " " << c.suspensions;
        EXPECT_EQ(l.lagPause, c.out.lagPause) << c.budget << " " << c.suspensions;
        EXPECT_EQ(l.activateTimer, c.out.activateTimer) << c.budget;
        EXPECT_EQ(l.suspendTimer, c.out.suspendTimer) << c.budget;
    }
}

TEST(PhysicsTiming, NextLevelWaitsForTheDeadlineAndFallingBonuses)
{
    EXPECT_FALSE(LevelEndDue(-5.0, 100000.0, false)) << "no deadline";
    EXPECT_FALSE(LevelEndDue(5000.0, 4999.0, false));
    EXPECT_TRUE(LevelEndDue(5000.0, 5000.0, false));
    EXPECT_FALSE(LevelEndDue(5000.0, 9000.0, true)) << "a bonus still falls";
}

} // namespace
