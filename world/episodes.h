// Episodes: named, titled lists of level files with their own pictures, an
// optional life count, a few flags and a sort key, declared with "episode"
// ... "end_episode" and kept in one list for the whole program, ordered by id.
#pragma once

#include "engine/locks.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Flags of an episode.
inline constexpr int kEpisodeNoGameOverScreen = 1; // "no_gameover_screen"
inline constexpr int kEpisodeNoSave = 2;           // "no_save"

// The data version an episode asks for when it names none.
inline constexpr int kDefaultEpisodeVersion = 110;

struct CEpisode {
    CEpisode() = default;
    CEpisode(const CEpisode& other) { *this = other; }
    CEpisode& operator=(const CEpisode& other);

    std::string name;
    std::string title;
    std::string image;
    std::string menuImage;
    std::string highScoresImage;
    std::string bonusBrick;
    // Highest level index reached; kept by the save file and written by the
    // level flow on the physics thread while others read it.
    std::atomic<int> maxLevel{0};
    std::vector<std::string> levels;
    int lives = -1; // -1: not declared
    int flags = 0;
    std::uint8_t id = 255;
};

class CEpisodeList
{
  public:
    static CEpisodeList& CreateInstance();
    // The list, made on first use.
    static CEpisodeList& Instance();
    static void DestroyInstance();

    // Inserts the episode before the first one whose id is greater, or at the
    // end: equal ids keep the order in which they were added.
    void Insert(const CEpisode& episode);
    // Empties the list (tests).
    void Clear();

    int Count() const;
    // Out-of-range indices give "" (texts), 0 (level count, flags), -1
    // (max level, lives).
    std::string GetName(int i) const;
    std::string GetTitle(int i) const;
    std::string GetImage(int i) const;
    std::string GetMenuImage(int i) const;
    std::string GetHighScoresImage(int i) const;
    std::string GetBonusBrick(int i) const;
    int GetLevelCount(int i) const;
    std::string GetLevelName(int i, int j) const;
    int GetMaxLevel(int i) const;
    // Stores the level when 0 <= level < the episode's level count.
    void SetMaxLevel(int i, int level);
    int GetLives(int i) const;
    int GetFlags(int i) const;
    // The index of the first episode of exactly that name, else -1.
    int FindByName(const std::string& name) const;

  private:
    const CEpisode* At(int i) const;

    // Guards the vector: episodes are added by the thread that reads the
    // declaration files while others may already read. A leaf lock.
    mutable CCriticalSection m_lock;
    std::vector<CEpisode> m_episodes;
};

// "episode" ... "end_episode". An episode that asks for a newer data version
// than the program's is logged and left out.
void OnEpisode(const std::string& arguments);
