/*
 * Plain functions over the one episode list, passing indices on as given; Insert alone does more,
 * building an episode from its parts.
 */
#include "frontend/episode_view.h"

#include "world/episodes.h"

namespace episode_view
{

int Count()
{
    return CEpisodeList::Instance().Count();
}

std::string Name(int index)
{
    return CEpisodeList::Instance().GetName(index);
}

std::string Title(int index)
{
    return CEpisodeList::Instance().GetTitle(index);
}

int LevelCount(int index)
{
    return CEpisodeList::Instance().GetLevelCount(index);
}

int MaxLevel(int index)
{
    return CEpisodeList::Instance().GetMaxLevel(index);
}

void SetMaxLevel(int index, int level)
{
    CEpisodeList::Instance().SetMaxLevel(index, level);
}

void Insert(const std::string& name, const std::string& title, int levelCount, int id)
{
    CEpisode episode;
    episode.name = name;
    episode.title = title.empty() ? name : title;
    // Level file names count from 0: a levelCount of 3 gives level0.map to level2.map, and 0 or
    // less gives none.
    for (int i = 0; i < levelCount; ++i)
        episode.levels.push_back("level" + std::to_string(i) + ".map");
    // Keeps only the low 8 bits: 256 becomes 0.
    episode.id = static_cast<std::uint8_t>(id);
    CEpisodeList::Instance().Insert(episode);
}

void Clear()
{
    CEpisodeList::Instance().Clear();
}

} // namespace episode_view
