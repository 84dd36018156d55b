// What the high scores, the save file and the score page read of the episode
// list: its count, names, titles and the highest level reached of each.
// Indices count from 0 in list order; an index outside the list gives the
// out-of-range result named beside each call.
#pragma once

#include <string>

namespace episode_view
{

int Count();
std::string Name(int index);  // "" out of range
std::string Title(int index); // "" out of range
int LevelCount(int index);    // 0 out of range
int MaxLevel(int index);      // -1 out of range
// Stores the level when 0 <= level < LevelCount(index); otherwise nothing.
void SetMaxLevel(int index, int level);

// For tests: declares an episode with that many level files (the list
// orders it by id, equal ids in the order of declaration; an empty title
// becomes the name, as the episode block does), and empties the list.
void Insert(const std::string& name, const std::string& title, int levelCount, int id = 255);
void Clear();

} // namespace episode_view
