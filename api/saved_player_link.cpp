#include "api/saved_player_link.h"

#include "api/game_links.h"
#include "frontend/player_link.h"

#include <mutex>

// Interim, like the player stand-in it reads: the fields that stand-in does
// not have (score at level start, play time, hint bits) are kept here.
namespace
{

std::mutex g_lock; // guards g_rest; a leaf lock
player_link::Game g_rest;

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
    world_link::SetSensitivity(s.sensitivity);
}

player_link::Game GetGame()
{
    std::lock_guard lock(g_lock);
    CPlayerLink& p = PlayerLink();
    player_link::Game g = g_rest;
    g.episode = p.episode;
    g.level = p.level;
    g.score = p.score;
    g.lives = p.lives;
    g.difficulty = p.difficulty;
    return g;
}

void SetGame(const player_link::Game& g)
{
    std::lock_guard lock(g_lock);
    g_rest = g;
    CPlayerLink& p = PlayerLink();
    p.episode = g.episode;
    p.level = g.level;
    p.score = g.score;
    p.lives = g.lives;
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
