#include "frontend/episode_view.h"

#include <mutex>
#include <vector>

// Interim: a list of our own stands for the game's episode list until that
// list is linked in here.
namespace episode_view
{

namespace
{

struct Episode {
    std::string name;
    std::string title;
    int levelCount = 0;
    int maxLevel = 0;
};

std::mutex g_lock; // guards g_episodes; a leaf lock
std::vector<Episode> g_episodes;

bool InRange(int index)
{
    return static_cast<unsigned>(index) < g_episodes.size();
}

} // namespace

int Count()
{
    std::lock_guard lock(g_lock);
    return static_cast<int>(g_episodes.size());
}

std::string Name(int index)
{
    std::lock_guard lock(g_lock);
    return InRange(index) ? g_episodes[index].name : std::string();
}

std::string Title(int index)
{
    std::lock_guard lock(g_lock);
    return InRange(index) ? g_episodes[index].title : std::string();
}

int LevelCount(int index)
{
    std::lock_guard lock(g_lock);
    return InRange(index) ? g_episodes[index].levelCount : 0;
}

int MaxLevel(int index)
{
    std::lock_guard lock(g_lock);
    return InRange(index) ? g_episodes[index].maxLevel : -1;
}

void SetMaxLevel(int index, int level)
{
    std::lock_guard lock(g_lock);
    if (InRange(index) && level >= 0 && level < g_episodes[index].levelCount)
        g_episodes[index].maxLevel = level;
}

void Insert(const std::string& name, const std::string& title, int levelCount, int position)
{
    std::lock_guard lock(g_lock);
    const Episode episode{name, title.empty() ? name : title, levelCount, 0};
    if (static_cast<unsigned>(position) >= g_episodes.size())
        g_episodes.push_back(episode);
    else
        g_episodes.insert(g_episodes.begin() + position, episode);
}

void Clear()
{
    std::lock_guard lock(g_lock);
    g_episodes.clear();
}

} // namespace episode_view
