// The physics thread's budget arithmetic, free of clocks and threads: how a
// pass's budget of game milliseconds becomes steps, how fast the world runs
// before the next level starts, what the next budget is after the pass has
// slept, and when a late pass drops its overrun instead of simulating it.
#pragma once

namespace physics_timing
{

// Game ms of one full step; one full step per whole 10 ms of budget.
inline constexpr double kStepMs = 13.0;
// The least budget of a pass.
inline constexpr float kMinBudget = 20.0f;
// A budget at least this long counts as lag (with "OnLagPause" on).
inline constexpr float kLagBudget = 250.0f;

struct Batch {
    int steps = 0; // full steps of 13 ms
    int rest = 0;  // the last short step's ms (0: none)
};
// The budget truncated: a full step per whole 10 ms, the rest as one step.
Batch SplitBudget(float budget);

// The factor of game time while a level-end deadline runs: full speed until
// 5000 ms before the deadline, quadratically slower to a stop 2500 ms before
// it, stopped after.
double WorldSpeed(double deadline, double lastPassTime);

// Whole ms the pass sleeps when its work took elapsed ms of its budget (0
// when it has nothing left).
int SleepMs(double elapsed, float budget);
// The next pass's budget: 20 plus what the sleep overslept, or, for a pass
// that ran past its budget, its length less 20 (at least 20). slept is the
// measured length of the sleep (unused for a late pass).
float NextBudget(double elapsed, float budget, double slept);

struct Lag {
    float budget;
    bool lagPause;      // the thread holds the application timer suspended
    bool activateTimer; // the application timer is to be activated
    bool suspendTimer;  // the application timer is to be suspended
};
// The lag rules at the end of a pass: a lag pause ends when the budget is
// short again; a stopped game timer gives nothing to simulate; a long budget
// with "OnLagPause" on starts a lag pause. gameTimerSuspensions is the game
// timer's suspension depth before the lag pause's activation.
Lag HandleLag(float budget, bool lagPause, int gameTimerSuspensions, bool onLagPause);

// Whether the next level starts now: a deadline is set, the pass's time has
// reached it and no bonus is falling any more.
bool LevelEndDue(double deadline, double passTime, bool bonusFalling);

} // namespace physics_timing
