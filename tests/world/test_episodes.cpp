// Episodes: the "episode" block, the order by 8-bit id, the version check
// and the accessors' out-of-range answers.
#include "world/episodes.h"

#include "engine/declarations.h"
#include "engine/engine.h"
#include "engine/file_system.h"
#include "tests/engine/log_capture.h"

#include <gtest/gtest.h>

namespace
{

using engine_test::LogCapture;
using engine_test::TempFolder;

// Tests the episode list through the route real declarations take: Run() writes a text file into a
// temporary folder, the command loader reads it back and fills the list, and the test questions
// the accessors. The list, the engine's data version and the file system's base folder are global,
// so they are set before each test and put back after it.
class Episodes : public testing::Test
{
  protected:
    void SetUp() override
    {
        CEpisodeList::Instance().Clear();
        Engine().dataVersion = 110;
        // File names given to the loader are now resolved inside the temporary folder; the slash
        // is part of the prefix.
        g_fileSystem.SetBaseDir(folder.path + "/");
        g_fileSystem.SetCurrentDir("");
    }
    void TearDown() override
    {
        CEpisodeList::Instance().Clear();
        Engine().dataVersion = 110;
        // The folder member is destroyed after TearDown, so the file system must stop pointing at
        // it here.
        g_fileSystem.SetBaseDir("");
    }
    // Runs the declaration text as the file at `name`.
    void Run(const std::string& name, const std::string& text)
    {
        // Only the copy used for writing gets forward slashes. The loader receives the name
        // unchanged, because its folder part, such as "maps\", becomes the prefix of the level
        // names.
        std::string path = name;
        for (char& c : path)
            if (c == '\\')
                c = '/';
        folder.Write(path, text);
        // The constructor does the whole load, so the list is ready when Run() returns.
        CCommandLoader loader(name, -1);
    }
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int i = 0; i < CEpisodeList::Instance().Count(); ++i)
            names.push_back(CEpisodeList::Instance().GetName(i));
        return names;
    }
    TempFolder folder;
};

// Equal ids keep the order of declaration, as "five" and "fiveagain" show. An episode without an
// id comes last here, even after the wrapped 44.
TEST_F(Episodes, SortedByEightBitIdKeepingDeclarationOrder)
{
    Run("eps.txt", "episode name five id 5 end_episode\n"
                   "episode name two id 2 end_episode\n"
                   "episode name nine id 9 end_episode\n"
                   "episode name none end_episode\n"
                   "episode name fiveagain id 5 end_episode\n"
                   "episode name wrapped id 300 end_episode\n");
    // 300 keeps its low 8 bits: 44.
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"two", "five", "fiveagain", "nine", "wrapped", "none"}));
}

TEST_F(Episodes, WordsDefaultsAndLevelsFromTheDeclaringFolder)
{
    // The unknown word is passed over without losing the levels after it. Neither episode has an
    // id, so they stay in the order declared.
    Run("maps\\ep.txt", "episode name main title \"The Main\" image i menu_image m\n"
                        "highscores_image h bonus_brick bb lives 4 no_save no_gameover_screen\n"
                        "unknown_word levels a.map b.map end_levels end_episode\n"
                        "episode name second levels c.map end_episode\n");
    CEpisodeList& list = CEpisodeList::Instance();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetTitle(0), "The Main");
    EXPECT_EQ(list.GetImage(0), "i");
    EXPECT_EQ(list.GetMenuImage(0), "m");
    EXPECT_EQ(list.GetHighScoresImage(0), "h");
    EXPECT_EQ(list.GetBonusBrick(0), "bb");
    EXPECT_EQ(list.GetLives(0), 4);
    EXPECT_EQ(list.GetFlags(0), kEpisodeNoSave | kEpisodeNoGameOverScreen);
    ASSERT_EQ(list.GetLevelCount(0), 2);
    EXPECT_EQ(list.GetLevelName(0, 0), "maps\\a.map");
    EXPECT_EQ(list.GetLevelName(0, 1), "maps\\b.map");
    // An empty title becomes the name; lives not declared stay -1; without
    // "end_levels" the rest of the block is levels.
    EXPECT_EQ(list.GetTitle(1), "second");
    EXPECT_EQ(list.GetLives(1), -1);
    EXPECT_EQ(list.GetFlags(1), 0);
    EXPECT_EQ(list.GetLevelName(1, 0), "maps\\c.map");
    EXPECT_EQ(list.FindByName("second"), 1);
    // The lookup is case-sensitive and answers -1 when nothing matches.
    EXPECT_EQ(list.FindByName("Second"), -1);
}

