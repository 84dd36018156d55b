#include "api/game_links.h"

#include "frontend/save_file.h"

#include <algorithm>
#include <cmath>

void CPlayerLink::NewGame()
{
    score = 0;
    level = 0;
    lives = startLives.load();
}

void CPlayerLink::SetDifficulty(int d)
{
    difficulty = d;
}

CPlayerLink& PlayerLink()
{
    static CPlayerLink player;
    return player;
}

namespace world_link
{
namespace
{
std::atomic<bool> g_endedByRequest{false};
std::atomic<float> g_sensitivity{1.0f};
} // namespace

void SetEndedByRequest()
{
    g_endedByRequest = true;
}
bool EndedByRequest()
{
    return g_endedByRequest;
}
void SetSensitivity(float s)
{
    // A NaN would pass a plain clamp; it keeps the old value.
    if (std::isnan(s))
        return;
    g_sensitivity = std::clamp(s, 0.5f, 3.0f);
}
float GetSensitivity()
{
    return g_sensitivity;
}
} // namespace world_link

namespace save_link
{
bool CanResume()
{
    return CSaveFile::Instance().CanResume();
}
bool ReadResume()
{
    return CSaveFile::Instance().ReadResume();
}
} // namespace save_link
