// Shared by the level-flow tests: an episode of map files written by the
// test, and the play state's calls recorded instead of carried out.
#pragma once

#include "engine/audio_manager.h"
#include "tests/world/world_fixture.h"
#include "world/episodes.h"
#include "world/play_links.h"
#include "world/player.h"

#include <mutex>
#include <string>
#include <vector>

namespace world_test
{

// A level that plays: a ball and a bottom board.
inline constexpr const char* kPlayableMap = "def_ball name flow_ball end_ball\n"
                                            "def_board name flow_board end_board\n"
                                            "add_ball flow_ball\n"
                                            "add_board flow_board bottom\n";

struct PlayRecord {
    std::mutex lock;
    std::vector<std::string> pictures; // message pictures asked for
    std::string entry;                 // the last front-end entry
    int helpScreens = 0;
    std::vector<int> hints;
};

inline PlayRecord& Played()
{
    static PlayRecord record;
    return record;
}

class FlowTest : public WorldTest
{
  protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // Made on this thread: SDL keeps data per thread that made it.
        AudioManager::Instance();
        m_saved = PlayLinks();
        PlayLinks().setFrontEndEntry = [](const std::string& name) {
            std::lock_guard<std::mutex> guard(Played().lock);
            Played().entry = name;
        };
        PlayLinks().showMessagePicture = [](const std::string& name) {
            std::lock_guard<std::mutex> guard(Played().lock);
            Played().pictures.push_back(name);
            return true;
        };
        PlayLinks().openHelpScreen = [] {
            std::lock_guard<std::mutex> guard(Played().lock);
            ++Played().helpScreens;
        };
        PlayLinks().openBonusHint = [](int kind) {
            std::lock_guard<std::mutex> guard(Played().lock);
            Played().hints.push_back(kind);
        };
        {
            std::lock_guard<std::mutex> guard(Played().lock);
            Played().pictures.clear();
            Played().entry.clear();
            Played().helpScreens = 0;
            Played().hints.clear();
        }
        g_gameEndRequest = false;
        Player().NewGame();
        CEpisodeList::Instance().Clear();
    }
    void TearDown() override
    {
        Player().EndLevel();
        g_gameEndRequest = false;
        PlayLinks() = m_saved;
        CEpisodeList::Instance().Clear();
        WorldTest::TearDown();
    }
    // One episode of the given map files (written by the caller).
    static void Episode(const std::vector<std::string>& levels, int flags = 0)
    {
        CEpisode e;
        e.name = "flow";
        e.title = "Flow";
        e.levels = levels;
        e.flags = flags;
        e.id = 1;
        CEpisodeList::Instance().Insert(e);
    }
    static std::string Entry()
    {
        std::lock_guard<std::mutex> guard(Played().lock);
        return Played().entry;
    }
    static std::vector<std::string> Pictures()
    {
        std::lock_guard<std::mutex> guard(Played().lock);
        return Played().pictures;
    }

  private:
    CPlayLinks m_saved;
};

} // namespace world_test
