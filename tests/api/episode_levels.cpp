// The bundled episode, played headless from the built out.dat: every level of
// its list loads, its "run" script builds the level without a script error,
// and a few seconds of play with the ball in flight log no error. A second
// test checks that the episode as a whole uses every kind of brick, bonus,
// path and light.
#include "api/api_links.h"
#include "api/video_lock.h"
#include "engine/audio_manager.h"
#include "engine/declarations.h"
#include "engine/engine.h"
#include "engine/file_system.h"
#include "engine/script_thread.h"
#include "tests/engine/log_capture.h"
#include "tests/world/level_play.h"
#include "world/bonus.h"
#include "world/brick.h"
#include "world/episodes.h"
#include "world/light.h"
#include "world/physics_controller.h"
#include "world/player.h"
#include "world/world.h"
#include "zrt/engine.h"
#include "zrt/system_function.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace std::chrono_literals;

// Script errors and error dumps, from whichever thread reports them.
struct ScriptErrors {
    std::mutex lock;
    std::vector<std::string> texts;
};

ScriptErrors& Errors()
{
    static ScriptErrors errors;
    return errors;
}

class ErrorSink : public CErrorHandler
{
  public:
    bool Report(const std::string& text) override
    {
        std::lock_guard<std::mutex> guard(Errors().lock);
        Errors().texts.push_back(text);
        return true;
    }
};

// What the levels were seen to use while they ran.
struct Seen {
    std::set<int> shapes;
    std::uint32_t flags = 0;
    std::set<int> bonusKinds; // carried by bricks or falling
    bool group = false, hitHandler = false, destructionHandler = false, collisionHandler = false;
    bool absolutePath = false, relativePath = false;
    std::set<int> lightTypes;
    bool lightPath = false;
};

