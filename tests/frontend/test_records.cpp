// The high-score table: the strict insertion rule, out-of-range indices, the
// clear wildcards, and entries that stay with their episodes as the list grows.
#include "save_fixture.h"

#include <string>

namespace
{

using save_test::SaveFixture;

class Records : public SaveFixture
{
};

std::string Column(int episode, int difficulty)
{
    std::string out;
    for (int r = 0; r < CRecordTable::kRanks; ++r)
        out += std::to_string(CRecordTable::Instance().GetScore(episode, difficulty, r)) + ":" +
               CRecordTable::Instance().GetName(episode, difficulty, r) + " ";
    return out;
}

TEST_F(Records, InsertsStrictlyAboveLowerScoresAndTiesStayBehind)
{
    episode_view::Insert("ep", "", 3);
    CRecordTable& table = CRecordTable::Instance();
    EXPECT_FALSE(table.IsHighScore(0, 0, 0)); // a fresh column holds ten zeros
    EXPECT_TRUE(table.IsHighScore(0, 0, 1));

    table.AddRecord(0, 1, 500, "first");
    table.AddRecord(0, 1, 300, "low");
    table.AddRecord(0, 1, 500, "second");
    table.AddRecord(0, 1, 0, "zero"); // equal to the lowest: not a high score
    table.AddRecord(0, 1, -5, "neg");
    EXPECT_EQ(Column(0, 1), "500:first 500:second 300:low 0:Player 0:Player 0:Player 0:Player "
                            "0:Player 0:Player 0:Player ");

    // A full column of 100s: 100 is not a high score, 101 goes first and the
    // last record drops out; an empty name takes the default name.
    for (int r = 0; r < 10; ++r)
        table.SetRecord(0, 2, r, 100, "p" + std::to_string(r));
    EXPECT_FALSE(table.IsHighScore(0, 2, 100));
    table.AddRecord(0, 2, 100, "tie");
    table.AddRecord(0, 2, 101, "");
    EXPECT_EQ(Column(0, 2), "101:Player 100:p0 100:p1 100:p2 100:p3 100:p4 100:p5 100:p6 "
                            "100:p7 100:p8 ");
}

TEST_F(Records, IndicesOutOfRangeGiveNothing)
{
    episode_view::Insert("ep", "", 3);
    player_link::SetDefaultRecordName("Anon");
    CRecordTable& table = CRecordTable::Instance();
    table.SetRecord(0, 3, 9, 77, "");
    EXPECT_EQ(table.GetName(0, 3, 9), "Anon");
    struct Case {
        int episode, difficulty, rank;
    };
    for (const Case c : {Case{-1, 0, 0}, Case{1, 0, 0}, Case{0, 4, 0}, Case{0, -1, 0},
                         Case{0, 0, 10}, Case{0, 0, -1}}) {
        SCOPED_TRACE(std::to_string(c.episode) + "," + std::to_string(c.difficulty) + "," +
                     std::to_string(c.rank));
        EXPECT_EQ(table.GetScore(c.episode, c.difficulty, c.rank), -1);
        EXPECT_EQ(table.GetName(c.episode, c.difficulty, c.rank), "");
        table.SetRecord(c.episode, c.difficulty, c.rank, 5, "x");
        if (c.rank == 0) { // the column calls take no rank
            EXPECT_FALSE(table.IsHighScore(c.episode, c.difficulty, 1000));
            table.AddRecord(c.episode, c.difficulty, 5, "x");
        }
    }
    EXPECT_EQ(table.GetScore(0, 3, 9), 77);
    EXPECT_EQ(table.GetScore(0, 0, 0), 0);
}

TEST_F(Records, ClearFollowsItsWildcards)
{
    episode_view::Insert("a", "", 1);
    episode_view::Insert("b", "", 1);
    struct Case {
        int episode, difficulty;
        const char* cleared; // one letter per column, episode-major: C cleared, - kept
    };
    const Case cases[] = {
        {0, 2, "--C-----"},  {0, -1, "CCCC----"},  {1, 0, "----C---"},
        {-1, 2, "CCCCCCCC"}, {-1, -1, "CCCCCCCC"}, {-2, 0, "--------"},
        {2, 0, "--------"},  {0, 4, "--------"},   {0, -2, "--------"},
    };
    CRecordTable& table = CRecordTable::Instance();
    for (const Case& c : cases) {
        for (int e = 0; e < 2; ++e)
            for (int d = 0; d < 4; ++d)
                table.SetRecord(e, d, 0, 9, "kept");
        table.Clear(c.episode, c.difficulty);
        std::string got;
        for (int e = 0; e < 2; ++e)
            for (int d = 0; d < 4; ++d)
                got +=
                    table.GetScore(e, d, 0) == 0 && table.GetName(e, d, 0) == "Player" ? 'C' : '-';
        EXPECT_EQ(got, c.cleared) << "Clear(" << c.episode << ", " << c.difficulty << ")";
    }
}

TEST_F(Records, EntriesFollowEpisodesDeclaredAfterTheTableWasMade)
{
    episode_view::Insert("mid", "", 1, 5);
    CRecordTable& table = CRecordTable::Instance();
    table.SetRecord(0, 0, 0, 42, "mid's");
    // Declared later: one with a lower id, which goes before it, and one after.
    episode_view::Insert("front", "", 1, 2);
    episode_view::Insert("back", "", 1, 9);
    EXPECT_EQ(table.GetScore(1, 0, 0), 42);
    EXPECT_EQ(table.GetName(1, 0, 0), "mid's");
    EXPECT_EQ(table.GetScore(0, 0, 0), 0);
    table.SetRecord(2, 3, 9, 7, "back's");
    EXPECT_EQ(table.GetScore(2, 3, 9), 7);
}

} // namespace
