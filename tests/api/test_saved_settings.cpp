// Settings that scripts change are the ones the save file keeps, and the
// values scripts give are checked before they are kept.
#include "api_fixture.h"

#include "api/game_links.h"
#include "api/saved_player_link.h"
#include "frontend/player_link.h"
#include "frontend/save_file.h"

#include <cstdlib>

using namespace api_test;

namespace
{

class SavedSettings : public ApiTest
{
  protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        setenv("XDG_DATA_HOME", "/nonexistent/tessarine-test", 1); // nothing is read
        CSaveFile::DestroyInstance();
        LinkSavedPlayerFields();
    }
    void TearDown() override
    {
        player_link::SetAccess({});
        CSaveFile::DestroyInstance();
        ApiTest::TearDown();
    }
};

TEST_F(SavedSettings, ScriptSettingsReachTheHeaderAndBack)
{
    std::vector<uint8_t> image(118, 0);
    image[1] = 120;
    CSaveFile& file = CSaveFile::Instance();
    ASSERT_TRUE(file.TakeImage(image));
    Script("SetDifficulty(2); HintEnabled(0); SetBoardSensivity(2.5); SetMaxLives(-3);");
    EXPECT_EQ(PlayerLink().startLives.load(), 0); // never below 0
    file.StoreSettings();
    image = file.Image();
    EXPECT_EQ(image[4], 2);
    EXPECT_EQ(image[5], 0);

    Script("SetDifficulty(0); HintEnabled(1); SetBoardSensivity(1.0);");
    ASSERT_TRUE(file.TakeImage(image));
    file.ApplySettings();
    EXPECT_EQ(Script("rec(GetDifficulty()); rec(IsHintEnabled()); rec(GetBoardSensivity());"),
              (std::vector<std::string>{"int:2", "int:0", "float:2.5"}));
}

} // namespace
