/*
 * Pure functions of their arguments: none reads a clock or keeps state, so the caller carries
 * budget, deadline and lag flag from pass to pass.
 */
#include "world/physics_timing.h"

namespace physics_timing
{

Batch SplitBudget(float budget)
{
    // A budget of 47.9 becomes 47: 4 full steps and a rest of 7.
    const int whole = static_cast<int>(budget);
    return Batch{whole / 10, whole % 10};
}

double WorldSpeed(double deadline, double lastPassTime)
{
    // 3750 ms before the deadline e is 1250, which gives 0.25.
    const double e = deadline - lastPassTime - 2500.0;
    return e > 0.0 ? e * e / 6250000.0 : 0.0;
}

int SleepMs(double elapsed, float budget)
{
    if (elapsed > budget)
        return 0;
    return static_cast<int>(budget - elapsed);
}

float NextBudget(double elapsed, float budget, double slept)
{
    if (elapsed <= budget) {
        const double over = slept - (budget - elapsed);
        return over > 0.0 ? kMinBudget + static_cast<float>(over) : kMinBudget;
    }
    // With a budget of 20, elapsed 50 gives 30; elapsed 35 gives 15, raised to 20.
    const double late = elapsed - kMinBudget;
    return late > kMinBudget ? static_cast<float>(late) : kMinBudget;
}

Lag HandleLag(float budget, bool lagPause, int gameTimerSuspensions, bool onLagPause)
{
    Lag out{budget, lagPause, false, false};
    if (out.lagPause && out.budget < kLagBudget) {
        out.lagPause = false;
        out.activateTimer = true;
    }
    // The activation above takes this thread's own suspension away first.
    if (gameTimerSuspensions - (out.activateTimer ? 1 : 0) > 0)
        out.budget = 0.0f;
    // Tested after the zeroing above, so a stopped game timer starts no lag pause.
    if (onLagPause && out.budget >= kLagBudget) {
        out.lagPause = true;
        out.suspendTimer = true;
    }
    return out;
}

bool LevelEndDue(double deadline, double passTime, bool bonusFalling)
{
    return deadline > 0.0 && passTime >= deadline && !bonusFalling;
}

} // namespace physics_timing
