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
std::array<std::string, 4> g_difficultyNames; // empty until the "local" block names them

} // namespace

Settings GetSettings()
{
    std::lock_guard lock(g_lock);
    return g_settings;
}

void SetSettings(const Settings& settings)
{
    std::lock_guard lock(g_lock);
    g_settings = settings;
    g_settings.sensitivity = std::clamp(settings.sensitivity, 0.5f, 3.0f);
}

Game GetGame()
{
    std::lock_guard lock(g_lock);
    return g_game;
}

void SetGame(const Game& game)
{
    std::lock_guard lock(g_lock);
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
