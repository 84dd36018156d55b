/*
 * Gives script functions access to the player, the world and the save file without keeping any
 * state of its own. Player fields are reached through references to the live atomics, so a write
 * by a script is at once what the game sees; the other calls are forwarded.
 */
#include "api/game_links.h"

#include "frontend/save_file.h"
#include "world/player.h"
#include "world/world.h"

#include <algorithm>
#include <cmath>

// References cannot be bound again, so all of them rely on Player() returning the same object
// throughout.
CPlayerLink::CPlayerLink()
    : score(Player().score), lives(Player().lives), difficulty(Player().difficulty),
      level(Player().level), episode(Player().episode), startLives(Player().defaultLives),
      chosenEpisode(Player().chosenEpisode), difficultySetting(Player().difficultySetting),
      hints(Player().hintsOn)
{
}

void CPlayerLink::NewGame()
{
    Player().NewGame();
}

void CPlayerLink::SetDifficulty(int d)
{
    Player().SetDifficulty(d);
}

CPlayerLink& PlayerLink()
{
    // Built on the first call, which is also when Player() is first needed here.
    static CPlayerLink player;
    return player;
}

namespace world_link
{
void SetEndedByRequest()
{
    World().endedByRequest = true;
}
bool EndedByRequest()
{
    return World().endedByRequest;
}
void SetSensitivity(float s)
{
    // A NaN would pass the clamp: it keeps the old value.
    if (std::isnan(s))
        return;
    World().SetSensitivity(s);
}
float GetSensitivity()
{
    return World().GetSensitivity();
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