class BundledEpisode : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        CZrtEngine::DestroyInstance();
        CZrtEngine& zrt = CZrtEngine::Instance();
        SetGetTimeFunc(&GetScriptTime);
        zrt.SetErrorMessageHandler(new ErrorSink);
        zrt.SetErrorDumpHandler(new ErrorSink);
        CFunctionSet::CreateMathInstance()->RegisterMathFunctions(false);
        CFunctionSet::CreateStringInstance()->RegisterStringFunctions(false);
        CFunctionSet::CreateSystemInstance()->RegisterSystemFunctions(false);
        CFunctionSet::CreateArrayInstance()->RegisterArrayFunctions(false);
        CFunctionSet::CreateGameInstance()->RegisterGameFunctions(false);
        zrt.SetProcessEndHook(
            [](CExecutable* process) { CScriptVideoLock::Instance().OnProcessEnd(process); });
        {
            std::lock_guard<std::mutex> guard(Errors().lock);
            Errors().texts.clear();
        }
        // Made on this thread: SDL keeps data per thread that made it.
        AudioManager::Instance();
        // The data folder as the game reads it: out.dat, then loose files.
        g_fileSystem.SetBaseDir(std::string(TESSARINE_DATA_DIR) + "/");
        g_fileSystem.SetCurrentDir("");
        ASSERT_TRUE(g_fileSystem.AddDatFile("out.dat", false));
        CEpisodeList::Instance().Clear();
        CCommandLoader("textures", -1);
        CCommandLoader("episode\\episode", -1);
        CScriptThread::Instance().SetRunner(
            {&RunGameScripts, [] { CZrtEngine::Instance().RequestBreak(); }});
        CScriptThread::Instance().Start();
        Player().hintsOn = false;
    }
    void TearDown() override
    {
        Player().EndLevel();
        Player().hintsOn = true;
        CScriptThread::Instance().Stop();
        CZrtEngine::DestroyInstance();
        CEpisodeList::Instance().Clear();
    }

    static std::vector<std::string> ErrorTexts()
    {
        std::lock_guard<std::mutex> guard(Errors().lock);
        return Errors().texts;
    }
    // Log lines of errors ("- ..."), each with the level it came from.
    std::vector<std::string> LoggedErrors() const
    {
        std::vector<std::string> out;
        for (const std::string& t : log.Texts()) {
            if (t.rfind("- ", 0) == 0)
                out.push_back(t);
        }
        return out;
    }

    // Notes what the level's bricks, bonuses and light use now.
    static void Look(Seen& seen)
    {
        CScopedLock scene(Engine().SceneLock());
        for (const CBrick* b : World().Bricks()) {
            if (b->name == "wall")
                continue;
            seen.shapes.insert(b->shape);
            seen.flags |= b->flags;
            if (b->bonusKind)
                seen.bonusKinds.insert(b->bonusKind);
            seen.group |= b->group != 0;
            seen.hitHandler |= !b->hitHandler.empty();
            seen.destructionHandler |= !b->destructionHandler.empty();
            seen.collisionHandler |=
                !b->collisionHandler.empty() || !b->fixedCollisionHandler.empty();
            if (b->PathIndex() != -1) {
                seen.relativePath |= b->PathRelative();
                seen.absolutePath |= !b->PathRelative();
            }
        }
        for (const CBonus* bonus : World().Bonuses())
            seen.bonusKinds.insert(bonus->kind);
        seen.lightTypes.insert(CLightManager::Instance().GetType());
        seen.lightPath |= CLightManager::Instance().PathRunning();
    }

    // Starts level `index` of episode 0, waits for its "run" to build it, and
    // plays some seconds with the board following the ball.
    void PlayLevel(int index, Seen& seen, int batches = 200)
    {
        Player().NewGame();
        Player().episode = 0;
        Player().level = index;
        Player().SetDifficulty(1);
        Player().StartLevel();
        ASSERT_TRUE(World().IsLevelRunning()) << "level " << index + 1;
        // "run" builds the level before the first check for a cleared level,
        // a second after the start.
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < 900ms) {
            {
                CScopedLock scene(Engine().SceneLock());
                int needed = 0;
                for (const CBrick* b : World().Bricks())
                    needed += (b->flags & CBrick::kNotNeeded) ? 0 : 1;
                if (needed > 0 && CZrtEngine::Instance().FindFunction("run") &&
                    CZrtEngine::Instance().GetProcessCount() == 0)
                    break;
            }
            std::this_thread::sleep_for(5ms);
        }
        Look(seen);
        {
            CScopedLock scene(Engine().SceneLock());
            int needed = 0;
            for (const CBrick* b : World().Bricks())
                needed += (b->flags & CBrick::kNotNeeded) ? 0 : 1;
            EXPECT_GT(needed, 0) << "level " << index + 1 << " has bricks to break within 1 s";
            for (const CBrick* b : World().Bricks()) {
                if (b->name == "wall")
                    continue;
                const CVector2 p = b->GetPosition();
                EXPECT_TRUE(p.x > 10 && p.x < 800 && p.y > 10 && p.y < 700)
                    << "level " << index + 1 << ": a brick at " << p.x << ", " << p.y;
            }
        }
        // Some seconds of play: the board launches the ball and follows it.
        for (int batch = 0; batch < batches; ++batch) {
            const float offsets[] = {-40.0f, 30.0f, -20.0f, 45.0f};
            world_test::PlayerMove(offsets[batch / 50 % 4], false);
            {
                CScopedLock scene(Engine().SceneLock());
                CPhysicsController::RunBatch(20.0f, 1.0);
            }
            if (batch % 20 == 0)
                Look(seen);
            std::this_thread::sleep_for(5ms);
        }
        Look(seen);
        Player().EndLevel();
    }

    engine_test::LogCapture log;
};

