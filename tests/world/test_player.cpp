// The player: difficulty and par times, the level flow's rewards and ends,
// the HUD texts, milestones and bonus hints.
#include "world/player.h"

#include "engine/clock_source.h"
#include "engine/declarations.h"
#include "tests/world/flow_fixture.h"
#include "world/board_fire.h"
#include "world/bonus.h"

#include <chrono>
#include <thread>

namespace
{

using world_test::FlowTest;
using world_test::kPlayableMap;

// Game clock time in milliseconds. The tests set the player's start and frame times relative to
// it, so those times lie on the clock that the game itself reads.
double Now()
{
    return GameClock().GetTime();
}

TEST_F(FlowTest, DifficultySetsSpeedsAndParTimes)
{
    struct Case {
        int difficulty;
        float min, max, start;
        int perfect, good;
    };
    // Difficulties 2 and 3 share all speeds and par times, so only the stored difficulty tells the
    // last two rows apart.
    const Case cases[] = {{0, 100, 350, 180, 60000, 180000},
                          {1, 200, 450, 280, 45000, 150000},
                          {2, 300, 550, 380, 30000, 87000},
                          {3, 300, 550, 380, 30000, 87000}};
    for (const Case& c : cases) {
        Player().SetDifficulty(c.difficulty);
        EXPECT_EQ(Player().difficulty.load(), c.difficulty);
        EXPECT_EQ(Player().GetMinBallSpeed(), c.min);
        EXPECT_EQ(Player().GetMaxBallSpeed(), c.max);
        EXPECT_EQ(Player().GetStartBallSpeed(), c.start);
        EXPECT_EQ(Player().GetPerfectTime(), c.perfect);
        EXPECT_EQ(Player().GetGoodTime(), c.good);
    }
    // The loop leaves difficulty 3 set, so reading 3 afterwards shows that 7 was ignored. The
    // check depends on the order of the rows.
    Player().SetDifficulty(7);
    EXPECT_EQ(Player().difficulty.load(), 3) << "other values change nothing";
}

TEST_F(FlowTest, ClearedLevelIsRewardedByItsTime)
{
    struct Case {
        double seconds;
        bool byRequest;
        int award;
    };
    // At difficulty 1 the par times are 45000 and 150000 ms: 25 s beats the perfect time and earns
    // 1000, 100 s beats only the good time and earns 500, and 160 s misses both. The last row
    // repeats the 25 s, so its zero comes from the request flag alone.
    const Case cases[] = {{25, false, 1000}, {100, false, 500}, {160, false, 0}, {25, true, 0}};
    Player().SetDifficulty(1);
    for (const Case& c : cases) {
        // Each row starts from zero, so the score afterwards is that row's award alone.
        Player().score = 0;
        World().endedByRequest = c.byRequest;
        // The start is moved into the past instead of waiting, which makes the level look as if it
        // had lasted the given seconds.
        Player().levelStartTime = static_cast<float>(Now() - c.seconds * 1000.0);
        Player().OnLevelComplete();
        EXPECT_EQ(Player().score.load(), c.award) << c.seconds << "s, by request " << c.byRequest;
    }
    World().endedByRequest = false;
}

TEST_F(FlowTest, LosingLivesPlacesTheBoardAgainThenEndsTheGame)
{
    Write("a.map", kPlayableMap);
    Episode({"a.map"});
    // With one life left the first loss brings the count to 0 and play goes on; only the second,
    // which brings it to -1, ends the game.
    Player().lives = 1;
    Player().StartLevel();
    ASSERT_TRUE(World().IsLevelRunning());
    FireBoard(CBoard::kBottom); // the start ball leaves the board
    {
        // The ball list is changed under the scene lock, and the block releases it before LoseLife
        // runs. Emptying the list here means that a ball found afterwards must have been placed by
        // LoseLife.
        CScopedLock scene(Engine().SceneLock());
        for (CBall* b : World().Balls())
            b->dead = true;
        World().RemoveDead();
    }
    Player().LoseLife();
    EXPECT_EQ(Player().lives.load(), 0);
    EXPECT_FALSE(World().Balls().empty()) << "a new start ball";
    EXPECT_FALSE(g_gameEndRequest.load());
    Player().LoseLife();
    EXPECT_EQ(Player().lives.load(), -1);
    EXPECT_TRUE(g_gameEndRequest.load());
    EXPECT_EQ(Entry(), "InputName_Run");
    EXPECT_EQ(Pictures(), std::vector<std::string>{"player_lose_tex"});
}

TEST_F(FlowTest, EpisodeWithoutGameOverScreenEndsWithoutThePicture)
{
    Write("a.map", kPlayableMap);
    // The flag drops only the picture: the game still ends through the same entry as any other
    // loss. With no lives left, one LoseLife is enough.
    Episode({"a.map"}, kEpisodeNoGameOverScreen);
    Player().lives = 0;
    Player().StartLevel();
    Player().LoseLife();
    EXPECT_TRUE(g_gameEndRequest.load());
    EXPECT_EQ(Entry(), "InputName_Run");
    EXPECT_TRUE(Pictures().empty());
}

TEST_F(FlowTest, LastLevelWonKeepsTheLevelIndex)
{
    Write("a.map", kPlayableMap);
    Write("b.map", kPlayableMap);
    Episode({"a.map", "b.map"});
    Player().StartLevel();
    Player().NextLevel();
    EXPECT_EQ(Player().level.load(), 1);
    EXPECT_EQ(World().MapName(), "b.map");
    EXPECT_FALSE(g_gameEndRequest.load());
    EXPECT_EQ(CEpisodeList::Instance().GetMaxLevel(0), 1);
    // There is no third map, so this call wins the game. The level index stays at 1 while
    // levelsPlayed still counts both levels.
    Player().NextLevel();
    EXPECT_EQ(Player().level.load(), 1) << "back on the last level played";
    EXPECT_TRUE(g_gameEndRequest.load());
    EXPECT_EQ(Entry(), "InputName_Run");
    EXPECT_EQ(Pictures(), std::vector<std::string>{"player_win_tex"});
    EXPECT_EQ(Player().levelsPlayed.load(), 2);
}

// A map that does not load, or that gives no ball or no bottom board, ends
// the game to the main menu: no award, no life taken, nothing left running.
TEST_F(FlowTest, UnplayableMapEndsTheGameToTheMainMenu)
{
    struct Case {
        const char* name;
        const char* map; // null: not written
    };
    // The first map is never written to disk, the second has a board but no ball, and the third
    // has a ball but no board.
    const Case cases[] = {{"missing.map", nullptr},
                          {"noball.map", "def_board name flow_board2 end_board\n"
                                         "add_board flow_board2 bottom\n"},
                          {"noboard.map", "def_ball name flow_ball2 end_ball\n"
                                          "add_ball flow_ball2\n"}};
    for (const Case& c : cases) {
        if (c.map)
            Write(c.name, c.map);
        // As the first level and as a later one.
        for (int first = 0; first < 2; ++first) {
            // Each pass makes its own episode, so those of earlier passes are removed first.
            CEpisodeList::Instance().Clear();
            Write("ok.map", kPlayableMap);
            // With first set, the bad map is met by StartLevel; otherwise ok.map starts normally
            // and NextLevel runs into the bad one.
            Episode(first ? std::vector<std::string>{c.name}
                          : std::vector<std::string>{"ok.map", c.name});
            Player().NewGame();
            // The previous pass ended with this request set. It is cleared so that the check below
            // sees only a request raised by this pass.
            g_gameEndRequest = false;
            Player().StartLevel();
            if (!first)
                Player().NextLevel();
            EXPECT_TRUE(g_gameEndRequest.load()) << c.name << " first " << first;
            EXPECT_EQ(Entry(), "MainMenu_Run") << c.name;
            EXPECT_EQ(Player().lives.load(), CPlayer::kDefaultLives) << c.name;
            EXPECT_EQ(Player().score.load(), 0) << c.name;
            if (first) {
                EXPECT_FALSE(World().IsLevelRunning()) << c.name;
            }
            Player().EndLevel();
        }
    }
    EXPECT_TRUE(log.Has("- Cannot load map \"missing.map\""));
    EXPECT_TRUE(log.Has("- Map \"noball.map\" has no ball or no bottom board"));
}

TEST_F(FlowTest, EmptyLevelNameEndsTheGameToTheMainMenu)
{
    Episode({});
    Player().StartLevel();
    EXPECT_TRUE(g_gameEndRequest.load());
    EXPECT_EQ(Entry(), "MainMenu_Run");
}

TEST_F(FlowTest, FirstLevelOpensTheHelpScreenOncePerGame)
{
    Write("a.map", kPlayableMap);
    // Two starts within one game, with no NewGame between them, must open the help screen just
    // once.
    Episode({"a.map", "a.map"});
    Player().StartLevel();
    Player().EndLevel();
    Player().StartLevel();
    std::lock_guard<std::mutex> guard(world_test::Played().lock);
    EXPECT_EQ(world_test::Played().helpScreens, 1);
}

TEST_F(FlowTest, MilestonesAreRewardedOncePerLevel)
{
    // The repeated milestone 1 pays nothing, so the total is 250 for milestone 1 plus 250 for
    // milestone 2.
    Player().OnMilestone(1);
    Player().OnMilestone(1);
    Player().OnMilestone(2);
    EXPECT_EQ(Player().score.load(), 500);
    Write("a.map", kPlayableMap);
    Write("b.map", kPlayableMap);
    Episode({"a.map", "b.map"});
    Player().StartLevel();
    Player().NextLevel();
    Player().OnMilestone(1);
    EXPECT_EQ(Player().score.load(), 750) << "again on the next level";
}

TEST_F(FlowTest, EachBonusKindHintsOncePerGame)
{
    Player().ScheduleBonusHint(kBonusLaser);
    Player().ScheduleBonusHint(kBonusLaser);
    Player().ScheduleBonusHint(0);  // no such bonus
    Player().ScheduleBonusHint(26); // no such bonus
    EXPECT_EQ(Player().PendingHintCount(), 1);
    Player().ProcessPendingHints();
    EXPECT_EQ(Player().PendingHintCount(), 1) << "not due for 300 ms";
    // Waits past the 300 ms delay with 50 ms to spare. The hint leaves the queue only when
    // ProcessPendingHints is called again.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    Player().ProcessPendingHints();
    EXPECT_EQ(Player().PendingHintCount(), 0);
    {
        std::lock_guard<std::mutex> guard(world_test::Played().lock);
        EXPECT_EQ(world_test::Played().hints, std::vector<int>{kBonusLaser});
    }
    Player().hintsOn = false;
    // This kind has not been hinted yet, so the empty queue is due to the switched-off hints and
    // not to the once-per-game rule.
    Player().ScheduleBonusHint(kBonusNextLevel);
    EXPECT_EQ(Player().PendingHintCount(), 0);
    Player().hintsOn = true;
}

TEST_F(FlowTest, HudShowsLivesAsIconsNumberOrLastLifeText)
{
    struct Case {
        int lives;
        std::string text;
    };
    // Five lives are drawn as a number, two as icons, which leaves the text empty, and zero as the
    // last life text.
    const Case cases[] = {{5, "     5 "}, {2, ""}, {0, "LAST LIFE"}};
    Player().CreateHud();
    for (const Case& c : cases) {
        Player().lives = c.lives;
        Player().Draw();
        EXPECT_EQ(Player().LivesText(), c.text) << c.lives;
    }
    Player().score = 1234;
    // The level is an index from zero, so 4 is shown as 0005. The score is padded to seven digits.
    Player().level = 4;
    Player().Draw();
    EXPECT_EQ(Player().ScoreText(), "0001234 ");
    EXPECT_EQ(Player().LevelText(), "0005 ");
}

TEST_F(FlowTest, HudClockCountsPlayTimeAndBlinksItsColons)
{
    Player().CreateHud();
    // Setting the last frame to the present keeps the time that Draw adds to playTime close to
    // zero, so the values set here decide what is shown.
    Player().lastFrameTime = Now();
    Player().playTime = 65000;
    Player().Draw();
    EXPECT_EQ(Player().ClockText().substr(0, 8), "00 01 05");
    // 65600 ms is 600 ms into a second, where the colons show; 66100 ms is 100 ms into the next,
    // where they are hidden. The clock text drops the fraction and reads 06.
    Player().playTime = 65600;
    Player().lastFrameTime = Now();
    Player().Draw();
    EXPECT_TRUE(Player().ColonsShown());
    Player().playTime = 66100;
    Player().lastFrameTime = Now();
    Player().Draw();
    EXPECT_FALSE(Player().ColonsShown());
    EXPECT_EQ(Player().ClockText().substr(0, 8), "00 01 06");
}

TEST_F(FlowTest, LocalBlockSetsTheHudTexts)
{
    Write("local.txt", "local font HudFace easy Simple expert Mad default_score_name Ace "
                       "last_life ONE last_life_pos_x 900 last_life_scale 0.25 2.5 end_local\n");
    // Constructing the loader is enough to run the block, as the values are checked straight
    // afterwards. The easy name lands at difficulty 0 and the expert name at 3, and the second
    // number of last_life_scale is the vertical one.
    CCommandLoader loader("local.txt", -1);
    EXPECT_EQ(Player().HudFontName(), "HudFace");
    EXPECT_EQ(Player().DifficultyName(0), "Simple");
    EXPECT_EQ(Player().DifficultyName(3), "Mad");
    EXPECT_EQ(Player().DefaultScoreName(), "Ace");
    EXPECT_EQ(Player().LastLifeText(), "ONE");
    EXPECT_EQ(Player().lastLifeX.load(), 900.0f);
    EXPECT_EQ(Player().lastLifeScaleY.load(), 2.5f);
}

} // namespace