TEST_F(Episodes, LevelsWithoutTheirEndTakeTheRestOfTheBlock)
{
    Run("eps.txt", "episode name e levels a.map id 3 end_episode\n");
    CEpisodeList& list = CEpisodeList::Instance();
    ASSERT_EQ(list.Count(), 1);
    // "a.map", "id" and "3" all count as levels, so the intended id is never set. The file lies in
    // the root, so the names get no folder prefix.
    EXPECT_EQ(list.GetLevelCount(0), 3);
    EXPECT_EQ(list.GetLevelName(0, 1), "id");
}

TEST_F(Episodes, VersionCheckAgainstTheProgramsDataVersion)
{
    struct Case {
        const char* what;
        int program;
        const char* episodeVersion;
        bool added;
    };
    // An episode is accepted when its version is not above the program's: 120 against 110 is
    // refused, 120 against 120 passes.
    const Case cases[] = {
        {"newer episode refused", 110, "120", false},
        {"older episode accepted", 110, "100", true},
        {"equal accepted", 120, "120", true},
        // Read as a signed byte, 200 would be -56 and refuse everything.
        {"high program version is not negative", 200, "110", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp clears the list once per test, not per case; an episode left from an earlier case
        // would spoil the count.
        CEpisodeList::Instance().Clear();
        Engine().dataVersion = c.program;
        // Must exist before Run(), since the refusal is logged during the load.
        LogCapture log;
        Run("eps.txt",
            std::string("episode name v version ") + c.episodeVersion + " end_episode\n");
        EXPECT_EQ(CEpisodeList::Instance().Count(), c.added ? 1 : 0);
        const std::string line = "- Cannot add episode \"v\": version conflict (" +
                                 std::string(c.episodeVersion) + " vs " +
                                 std::to_string(c.program) + " (current))";
        // Checked both ways: a refusal must log the line and an accepted episode must not.
        EXPECT_EQ(log.Has(line), !c.added);
    }
}

TEST_F(Episodes, OutOfRangeAnswersAndMaxLevelBounds)
{
    Run("eps.txt", "episode name three levels a b c end_levels end_episode\n"
                   "episode name four levels a b c d end_levels end_episode\n");
    CEpisodeList& list = CEpisodeList::Instance();
    // With two episodes the valid indexes are 0 and 1, so these lie just outside on either side.
    for (int i : {-1, 2}) {
        EXPECT_EQ(list.GetName(i), "");
        EXPECT_EQ(list.GetTitle(i), "");
        EXPECT_EQ(list.GetBonusBrick(i), "");
        EXPECT_EQ(list.GetLevelCount(i), 0);
        EXPECT_EQ(list.GetLevelName(i, 0), "");
        EXPECT_EQ(list.GetMaxLevel(i), -1);
        EXPECT_EQ(list.GetLives(i), -1);
        EXPECT_EQ(list.GetFlags(i), 0);
        list.SetMaxLevel(i, 1); // nothing happens
    }
    EXPECT_EQ(list.GetLevelName(0, 3), "");
    EXPECT_EQ(list.GetLevelName(0, -1), "");
    EXPECT_EQ(list.GetMaxLevel(0), 0);
    // Levels count from 0, so 3 is past the end of a three-level episode and the old value stays.
    // The same call on the four-level episode below is its last level and is stored.
    list.SetMaxLevel(0, 3);
    EXPECT_EQ(list.GetMaxLevel(0), 0);
    list.SetMaxLevel(1, 3);
    EXPECT_EQ(list.GetMaxLevel(1), 3);
    // A negative level is ignored rather than stored or clamped to 0.
    list.SetMaxLevel(1, -1);
    EXPECT_EQ(list.GetMaxLevel(1), 3);
}

} // namespace
