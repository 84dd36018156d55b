// The engine object's own small rules: game.ini at start-up, the data
// version, and the texture registry.
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/texture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

// The process id and a running number keep the paths apart, both between calls and between test
// programs running at the same time.
std::string WriteIni(const std::string& text)
{
    static int serial = 0;
    std::string path =
        (std::filesystem::temp_directory_path() /
         ("engine_core_" + std::to_string(::getpid()) + "_" + std::to_string(serial++) + ".ini"))
            .string();
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the path is handed out.
    std::ofstream(path) << text;
    return path;
}

// LoadIniSettings switches the program's log; the tests put it back.
struct KeepLogSwitches {
    // Read when the guard is made, so it must be declared before the first LoadIniSettings of a
    // test.
    bool work = g_log.IsWorking();
    ~KeepLogSwitches()
    {
        g_log.SetWork(work);
        g_log.SetImmediateWrite(false);
    }
};

TEST(EngineIni, StartUpKeysAndTheirEdgeCases)
{
    KeepLogSwitches keep;
    struct Case {
        const char* what;
        const char* ini;
        int dataVersion;
        int version; // GetVersion, the signed low byte
        bool logging;
        int timeLimit;
    };
    // GetVersion gives the low byte as a signed number. 300 is 0x12C, whose low byte 0x2C is 44;
    // 200 is 0xC8, which reads as 200 - 256 = -56. Values below 110 are raised first, so 100 gives
    // 110 for both.
    const Case cases[] = {
        {"defaults", "", 110, 110, false, 0},
        {"an old version is raised to 110", "[init]\nversion=100\n", 110, 110, false, 0},
        {"the low byte is signed", "[init]\nversion=300\n", 300, 44, false, 0},
        {"version 200 reads negative", "[init]\nversion=200\n", 200, -56, false, 0},
        {"logging is on unless false", "[log]\nWork=yes\n", 110, 110, true, 0},
        {"false in capitals is off", "[LOG]\nwork=FALSE\n", 110, 110, false, 0},
        {"a time limit in ms", "[Test]\nTime Limit=5000\n", 110, 110, false, 5000},
        {"none in any case is no limit", "[Test]\nTime Limit=none\n", 110, 110, false, 0},
    };
    for (const Case& c : cases) {
        // A fresh engine for each case keeps the settings of one from passing for the defaults of
        // the next.
        CEngine engine;
        std::string path = WriteIni(c.ini);
        // The return value tells whether logging is on.
        EXPECT_EQ(engine.LoadIniSettings(path), c.logging) << c.what;
        EXPECT_EQ(engine.dataVersion, c.dataVersion) << c.what;
        EXPECT_EQ(engine.GetVersion(), c.version) << c.what;
        EXPECT_EQ(engine.testTimeLimit, c.timeLimit) << c.what;
        std::remove(path.c_str());
    }
}

TEST(EngineIni, BrickSettingsAndCaption)
{
    KeepLogSwitches keep;
    CEngine engine;
    std::string path = WriteIni("[init]\nwindow=My Caption\n[bricks]\nComponents=true\n"
                                "Min_Range=5\nPeriod_Max=2500.5\n");
    engine.LoadIniSettings(path);
    EXPECT_EQ(engine.windowCaption, "My Caption");
    // The file says "true", which is not the number 1, so the switch stays off.
    EXPECT_FALSE(engine.bricks.components) << "on only when it equals 1";
    EXPECT_EQ(engine.bricks.minRange, 5);
    // The file has no key for the upper range, so the default of 70 stays beside the minimum it
    // did set.
    EXPECT_EQ(engine.bricks.maxRange, 70);
    EXPECT_FLOAT_EQ(engine.bricks.periodMax, 2500.5f);
    std::remove(path.c_str());
}

TEST(EngineTextures, RegistryRefusesTakenNamesAndKeepsAFilesFirstTexture)
{
    CEngine engine;
    EXPECT_EQ(engine.FindTexture("a"), nullptr) << "an empty registry finds nothing";
    // The accepted textures are allocated and left to the engine; the test does not delete them.
    auto* first = new CTexture("ball_tex", "ball.png");
    auto* sameFile = new CTexture("ball2_tex", "ball.png");
    auto* otherCase = new CTexture("Ball_tex", "BALL.png");
    EXPECT_TRUE(engine.RegisterTexture(first));
    EXPECT_TRUE(engine.RegisterTexture(sameFile));
    EXPECT_TRUE(engine.RegisterTexture(otherCase)) << "names compare with case";
    // This one is refused, so it can live on the stack: the registry must not keep a pointer to
    // it.
    CTexture duplicate("ball_tex", "other.png");
    EXPECT_FALSE(engine.RegisterTexture(&duplicate));

    EXPECT_EQ(engine.FindTexture("ball_tex"), first);
    EXPECT_EQ(engine.FindTexture("Ball_tex"), otherCase);
    // Two textures share ball.png, and the second is still found by its own name, but the file
    // leads to the one registered first.
    EXPECT_EQ(engine.FindTextureByFile("ball.png"), first) << "a file keeps its first texture";
    EXPECT_EQ(engine.FindTextureByFile("BALL.png"), otherCase);
    // A refused texture leaves no trace, not even under its file name.
    EXPECT_EQ(engine.FindTextureByFile("other.png"), nullptr);
}

} // namespace
