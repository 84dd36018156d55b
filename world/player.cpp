#include "world/player.h"

CPlayer::CPlayer()
{
    Reset();
    SetDifficulty(0);
}

void CPlayer::Reset()
{
    score = 0;
    lives = 3;
    levelsCleared = 0;
    bonusesCaught = 0;
    ballsLost = 0;
    milestoneFlags = 0;
    skullFlag = false;
}

void CPlayer::SetDifficulty(int value)
{
    struct Speeds {
        float min, max, start;
    };
    static constexpr Speeds kSpeeds[4] = {
        {100, 350, 180}, {200, 450, 280}, {300, 550, 380}, {300, 550, 380}};
    if (value < 0 || value > 3)
        return;
    difficulty = value;
    minBallSpeed = kSpeeds[value].min;
    maxBallSpeed = kSpeeds[value].max;
    startBallSpeed = kSpeeds[value].start;
}

void CPlayer::OnMilestone(int type)
{
    if (type == 1 || type == 2)
        milestoneFlags |= type;
}

CPlayer& Player()
{
    static CPlayer player;
    return player;
}
