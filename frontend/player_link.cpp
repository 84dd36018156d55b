#include "frontend/player_link.h"

#include <algorithm>
#include <array>
#include <mutex>

// Interim: the player and the world's sensitivity are not built yet, so the
// values live here; the player's own fields replace them when it lands.
namespace player_link
{

namespace
{

std::mutex g_lock; // guards everything below; a leaf lock
Settings g_settings;
Game g_game;
std::string g_defaultRecordName = "Player";
std::array<std::string, 4> g_difficultyNames;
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
    std::lock_guard lock(g_lock);
    if (static_cast<unsigned>(difficulty) >= g_difficultyNames.size())
        return {};
    return g_difficultyNames[difficulty];
}

std::string DefaultRecordName()
{
    std::lock_guard lock(g_lock);
    return g_defaultRecordName;
}

void SetDefaultRecordName(const std::string& name)
{
    std::lock_guard lock(g_lock);
    g_defaultRecordName = name;
}

void SetDifficultyName(int difficulty, const std::string& name)
{
    std::lock_guard lock(g_lock);
    if (static_cast<unsigned>(difficulty) < g_difficultyNames.size())
        g_difficultyNames[difficulty] = name;
}

} // namespace player_link
