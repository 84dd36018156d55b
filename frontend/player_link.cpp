#include "frontend/player_link.h"

#include "world/player.h"

#include <algorithm>
#include <mutex>

// The settings and the game are kept here until the script functions' side
// links them to the player (SetAccess); the names are the player's own.
namespace player_link
{

namespace
{

std::mutex g_lock; // guards everything below; a leaf lock
Settings g_settings;
Game g_game;
Access g_access; // empty until the "local" block names them

} // namespace

void SetAccess(const Access& access)
{
    std::lock_guard lock(g_lock);
    g_access = access;
}

Settings GetSettings()
{
    std::unique_lock lock(g_lock);
    if (auto get = g_access.getSettings) {
        lock.unlock();
        return get();
    }
    return g_settings;
}

void SetSettings(const Settings& settings)
{
    std::unique_lock lock(g_lock);
    if (auto set = g_access.setSettings) {
        lock.unlock();
        set(settings);
        return;
    }
    g_settings = settings;
    g_settings.sensitivity = std::clamp(settings.sensitivity, 0.5f, 3.0f);
}

Game GetGame()
{
    std::unique_lock lock(g_lock);
    if (auto get = g_access.getGame) {
        lock.unlock();
        return get();
    }
    return g_game;
}

void SetGame(const Game& game)
{
    std::unique_lock lock(g_lock);
    if (auto set = g_access.setGame) {
        lock.unlock();
        set(game);
        return;
    }
    g_game = game;
}

std::string DifficultyName(int difficulty)
{
    return Player().DifficultyName(difficulty);
}

std::string DefaultRecordName()
{
    return Player().DefaultScoreName();
}

void SetDefaultRecordName(const std::string& name)
{
    Player().SetDefaultScoreName(name);
}

void SetDifficultyName(int difficulty, const std::string& name)
{
    Player().SetDifficultyName(difficulty, name);
}

} // namespace player_link
