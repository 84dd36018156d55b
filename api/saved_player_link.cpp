/*
 * Connects the save file to the live player through four callbacks that copy settings and game
 * state to and from plain structs. The callbacks look the player up each time they run, so linking
 * them stores no values.
 */
#include "api/saved_player_link.h"

#include "api/game_links.h"
#include "frontend/player_link.h"
#include "world/player.h"

namespace
{

player_link::Settings GetSettings()
{
    CPlayerLink& p = PlayerLink();
    player_link::Settings s;
    s.chosenEpisode = p.chosenEpisode;
    s.difficultySetting = p.difficultySetting;
    s.hintsOn = p.hints;
    s.sensitivity = world_link::GetSensitivity();
    return s;
}

void SetSettings(const player_link::Settings& s)
{
    CPlayerLink& p = PlayerLink();
    p.chosenEpisode = s.chosenEpisode;
    p.difficultySetting = s.difficultySetting;
    p.hints = s.hintsOn;
    // Goes through the setter, so a loaded value is limited too: 5.0 becomes 3.0, and a NaN keeps
    // the current sensitivity.
    world_link::SetSensitivity(s.sensitivity);
}

player_link::Game GetGame()
{
    CPlayerLink& p = PlayerLink();
    player_link::Game g;
    // These three fields come straight from the player because CPlayerLink has no references to
    // them.
    g.levelStartScore = Player().levelStartScore;
    g.playTime = Player().playTime;
    g.hintBits = Player().hintBits;
    g.episode = p.episode;
    g.level = p.level;
    g.score = p.score;
    g.lives = p.lives;
    g.difficulty = p.difficulty;
    return g;
}

void SetGame(const player_link::Game& g)
{
    CPlayerLink& p = PlayerLink();
    Player().levelStartScore = g.levelStartScore;
    Player().playTime = g.playTime;
    Player().hintBits = g.hintBits;
    p.episode = g.episode;
    p.level = g.level;
    p.score = g.score;
    p.lives = g.lives;
    // Unlike the plain stores above, this can refuse the value: outside 0 to 3 the present
    // difficulty stays.
    p.SetDifficulty(g.difficulty);
}

} // namespace

void LinkSavedPlayerFields()
{
    player_link::Access access;
    access.getSettings = &GetSettings;
    access.setSettings = &SetSettings;
    access.getGame = &GetGame;
    access.setGame = &SetGame;
    player_link::SetAccess(access);
}
