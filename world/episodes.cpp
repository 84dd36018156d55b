#include "world/episodes.h"

#include "engine/declarations.h"
#include "engine/engine.h"
#include "engine/file_system.h"
#include "engine/log.h"
#include "platform/ini_profile.h"

#include <memory>
#include <mutex>

namespace
{

const CCommand s_episodeCommand(OnEpisode, "episode", "end_episode");

std::mutex s_instanceLock;
// Never destroyed by the statics' teardown: objects destroyed at exit may
// still reach it; DestroyInstance deletes it.
CEpisodeList* s_instance = nullptr;
std::atomic<CEpisodeList*> s_current{nullptr};

} // namespace

CEpisode& CEpisode::operator=(const CEpisode& other)
{
    if (this == &other)
        return *this;
    name = other.name;
    title = other.title;
    image = other.image;
    menuImage = other.menuImage;
    highScoresImage = other.highScoresImage;
    bonusBrick = other.bonusBrick;
    maxLevel.store(other.maxLevel.load());
    levels = other.levels;
    lives = other.lives;
    flags = other.flags;
    id = other.id;
    return *this;
}

CEpisodeList& CEpisodeList::CreateInstance()
{
    std::lock_guard<std::mutex> guard(s_instanceLock);
    if (!s_instance) {
        s_instance = new CEpisodeList();
        s_current.store(s_instance, std::memory_order_release);
    }
    return *s_instance;
}

CEpisodeList& CEpisodeList::Instance()
{
    if (CEpisodeList* list = s_current.load(std::memory_order_acquire))
        return *list;
    return CreateInstance();
}

void CEpisodeList::DestroyInstance()
{
    std::lock_guard<std::mutex> guard(s_instanceLock);
    s_current.store(nullptr, std::memory_order_release);
    delete s_instance;
    s_instance = nullptr;
}

void CEpisodeList::Insert(const CEpisode& episode)
{
    CScopedLock guard(m_lock);
    auto at = m_episodes.begin();
    while (at != m_episodes.end() && at->id <= episode.id)
        ++at;
    m_episodes.insert(at, episode);
}

void CEpisodeList::Clear()
{
    CScopedLock guard(m_lock);
    m_episodes.clear();
}

int CEpisodeList::Count() const
{
    CScopedLock guard(m_lock);
    return static_cast<int>(m_episodes.size());
}

const CEpisode* CEpisodeList::At(int i) const
{
    if (i < 0 || i >= static_cast<int>(m_episodes.size()))
        return nullptr;
    return &m_episodes[static_cast<std::size_t>(i)];
}

#define EPISODE_TEXT(Getter, field)                                                                \
    std::string CEpisodeList::Getter(int i) const                                                  \
    {                                                                                              \
        CScopedLock guard(m_lock);                                                                 \
        const CEpisode* e = At(i);                                                                 \
        return e ? e->field : std::string();                                                       \
    }
EPISODE_TEXT(GetName, name)
EPISODE_TEXT(GetTitle, title)
EPISODE_TEXT(GetImage, image)
EPISODE_TEXT(GetMenuImage, menuImage)
EPISODE_TEXT(GetHighScoresImage, highScoresImage)
EPISODE_TEXT(GetBonusBrick, bonusBrick)
#undef EPISODE_TEXT

int CEpisodeList::GetLevelCount(int i) const
{
    CScopedLock guard(m_lock);
    const CEpisode* e = At(i);
    return e ? static_cast<int>(e->levels.size()) : 0;
}

std::string CEpisodeList::GetLevelName(int i, int j) const
{
    CScopedLock guard(m_lock);
    const CEpisode* e = At(i);
    if (!e || j < 0 || j >= static_cast<int>(e->levels.size()))
        return std::string();
    return e->levels[static_cast<std::size_t>(j)];
}

int CEpisodeList::GetMaxLevel(int i) const
{
    CScopedLock guard(m_lock);
    const CEpisode* e = At(i);
    return e ? e->maxLevel.load() : -1;
}

void CEpisodeList::SetMaxLevel(int i, int level)
{
    CScopedLock guard(m_lock);
    CEpisode* e = const_cast<CEpisode*>(At(i));
    if (e && level >= 0 && level < static_cast<int>(e->levels.size()))
        e->maxLevel.store(level);
}

int CEpisodeList::GetLives(int i) const
{
    CScopedLock guard(m_lock);
    const CEpisode* e = At(i);
    return e ? e->lives : -1;
}

int CEpisodeList::GetFlags(int i) const
{
    CScopedLock guard(m_lock);
    const CEpisode* e = At(i);
    return e ? e->flags : 0;
}

int CEpisodeList::FindByName(const std::string& name) const
{
    CScopedLock guard(m_lock);
    for (std::size_t i = 0; i < m_episodes.size(); ++i) {
        if (m_episodes[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

void OnEpisode(const std::string& arguments)
{
    CEpisode episode;
    int version = kDefaultEpisodeVersion;
    // Level names resolve against the folder of the file that declares them.
    const std::string directory = g_fileSystem.GetCurrentDir();
    int pos = 0;
    for (std::string word = GetNextArg(arguments, pos); !word.empty();
         word = GetNextArg(arguments, pos)) {
        if (word == "name")
            episode.name = GetNextArg(arguments, pos);
        else if (word == "title")
            episode.title = GetNextArg(arguments, pos);
        else if (word == "image")
            episode.image = GetNextArg(arguments, pos);
        else if (word == "menu_image")
            episode.menuImage = GetNextArg(arguments, pos);
        else if (word == "highscores_image")
            episode.highScoresImage = GetNextArg(arguments, pos);
        else if (word == "bonus_brick")
            episode.bonusBrick = GetNextArg(arguments, pos);
        else if (word == "levels") {
            for (std::string level = GetNextArg(arguments, pos);
                 !level.empty() && level != "end_levels"; level = GetNextArg(arguments, pos))
                episode.levels.push_back(directory + level);
        } else if (word == "version")
            version = platform::TextToInt(GetNextArg(arguments, pos));
        else if (word == "lives")
            episode.lives = platform::TextToInt(GetNextArg(arguments, pos));
        else if (word == "no_gameover_screen")
            episode.flags |= kEpisodeNoGameOverScreen;
        else if (word == "no_save")
            episode.flags |= kEpisodeNoSave;
        else if (word == "id")
            episode.id =
                static_cast<std::uint8_t>(platform::TextToInt(GetNextArg(arguments, pos)) & 0xFF);
    }
    // The program's data version is compared whole: read as a signed byte, a
    // game.ini version of 128 to 255 would turn negative and refuse every
    // episode.
    const int current = Engine().dataVersion;
    if (current < version) {
        LogPrintf("- Cannot add episode \"%s\": version conflict (%i vs %i (current))",
                  episode.name.c_str(), version, current);
        return;
    }
    if (episode.title.empty())
        episode.title = episode.name;
    CEpisodeList::Instance().Insert(episode);
}
