// The player's game as far as the world and its objects need it: score,
// lives, difficulty with its ball speeds, counters and the skull flag.
//
// Interim: the level flow, par times, milestones' pictures and sounds, bonus
// hints and the HUD texts come with the player's own work; until then the
// operations below keep the counters and do nothing else.
#pragma once

#include <atomic>

class CPlayer
{
  public:
    CPlayer();
    CPlayer(const CPlayer&) = delete;
    CPlayer& operator=(const CPlayer&) = delete;

    // Counters and the skull flag back to a new game's values.
    void Reset();
    // 0 easy, 1 normal, 2 hard, 3 expert: the ball speeds of that level;
    // other values change nothing.
    void SetDifficulty(int difficulty);
    void AddScore(int points) { score += points; }
    void SetSkullFlag() { skullFlag = true; }
    // Type 1: maximum ball speed reached; 2: maximum ball count reached.
    // Each is noted once per level. Interim: only the flag is kept.
    void OnMilestone(int type);
    // Interim: no hint window exists yet.
    void ScheduleBonusHint(int kind) { (void)kind; }

    float GetMaxBallSpeed() const { return maxBallSpeed.load(); }
    float GetMinBallSpeed() const { return minBallSpeed.load(); }
    float GetStartBallSpeed() const { return startBallSpeed.load(); }

    // Read by the HUD, the save file and scripts on other threads.
    std::atomic<int> score{0};
    std::atomic<int> lives{3};
    std::atomic<int> difficulty{0};
    std::atomic<int> levelsCleared{0};
    std::atomic<int> bonusesCaught{0};
    std::atomic<int> ballsLost{0};
    std::atomic<int> milestoneFlags{0};
    std::atomic<bool> skullFlag{false};
    std::atomic<float> maxBallSpeed{350.0f};
    std::atomic<float> minBallSpeed{100.0f};
    std::atomic<float> startBallSpeed{180.0f};
};

// The one player, made on first use.
CPlayer& Player();
