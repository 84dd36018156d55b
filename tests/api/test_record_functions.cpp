// The high-score functions as scripts call them: presets below the minimum
// count, the indices, the name default and the arities of ClearRecords.
#include "api_fixture.h"

#include "frontend/episode_view.h"
#include "frontend/player_link.h"
#include "frontend/records.h"

using namespace api_test;

namespace
{

using Records = std::vector<std::string>;

// The record table and the episode view are shared by the whole process, so each test begins with
// a fresh table and two episodes, indices 0 and 1, and leaves neither behind.
class RecordFunctions : public ApiTest
{
  protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        CRecordTable::DestroyInstance();
        episode_view::Clear();
        episode_view::Insert("a", "", 1);
        episode_view::Insert("b", "", 1);
    }
    void TearDown() override
    {
        CRecordTable::DestroyInstance();
        episode_view::Clear();
        ApiTest::TearDown();
    }
};

TEST_F(RecordFunctions, ReadAndWriteTheTable)
{
    // One argument short, the getters answer their presets (an empty name, -1, 0), and AddRecord
    // and SetRecord write nothing: the row still reads 0, not 5.
    EXPECT_EQ(Script("rec(GetRecordName(0, 0)); rec(GetRecordScore(0, 0)); rec(IsHighScore(0, 0));"
                     "AddRecord(0, 0, 5); SetRecord(0, 0, 0, 5); rec(GetRecordScore(0, 0, 0));"),
              (Records{"string:", "int:-1", "int:0", "int:0"}));
    // A score of 0 does not enter a fresh table, but 1 does. Among equal scores the earlier stays
    // ahead, so the rows become 500 "old", 500 "new", 300 "low".
    EXPECT_EQ(Script("rec(IsHighScore(0, 1, 0)); rec(IsHighScore(0, 1, 1));"
                     "AddRecord(0, 1, 500, \"old\"); AddRecord(0, 1, 300, \"low\");"
                     "AddRecord(0, 1, 500, \"new\");"
                     "rec(GetRecordName(0, 1, 0)); rec(GetRecordName(0, 1, 1));"
                     "rec(GetRecordName(0, 1, 2)); rec(GetRecordScore(0, 1, 2));"),
              (Records{"int:0", "int:1", "string:old", "string:new", "string:low", "int:300"}));
    // An empty name is stored as "Player". Episode 1, column 3 and row 9 are still accepted, while
    // column 4, episode -1 and episode 2 give the presets.
    EXPECT_EQ(Script("SetRecord(1, 3, 9, 77, \"\"); rec(GetRecordName(1, 3, 9));"
                     "rec(GetRecordScore(1, 3, 9)); rec(GetRecordScore(0, 4, 0));"
                     "rec(GetRecordName(-1, 0, 0)); rec(IsHighScore(2, 0, 1));"),
              (Records{"string:Player", "int:77", "int:-1", "string:", "int:0"}));
    // Numbers are read through references.
    EXPECT_EQ(Script("int e = 1; int d = 3; rec(GetRecordScore(e, d, 9));"), (Records{"int:77"}));
}

TEST_F(RecordFunctions, ClearRecordsByArity)
{
    struct Case {
        const char* call;
        const char* cleared; // episode-major, one letter per column
    };
    // A letter's position is episode * 4 + column, so "------C-" means cell 6: episode 1, column
    // 2. Episode -1 clears everything even when a column is given, -2 clears nothing, and a third
    // argument changes nothing.
    const Case cases[] = {
        {"ClearRecords();", "CCCCCCCC"},        {"ClearRecords(0);", "CCCC----"},
        {"ClearRecords(1, 2);", "------C-"},    {"ClearRecords(-1, 2);", "CCCCCCCC"},
        {"ClearRecords(-2);", "--------"},      {"ClearRecords(0, -2);", "--------"},
        {"ClearRecords(1, 2, 3);", "------C-"},
    };
    for (const Case& c : cases) {
        std::string body, reads;
        for (int e = 0; e < 2; ++e) {
            for (int d = 0; d < 4; ++d) {
                const std::string at = std::to_string(e) + ", " + std::to_string(d) + ", 0";
                body += "SetRecord(" + at + ", 9, \"kept\");";
                reads += "rec(GetRecordScore(" + at + "));";
            }
        }
        // All eight cells are set to 9 ahead of the call, so what one case cleared cannot show up
        // in the next.
        body += c.call + reads;
        const Records got = Script(body);
        ASSERT_EQ(got.size(), 8u) << c.call;
        std::string letters;
        for (const std::string& r : got)
            letters += r == "int:0" ? 'C' : '-';
        EXPECT_EQ(letters, c.cleared) << c.call;
    }
}

} // namespace
