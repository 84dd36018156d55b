// Script functions of sound and music, episodes and the scene light.
#include "api_fixture.h"

#include "engine/audio_manager.h"
#include "engine/file_system.h"
#include "tests/engine/audio_test_rig.h"
#include "world/episodes.h"
#include "world/light.h"

using namespace api_test;

namespace
{

using Records = std::vector<std::string>;

// The episode list is process-wide and scripts name episodes by position, so it must be empty
// before the first Insert for that episode to get index 0.
class EpisodeFunctions : public ApiTest
{
  protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        CEpisodeList::Instance().Clear();
    }
    void TearDown() override
    {
        CEpisodeList::Instance().Clear();
        ApiTest::TearDown();
    }
};

TEST_F(EpisodeFunctions, GettersGiveTheirPresetsWithoutAnIndexAndOutOfRange)
{
    CEpisode e;
    e.name = "first";
    e.title = "The First";
    e.image = "ep_img";
    e.menuImage = "ep_menu";
    e.highScoresImage = "ep_hs";
    e.levels = {"a.lvl", "b.lvl"};
    e.maxLevel = 1;
    e.id = 1;
    CEpisodeList::Instance().Insert(e);

    EXPECT_EQ(
        Script("rec(EnumEpisodes(), GetEpisodeName(0), GetEpisodeTitle(0), GetEpisodeImage(0), "
               "GetEpisodeMenuImage(0), GetEpisodeHighScoresImage(0), GetEpisodeLevels(0), "
               "GetEpisodeMaxLevel(0));"),
        (Records{"int:1 string:first string:The First string:ep_img string:ep_menu "
                 "string:ep_hs int:2 int:1"}));
    // With one episode in the list, index 1 is already one past the end. The level count falls
    // back to 0 but the highest level to -1, which keeps "no episode" apart from level 0.
    for (const char* args : {"", "1", "-1"}) {
        const std::string a = args;
        EXPECT_EQ(Script("rec(GetEpisodeName(" + a + "), GetEpisodeTitle(" + a +
                         "), GetEpisodeImage(" + a + "), GetEpisodeMenuImage(" + a +
                         "), GetEpisodeHighScoresImage(" + a + "), GetEpisodeLevels(" + a +
                         "), GetEpisodeMaxLevel(" + a + "));"),
                  (Records{"string: string: string: string: string: int:0 int:-1"}))
            << "index '" << a << "'";
    }
}

TEST_F(EpisodeFunctions, BeginGameTakesTheEpisodesLivesOrTheStartLives)
{
    CEpisode withLives;
    withLives.name = "lives";
    withLives.lives = 7;
    withLives.id = 1;
    CEpisode without;
    without.name = "plain";
    without.id = 2;
    CEpisodeList::Instance().Insert(withLives);
    CEpisodeList::Instance().Insert(without);

    // Episode 0 brings 7 lives of its own, which win over the start lives. Episode 1 sets none, so
    // each BeginGame takes the latest SetMaxLives: 3, then 5, then -4 held at 0. The last call
    // puts the setting back to 3.
    EXPECT_EQ(Script("SetDifficulty(2); BeginGame(0, 4); rec(GetPlayerLives(), GetLevel(), "
                     "GetPlayerEpisode(), GetEpisode(), GetPlayerDifficulty(), GetPlayerScore());"
                     "SetMaxLives(3); BeginGame(1, 0); rec(GetPlayerLives(), GetEpisode());"
                     "SetMaxLives(5); BeginGame(1, 0); rec(GetPlayerLives());"
                     "SetMaxLives(-4); BeginGame(1, 0); rec(GetPlayerLives()); SetMaxLives(3);"),
              (Records{"int:7 int:4 int:0 int:0 int:2 int:0", "int:3 int:1", "int:5", "int:0"}));
}

class LightFunctions : public ApiTest
{
  protected:
    void TearDown() override
    {
        CLightManager::Instance().Reset();
        ApiTest::TearDown();
    }
};