TEST_F(BundledEpisode, EveryLevelBuildsAndPlaysWithoutErrors)
{
    ASSERT_GE(CEpisodeList::Instance().Count(), 1);
    const int levels = CEpisodeList::Instance().GetLevelCount(0);
    ASSERT_GE(levels, 1);
    Seen seen;
    for (int i = 0; i < levels; ++i) {
        PlayLevel(i, seen);
        for (const std::string& e : ErrorTexts())
            ADD_FAILURE() << "level " << i + 1 << ": script error: " << e;
        {
            std::lock_guard<std::mutex> guard(Errors().lock);
            Errors().texts.clear();
        }
    }
    for (const std::string& e : LoggedErrors())
        ADD_FAILURE() << "logged: " << e;
}

// The text of every level's map and scripts (the shared script left out: it
// only explains how levels use it).
std::string LevelTexts()
{
    std::string all;
    auto read = [](const std::string& name) {
        const std::unique_ptr<CMemoryFile> f = g_fileSystem.Open(name, -1);
        return f ? std::string(reinterpret_cast<const char*>(f->Data()),
                               static_cast<size_t>(f->Size()))
                 : std::string();
    };
    for (int i = 0; i < CEpisodeList::Instance().GetLevelCount(0); ++i) {
        const std::string map = CEpisodeList::Instance().GetLevelName(0, i);
        const std::string text = read(map);
        all += text;
        const std::string folder = DirName(map);
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string word;
            if (!(words >> word) || word != "zrt_entry")
                continue;
            while (words >> word) {
                if (word != "common.zrt")
                    all += read(folder + word);
            }
        }
    }
    return all;
}

// Levels 1 to 6 and 7 to 12 are written apart; the rows of the second half
// are checked once the episode lists its levels.
TEST_F(BundledEpisode, TheEpisodeUsesEveryKindOfBrickBonusPathAndLight)
{
    const int levels = CEpisodeList::Instance().GetLevelCount(0);
    Seen seen;
    for (int i = 0; i < levels; ++i)
        PlayLevel(i, seen, 40);
    const std::string text = LevelTexts();
    auto has = [&](const std::string& word) { return text.find(word) != std::string::npos; };

    struct Row {
        std::string what;
        bool secondHalf;
        bool used;
    };
    std::vector<Row> rows = {
        {"circle bricks", false, seen.shapes.count(CBrick::kCircle) > 0},
        {"rectangle bricks", false, seen.shapes.count(CBrick::kRectangle) > 0},
        {"triangle bricks", false, seen.shapes.count(CBrick::kTriangle) > 0},
        {"groups", false, seen.group},
        {"hit handlers", false, seen.hitHandler},
        {"destruction handlers", false, seen.destructionHandler},
        {"collision handlers", false, seen.collisionHandler},
        {"absolute paths", true, seen.absolutePath || has("SetBrickPath(")},
        {"relative paths", true,
         seen.relativePath || has("SetBrickRelPath(") || has("SetGroupRelPath(")},
        {"path files", true, has("SetBrickPathFromFile(")},
        {"light off", true, seen.lightTypes.count(CLightManager::kOff) > 0},
        {"directional light", true, seen.lightTypes.count(CLightManager::kDirectional) > 0},
        {"point light", true, seen.lightTypes.count(CLightManager::kPoint) > 0},
        {"light key path", true, seen.lightPath || has("SetLightPath(")},
    };
    for (int bit = 0; bit < 15; ++bit) {
        const std::uint32_t flag = 1u << bit;
        if (flag == 2 || flag == 0x40)
            continue; // no such flags
        std::ostringstream what;
        what << "brick flag 0x" << std::hex << flag;
        rows.push_back({what.str(), false, (seen.flags & flag) != 0});
    }
    for (int kind = 1; kind <= 25; ++kind) {
        const std::string name = BonusNameFromKind(kind);
        rows.push_back({"bonus " + name, kind > 13,
                        seen.bonusKinds.count(kind) > 0 || has("\"" + name + "\"")});
    }
    for (const Row& row : rows) {
        if (row.secondHalf && levels <= 6)
            continue;
        EXPECT_TRUE(row.used) << "no level uses " << row.what;
    }
}

} // namespace