// Type 1 needs x and y and drops a third number. Types 0 and 2 need all three, though only type 2
// keeps z. With too few arguments nothing is changed.
TEST_F(LightFunctions, SetLightNeedsTheArgumentsOfItsType)
{
    struct Case {
        const char* args;
        int type;
        float x, y, z;
    } cases[] = {
        {"1, 100, 200", 1, 100, 200, 0},
        {"2, 100, 200", 0, 0, 0, 0},
        {"2, 100, 200, 300", 2, 100, 200, 300},
        {"1, 5, 6, 7", 1, 5, 6, 0},
        {"0, 1, 2, 3", 0, 1, 2, 0},
        {"0, 1, 2", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Without this reset a refused call would show the case before it: "2, 100, 200" would
        // read back as type 1 at 100, 200.
        CLightManager::Instance().Reset();
        Script(std::string("SetLight(") + c.args + ");");
        CLightManager& light = CLightManager::Instance();
        EXPECT_EQ(light.GetType(), c.type) << c.args;
        EXPECT_EQ(light.X(), c.x) << c.args;
        EXPECT_EQ(light.Y(), c.y) << c.args;
        EXPECT_EQ(light.Z(), c.z) << c.args;
    }
}

TEST_F(LightFunctions, GetLightFillsWhatTheTypeHas)
{
    const std::string vars = "int t = 9; float x = 9; float y = 9; float z = 9;";
    CLightManager::Instance().SetLight(2, 1, 2, 3);
    // The variables start at 9 to show which ones GetLight left alone. A type 2 light needs room
    // for z: given three variables, it does not even write t.
    EXPECT_EQ(
        Script(vars + "GetLight(t, x, y, z); rec(t, x, y, z); t = 9; GetLight(t, x, y); rec(t);"),
        (Records{"int:2 float:1 float:2 float:3", "int:9"}));
    // Type 1 has no z, so a fourth variable is accepted but keeps its 9.
    CLightManager::Instance().SetLight(1, 4, 5, 0);
    EXPECT_EQ(Script(vars + "GetLight(t, x, y); rec(t, x, y); GetLight(t, x, y, z); rec(z);"),
              (Records{"int:1 float:4 float:5", "float:9"}));
    EXPECT_EQ(Script("SetLightIntensity(0.25); rec(GetLightIntensity());"),
              (Records{"float:0.25"}));
}

TEST_F(LightFunctions, SetLightPathHandsTheKeysToTheLight)
{
    // Each inner array is a flat run of six numbers mixing floats and integers, so reading the
    // keys must cope with both.
    Script("array keys; array a; a += 0.0; a += 0.0; a += 50.0; a += 0.5; a += 100; a += 0;"
           "array b; b += 10.0; b += 0.0; b += 50.0; b += 0.5; b += 100; b += 0;"
           "keys += a; keys += b; SetLightPath(keys, 1);");
    EXPECT_TRUE(CLightManager::Instance().PathRunning());
}

class SoundFunctions : public ApiTest
{
};

TEST_F(SoundFunctions, LoadSoundAnswersTheNewSlotOrWhetherTheGivenSlotWasFilled)
{
    engine_test::TempFolder folder;
    const std::string oldBase = g_fileSystem.GetBaseDir();
    g_fileSystem.SetBaseDir(folder.path + "/");
    audio_test::WriteBytes(folder, "beep.wav", audio_test::LevelWav(0.5f, 2000));
    AudioManager& audio = AudioManager::Instance();
    // GTEST_SKIP returns from the test at once, so the base folder has to be put back first, or
    // later tests would look in this temporary folder.
    if (!audio.Running()) {
        g_fileSystem.SetBaseDir(oldBase);
        GTEST_SKIP() << "no audio output on this machine";
    }
    const int slots = audio.SoundCount();
    // Slot -1 appends, so the new index equals the sound count taken before the script, and a
    // failure gives -1. A given slot answers 1 or 0 instead. A name that climbs out with ".."
    // fails like a missing file.
    EXPECT_EQ(Script("rec(LoadSound(\"beep.wav\"), LoadSound(\"beep.wav\", -1), "
                     "LoadSound(\"beep.wav\", 3), LoadSound(\"missing.wav\", 3), "
                     "LoadSound(\"missing.wav\", -1), LoadSound(\"../beep.wav\", 4));"),
              (Records{"int:-1 int:" + std::to_string(slots) + " int:1 int:0 int:-1 int:0"}));
    // The two PlaySound calls must not end the script, or rec would record nothing. Volumes are
    // held between 0 and 100: 140 reads back as 100 and -3 as 0. Both are set to 100 again
    // afterwards.
    EXPECT_EQ(Script("PlaySound(3, 1); PlaySound(999); SetSoundVolume(140); SetMusicVolume(-3); "
                     "rec(GetSoundVolume(), GetMusicVolume(), GetStreamLength(), "
                     "AddToMusicQueue(-1), LoadMusic(\"/abs/music.mod\"));"
                     "SetSoundVolume(100); SetMusicVolume(100);"),
              (Records{"int:100 int:0 float:0 int:1 int:-1"}));
    g_fileSystem.SetBaseDir(oldBase);
}

} // namespace
