// The save file: its byte layout both ways, which images are accepted, the
// values it refuses, the block count's limit, long episode names, and writes
// that never leave a damaged file.
#include "save_fixture.h"

#include "engine/audio_manager.h"
#include "frontend/file_replace.h"

#include <cmath>
#include <csignal>
#include <cstring>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using save_test::ReadBytes;
using save_test::SaveFixture;
using save_test::WriteBytes;

// Builds save images byte by byte, hands them to CSaveFile through the file on disk or directly
// with TakeImage, and checks what comes out in the settings, the record table, the episode list
// and the player's game. That state is shared, so a test declares its episodes before an image is
// applied to them and drops the instances where it needs a fresh start. An image is a 118-byte
// header followed by blocks of 1012 bytes, one per episode, matched to declared episodes by name
// and not by position. The last tests make writes fail or die halfway.
class SaveFile : public SaveFixture
{
};

// Stores the low 16 bits, low byte first, whatever the machine's own byte order. 300 (0x012C)
// becomes 2C 01, and -1 becomes FF FF.
void Put16(std::vector<uint8_t>& b, size_t at, int v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Low byte first again. The value is unsigned so that the shifts are plain for negative numbers
// too: callers cast, and -7 is stored as F9 FF FF FF.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t Get32(const std::vector<uint8_t>& b, size_t at)
{
    // The top byte is made unsigned before its shift, since 0x80 or more moved up 24 places does
    // not fit a signed int. The outer cast brings the sign back: F9 FF FF FF reads as -7.
    return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                (static_cast<uint32_t>(b[at + 3]) << 24));
}

// Copies the letters without a terminator, so a name ends only where the bytes after it are
// already zero. Header fills its image with zeros for that; a shorter name put over a longer one
// needs the field cleared first.
void PutName(std::vector<uint8_t>& b, size_t at, const std::string& name)
{
    std::memcpy(b.data() + at, name.data(), name.size());
}

// Reads up to the first zero byte, so the name field must hold a terminator. Block 1 starts at 118
// + 1012 = byte 1130.
std::string BlockName(const std::vector<uint8_t>& b, int k)
{
    return std::string(reinterpret_cast<const char*>(b.data()) + 118 + k * 1012);
}

// A header as another writer of this layout makes it.
std::vector<uint8_t> Header(int version, int blocks)
{
    // The count is clamped for the size alone, so a negative one still yields a whole header,
    // while byte 2 takes the count as given.
    std::vector<uint8_t> b(118 + static_cast<size_t>(std::max(blocks, 0)) * 1012, 0);
    b[1] = static_cast<uint8_t>(version);
    b[2] = static_cast<uint8_t>(blocks);
    return b;
}

// Uses literal offsets and none of the writer's code: a mistake made alike in reader and writer
// would pass a round trip but not this test.
TEST_F(SaveFile, ReadsAFileLaidOutByHand)
{
    episode_view::Insert("other", "", 2);
    // The second declared episode has index 1, the value stored in byte 3. Its 400 levels leave
    // room for the saved level 299.
    episode_view::Insert("caves", "Crystal Caves", 400);
    std::vector<uint8_t> b = Header(121, 2);
    b[3] = 1;   // selected episode
    b[4] = 2;   // difficulty setting
    b[5] = 0;   // hints off
    b[9] = 40;  // sound
    b[10] = 70; // music
    float sensitivity = 2.25f;
    std::memcpy(b.data() + 11, &sensitivity, 4);
    // The top bit marks a resumable game. Some lower bits are set as well, to show that they do
    // not spoil the mark.
    b[35] = 0x80 | 0x15;
    PutName(b, 36, "caves");
    // 299 is 0x012B, so a reader that took only the low byte would get 43.
    Put16(b, 86, 299);
    Put32(b, 88, 123456);
    b[92] = 4;
    Put32(b, 93, 98765);
    b[97] = 3;
    Put32(b, 98, 0x2000001);
    // Block 0 is of an episode no longer declared; block 1 is "caves".
    PutName(b, 118, "gone");
    const size_t block = 118 + 1012;
    PutName(b, block, "caves");
    Put16(b, block + 50, 300);
    PutName(b, block + 52, "ExactlyTwentyLetters"); // difficulty 0, rank 0: no terminator
    Put32(b, block + 52 + 20, 5000);
    // An entry has 20 bytes of name and 4 of score, and its index is difficulty * 10 + rank.
    // Difficulty 1, rank 3 is entry 13, at 52 + 312 = 364 within the block.
    PutName(b, block + 52 + 24 * 13, "Ann"); // difficulty 1, rank 3
    Put32(b, block + 52 + 24 * 13 + 20, static_cast<uint32_t>(-7));
    WriteBytes(SavePath(), {}); // the folder
    std::system(("mkdir -p '" + m_folder + "/tessarine/saves'").c_str());
    WriteBytes(SavePath(), b);

    Restart();
    const player_link::Settings s = player_link::GetSettings();
    EXPECT_EQ(s.chosenEpisode, 1);
    EXPECT_EQ(s.difficultySetting, 2);
    EXPECT_FALSE(s.hintsOn);
    EXPECT_FLOAT_EQ(s.sensitivity, 2.25f);
    if (AudioManager::Instance().Running()) {
        EXPECT_EQ(AudioManager::Instance().GetSoundVolume(), 40);
        EXPECT_EQ(AudioManager::Instance().GetMusicVolume(), 70);
    }
    CRecordTable& table = CRecordTable::Instance();
    EXPECT_EQ(table.GetName(1, 0, 0), "ExactlyTwentyLetters");
    EXPECT_EQ(table.GetScore(1, 0, 0), 5000);
    EXPECT_EQ(table.GetName(1, 1, 3), "Ann");
    EXPECT_EQ(table.GetScore(1, 1, 3), -7);
    EXPECT_EQ(table.GetName(1, 0, 1), "Player"); // an empty name
    EXPECT_EQ(episode_view::MaxLevel(1), 300);   // both bytes count

    ASSERT_TRUE(CSaveFile::Instance().CanResume());
    ASSERT_TRUE(CSaveFile::Instance().ReadResume());
    const player_link::Game g = player_link::GetGame();
    EXPECT_EQ(g.episode, 1);
    EXPECT_EQ(g.level, 299);
    EXPECT_EQ(g.score, 123456);
    // The file has a single score field, so both scores of the game are filled from it.
    EXPECT_EQ(g.levelStartScore, 123456);
    EXPECT_EQ(g.lives, 4);
    EXPECT_EQ(g.playTime, 98765);
    EXPECT_EQ(g.difficulty, 3);
    EXPECT_EQ(g.hintBits, 0x2000001u);
    // Nothing was rebuilt: the file is as it was.
    EXPECT_EQ(ReadBytes(SavePath()), b);
}

TEST_F(SaveFile, WritesWhatItReadsBackAndKeepsItsOwnFile)
{
    episode_view::Insert("caves", "Crystal Caves", 400);
    // 60 letters do not fit the 50-byte name field. The block keeps the first 49 and a zero, so a
    // later lookup has to match the declared name against that cut form.
    const std::string longName(60, 'L');
    episode_view::Insert(longName, "Long", 3);
    Restart(); // no file: a new one is built and written
    const std::vector<uint8_t> first = ReadBytes(SavePath());
    ASSERT_EQ(first.size(), 118u + 2 * 1012);
    EXPECT_EQ(first[1], 120); // accepted by every reader of this layout
    EXPECT_EQ(first[2], 2);
    EXPECT_EQ(BlockName(first, 1), longName.substr(0, 49));

    player_link::SetSettings({2, 3, false, 0.75f});
    CRecordTable& table = CRecordTable::Instance();
    table.SetRecord(0, 3, 9, 31337, "ExactlyTwentyLetters");
    table.SetRecord(0, 0, 0, 10, "MuchLongerThanTwentyLetters");
    table.SetRecord(1, 2, 5, -40, "Neg");
    episode_view::SetMaxLevel(0, 300);
    episode_view::SetMaxLevel(1, 2);
    // Score 999 and level-start score 777 differ so that the file shows which one it keeps: the
    // game read back has 777.
    player_link::SetGame({1, 2, 999, 777, 5, 4242, 1, 0x3u});
    ASSERT_TRUE(CSaveFile::Instance().WriteResume());
    ASSERT_TRUE(CSaveFile::Instance().SaveOnExit());
    ASSERT_TRUE(CSaveFile::Instance().SaveOnExit()); // a second exit adds no block
    const std::vector<uint8_t> bytes = ReadBytes(SavePath());
    ASSERT_EQ(bytes.size(), 118u + 2 * 1012);
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(bytes[86] | (bytes[87] << 8), 2);
    EXPECT_EQ(Get32(bytes, 88), 777); // the score at the level's start
    EXPECT_EQ(bytes[118 + 50] | (bytes[118 + 51] << 8), 300);
    // Entry 39 is the last of its block. It starts at byte 1106, and its score takes bytes 1126 to
    // 1129, right up to where block 1 begins.
    const size_t full = 118 + 52 + 24 * 39; // difficulty 3, rank 9
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + full, 20),
              "ExactlyTwentyLetters");
    EXPECT_EQ(Get32(bytes, full + 20), 31337);

    // Zeroed in memory so that the 300 and the 2 checked after the restart can only come from the
    // file.
    episode_view::SetMaxLevel(0, 0);
    episode_view::SetMaxLevel(1, 0);
    Restart();
    EXPECT_EQ(ReadBytes(SavePath()), bytes); // accepted, not rebuilt
    const player_link::Settings s = player_link::GetSettings();
    EXPECT_EQ(s.chosenEpisode, 1); // 2 is past the list: the last episode
    EXPECT_EQ(s.difficultySetting, 3);
    EXPECT_FALSE(s.hintsOn);
    EXPECT_FLOAT_EQ(s.sensitivity, 0.75f);
    CRecordTable& again = CRecordTable::Instance();
    EXPECT_EQ(again.GetName(0, 3, 9), "ExactlyTwentyLetters");
    EXPECT_EQ(again.GetScore(0, 3, 9), 31337);
    EXPECT_EQ(again.GetName(0, 0, 0), "MuchLongerThanTwenty");
    EXPECT_EQ(again.GetName(0, 0, 0).size(), 20u);
    EXPECT_EQ(again.GetScore(1, 2, 5), -40);
    EXPECT_EQ(episode_view::MaxLevel(0), 300);
    EXPECT_EQ(episode_view::MaxLevel(1), 2); // the long name is found again
    ASSERT_TRUE(CSaveFile::Instance().ReadResume());
    const player_link::Game g = player_link::GetGame();
    EXPECT_EQ(g.episode, 1);
    EXPECT_EQ(g.level, 2);
    EXPECT_EQ(g.score, 777);
    EXPECT_EQ(g.lives, 5);
    EXPECT_EQ(g.playTime, 4242);
    EXPECT_EQ(g.difficulty, 1);
    EXPECT_EQ(g.hintBits, 3u);
}

// Version and block count are signed bytes. Versions 120 and 127 pass, while 130 turns into -126
// and fails. The image must have at least 118 + count * 1012 bytes; surplus bytes do no harm.
TEST_F(SaveFile, AcceptsOnlyConsistentImages)
{
    struct Case {
        const char* what;
        size_t size;
        int version;
        int count;
        bool accepted;
    };
    // A negative count needs a check of its own. 0x80 reads as -128, for which the size formula
    // gives 118 - 129536 = -129418, and even 3 bytes would be enough for that.
    const Case cases[] = {
        {"header only, version 120", 118, 120, 0, true},
        {"header only, version 127", 118, 127, 0, true},
        {"version 119", 118, 119, 0, false},
        {"version 130 reads as -126", 118, 130, 0, false},
        {"version 110", 118, 110, 0, false},
        {"3 bytes", 3, 120, 0, false},
        {"one byte short of the header", 117, 120, 0, false},
        {"negative count in 3 bytes", 3, 120, 0x80, false},
        {"negative count with a header", 118, 120, 0xFF, false},
        {"3 blocks counted, 2 present", 118 + 2 * 1012, 120, 3, false},
        {"3 blocks counted, 3 present", 118 + 3 * 1012, 120, 3, true},
        {"127 blocks", 118 + 127 * 1012, 120, 127, true},
        {"bytes after the blocks", 118 + 1012 + 5, 120, 1, true},
        {"empty", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b(c.size, 0);
        // These guards keep the writes inside images too short to hold the two bytes, such as the
        // empty one.
        if (c.size > 1)
            b[1] = static_cast<uint8_t>(c.version);
        if (c.size > 2)
            b[2] = static_cast<uint8_t>(c.count);
        EXPECT_EQ(CSaveFile::IsValidImage(b.data(), b.size()), c.accepted) << c.what;
        EXPECT_EQ(CSaveFile::Instance().TakeImage(b), c.accepted) << c.what;
    }
}

// The header is whole, and version 119 alone gets it refused. Startup then writes a fresh file
// with version 120 and one block for the declared episode.
TEST_F(SaveFile, RefusedFileIsRebuiltWithALogLine)
{
    episode_view::Insert("caves", "", 3);
    std::system(("mkdir -p '" + m_folder + "/tessarine/saves'").c_str());
    WriteBytes(SavePath(), Header(119, 0));
    Restart();
    EXPECT_NE(Log().find("- Savefile is written by an older version and will be rebuilt"),
              std::string::npos);
    const std::vector<uint8_t> rebuilt = ReadBytes(SavePath());
    ASSERT_EQ(rebuilt.size(), 118u + 1012);
    EXPECT_EQ(rebuilt[1], 120);
}

// Bad values cost different amounts. A bad setting is clamped or ignored on its own, and the image
// is still accepted. One bad field in the saved game costs the whole game: ReadResume fails, and
// the game can no longer be resumed.
TEST_F(SaveFile, RefusesSettingsAndGamesThatMakeNoSense)
{
    for (int i = 0; i < 4; ++i)
        episode_view::Insert("ep" + std::to_string(i), "", 5);
    struct Setting {
        const char* what;
        int episode, difficulty;
        float sensitivity;
        player_link::Settings expected;
    };
    const float nan = std::nanf("");
    // With four episodes the last index is 3, and both 9 and -5 end up there. Not-a-number
    // compares false with any number, so limits alone would not catch it; the current 1.0 has to
    // stay. 1e30 is cut to 3.0.
    const Setting settings[] = {
        {"episode past the list", 9, 1, 1.5f, {3, 1, true, 1.5f}},
        {"negative episode", -5, 1, 1.5f, {3, 1, true, 1.5f}},
        {"difficulty 7 keeps the setting", 2, 7, 1.5f, {2, 0, true, 1.5f}},
        {"not-a-number sensitivity keeps it", 2, 1, nan, {2, 1, true, 1.0f}},
        {"huge sensitivity is clamped", 2, 1, 1e30f, {2, 1, true, 3.0f}},
    };
    for (const Setting& c : settings) {
        // A refused value keeps whatever is current, so the defaults go in first. Without this the
        // third case would find difficulty 1, left by the second, instead of 0.
        player_link::SetSettings({});
        std::vector<uint8_t> b = Header(120, 0);
        b[3] = static_cast<uint8_t>(c.episode);
        b[4] = static_cast<uint8_t>(c.difficulty);
        b[5] = 1;
        std::memcpy(b.data() + 11, &c.sensitivity, 4);
        ASSERT_TRUE(CSaveFile::Instance().TakeImage(b)) << c.what;
        CSaveFile::Instance().ApplySettings();
        const player_link::Settings s = player_link::GetSettings();
        EXPECT_EQ(s.chosenEpisode, c.expected.chosenEpisode) << c.what;
        EXPECT_EQ(s.difficultySetting, c.expected.difficultySetting) << c.what;
        EXPECT_FLOAT_EQ(s.sensitivity, c.expected.sensitivity) << c.what;
    }

    struct Resume {
        const char* what;
        const char* episode;
        int level, lives, time, difficulty;
        bool resumed;
    };
    // "ep2" has 5 levels, so 4 is its highest level. The sound game sits on the edges that are
    // still allowed: last level, no lives, no play time, difficulty 3. Lives of -1 are stored as
    // 0xFF and must be read as signed.
    const Resume resumes[] = {
        {"a sound game", "ep2", 4, 0, 0, 3, true},
        {"unknown episode", "nope", 0, 1, 0, 0, false},
        {"level past the episode", "ep2", 5, 1, 0, 0, false},
        {"negative level", "ep2", -1, 1, 0, 0, false},
        {"negative lives", "ep2", 0, -1, 0, 0, false},
        {"negative play time", "ep2", 0, 1, -5, 0, false},
        {"difficulty 4", "ep2", 0, 1, 0, 4, false},
    };
    for (const Resume& c : resumes) {
        std::vector<uint8_t> b = Header(120, 0);
        b[35] = 0x80;
        PutName(b, 36, c.episode);
        Put16(b, 86, c.level);
        b[92] = static_cast<uint8_t>(c.lives);
        Put32(b, 93, static_cast<uint32_t>(c.time));
        b[97] = static_cast<uint8_t>(c.difficulty);
        ASSERT_TRUE(CSaveFile::Instance().TakeImage(b)) << c.what;
        // ReadResume goes first because the mark is set in each image, and it is the failed read
        // that drops the game.
        EXPECT_EQ(CSaveFile::Instance().ReadResume(), c.resumed) << c.what;
        EXPECT_EQ(CSaveFile::Instance().CanResume(), c.resumed) << c.what; // a bad game is dropped
    }
    EXPECT_NE(
        Log().find("- Savefile's resumable game of \"ep2\" is dropped: its lives are negative"),
        std::string::npos);
}

// Init itself drops the game when no declared episode has its name, so CanResume is false before
// ReadResume is tried. The second half changes only the name in the image, and the game then
// survives Init.
TEST_F(SaveFile, InitDropsTheGameOfAnUnknownEpisodeAndLevelStartsClearTheMark)
{
    episode_view::Insert("ep", "", 5);
    std::vector<uint8_t> b = Header(120, 0);
    b[35] = 0xFF;
    PutName(b, 36, "renamed");
    ASSERT_TRUE(CSaveFile::Instance().TakeImage(b));
    CSaveFile::Instance().Init();
    EXPECT_FALSE(CSaveFile::Instance().CanResume());
    EXPECT_FALSE(CSaveFile::Instance().ReadResume());

    // PutName writes no terminator: without this fill, "ep" over "renamed" would read as
    // "epnamed".
    std::fill(b.begin() + 36, b.begin() + 86, 0);
    PutName(b, 36, "ep");
    ASSERT_TRUE(CSaveFile::Instance().TakeImage(b));
    CSaveFile::Instance().Init();
    EXPECT_TRUE(CSaveFile::Instance().CanResume());
    CSaveFile::Instance().RandomizeResumeByte();
    EXPECT_FALSE(CSaveFile::Instance().CanResume());
}

// The count is a signed byte, so 127 is its limit. In a full file a new episode takes over the
// block of an undeclared one, with a log line. Where no such block exists, the new episode is left
// out and the image keeps its length.
TEST_F(SaveFile, BlockCountNeverPasses127)
{
    // 127 blocks of episodes that are no longer declared, then a new one.
    std::vector<uint8_t> b = Header(120, 127);
    for (int k = 0; k < 127; ++k)
        PutName(b, 118 + k * 1012, "old" + std::to_string(k));
    // Declared so that block 5 must be left alone. It has index 0, which makes "new" index 1 in
    // the SetRecord call.
    episode_view::Insert("old5", "", 1);
    episode_view::Insert("new", "", 1);
    ASSERT_TRUE(CSaveFile::Instance().TakeImage(b));
    CRecordTable::Instance().SetRecord(1, 0, 0, 55, "newbie");
    CSaveFile::Instance().WriteEpisodes();
    std::vector<uint8_t> image = CSaveFile::Instance().Image();
    EXPECT_EQ(image[2], 127);
    EXPECT_EQ(image.size(), b.size());
    EXPECT_EQ(BlockName(image, 0), "new"); // the first block of an undeclared episode
    EXPECT_EQ(BlockName(image, 5), "old5");
    EXPECT_EQ(Get32(image, 118 + 52 + 20), 55);
    EXPECT_NE(Log().find("the block of \"old0\" now keeps \"new\""), std::string::npos);

    // Every block's episode declared: no room, nothing overwritten.
    episode_view::Clear();
    // The table's rows belong to the episodes just cleared, so a new table is made for the 128
    // declared next.
    CRecordTable::DestroyInstance();
    for (int k = 0; k < 127; ++k)
        episode_view::Insert("old" + std::to_string(k), "", 1);
    episode_view::Insert("one too many", "", 1);
    // Puts the original image back, where block 0 belongs to "old0" again.
    ASSERT_TRUE(CSaveFile::Instance().TakeImage(b));
    CSaveFile::Instance().WriteEpisodes();
    image = CSaveFile::Instance().Image();
    EXPECT_EQ(image[2], 127);
    EXPECT_EQ(image.size(), b.size());
    EXPECT_NE(Log().find("no room for \"one too many\""), std::string::npos);
}

TEST_F(SaveFile, StoredScoresOfALateEpisodeAreKept)
{
    // An episode declared after the blocks were read keeps its stored
    // scores at the next write instead of getting fresh records.
    std::vector<uint8_t> b = Header(120, 1);
    PutName(b, 118, "late");
    PutName(b, 118 + 52, "Keeper");
    Put32(b, 118 + 52 + 20, 900);
    episode_view::Insert("early", "", 1);
    ASSERT_TRUE(CSaveFile::Instance().TakeImage(b));
    // "late" is not declared yet, so the table has no row for its block, and the score of 900
    // exists only in the image.
    CSaveFile::Instance().ReadEpisodes();
    episode_view::Insert("late", "", 1);
    // The write has to take the stored block of "late" into the table before it puts the table
    // into the image. The other way round, fresh zeros would replace the 900.
    CSaveFile::Instance().WriteEpisodes();
    const std::vector<uint8_t> image = CSaveFile::Instance().Image();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()) + 118 + 52), "Keeper");
    EXPECT_EQ(Get32(image, 118 + 52 + 20), 900);
    EXPECT_EQ(CRecordTable::Instance().GetScore(1, 0, 0), 900);
}

// Ways to make the write fail; each must keep the old file whole.
enum class Failure { kReadOnlyFolder, kFileSizeLimit, kFolderIsAFile };

// Each round starts without a save folder, writes a good file, changes a score in memory and then
// makes the next write fail in its own way. The write must return false and log the same line in
// each round. Where the old file still exists, it must be unchanged, with no temporary file beside
// it.
TEST_F(SaveFile, FailedWriteKeepsTheOldFile)
{
    episode_view::Insert("ep", "", 3);
    const std::string saves = m_folder + "/tessarine/saves";
    for (const Failure failure :
         {Failure::kReadOnlyFolder, Failure::kFileSizeLimit, Failure::kFolderIsAFile}) {
        SCOPED_TRACE(static_cast<int>(failure));
        // Deleting files needs write permission on their folder, hence the chmod first.
        std::system(("chmod -R u+w '" + m_folder + "/tessarine' 2>/dev/null; rm -rf '" + m_folder +
                     "/tessarine'")
                        .c_str());
        CSaveFile::DestroyInstance();
        CRecordTable::DestroyInstance();
        CSaveFile& file = CSaveFile::CreateInstance();
        file.Init(); // writes the first file
        std::vector<uint8_t> old = ReadBytes(SavePath());
        CRecordTable::Instance().SetRecord(0, 0, 0, 1234, "changed");
        file.WriteEpisodes();
        // If memory and disk were equal, a write that went through would look the same as one that
        // kept the old file.
        ASSERT_NE(file.Image(), old);
        // Each case reads only its own log lines; a short log also stays
        // below the file-size limit, which applies to the log file too.
        g_log.Open(m_logPath);

        bool ok = false;
        switch (failure) {
        case Failure::kReadOnlyFolder:
            // This continue belongs to the for loop, so it also skips the checks after the switch;
            // nothing was tried, and ok is still false.
            if (geteuid() == 0)
                continue; // permissions do not stop root; the size limit below does
            // No temporary file can be created in a folder without write permission. The
            // permission is given back right after the write, before the checks.
            chmod(saves.c_str(), 0555);
            ok = file.Write();
            chmod(saves.c_str(), 0755);
            break;
        case Failure::kFileSizeLimit: {
            // A full disk: the file system refuses bytes past a limit, also
            // for root.
            std::signal(SIGXFSZ, SIG_IGN);
            // With SIGXFSZ ignored, a write past the limit returns an error; by default the signal
            // would end the process.
            rlimit saved{};
            getrlimit(RLIMIT_FSIZE, &saved);
            rlimit small = saved;
            // Only the soft limit goes down. The hard limit stays, so the process may raise the
            // soft one again afterwards.
            small.rlim_cur = 1000; // below the image's 1130 bytes
            setrlimit(RLIMIT_FSIZE, &small);
            ok = file.Write();
            setrlimit(RLIMIT_FSIZE, &saved);
            break;
        }
        case Failure::kFolderIsAFile:
            // The old file sits at a path whose folder is now a plain file.
            std::system(("rm -rf '" + saves + "' && touch '" + saves + "'").c_str());
            old.clear();
            ok = file.Write();
            break;
        }
        EXPECT_FALSE(ok);
        EXPECT_NE(Log().find("! Cannot open/create savefile: " + SavePath()), std::string::npos);
        if (failure != Failure::kFolderIsAFile) {
            EXPECT_EQ(ReadBytes(SavePath()), old);
            EXPECT_NE(access(TemporaryPathFor(SavePath()).c_str(), F_OK), 0);
        }
    }
}

// The new bytes go into a temporary file, which is then renamed over the old one in a single step,
// so the path holds either the old content or the new. Forked children do the writing, since the
// killed process cannot also be the one that checks.
TEST_F(SaveFile, KilledWriterLeavesTheOldOrTheNewFileWhole)
{
    const std::string path = m_folder + "/data.bin";
    const std::vector<uint8_t> a(200000, 'a'), b(200000, 'b');
    std::string error;
    ASSERT_TRUE(ReplaceFileContents(path, a.data(), a.size(), error)) << error;

    // Killed after the new bytes are complete but before the rename.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set in the child only: after fork its memory is a copy, so the parent's hook is
        // untouched.
        g_beforeFileRename = [] { raise(SIGKILL); };
        std::string e;
        ReplaceFileContents(path, b.data(), b.size(), e);
        // Reached only if the hook did not fire; the WIFSIGNALED check then fails. _exit keeps the
        // child from running the rest of the test program.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(ReadBytes(path), a);

    // Killed at any moment of a stream of writes.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            // Only the kill ends this loop. It writes b and a in turn, beginning with b.
            for (int i = 0;; ++i) {
                std::string e;
                const std::vector<uint8_t>& next = i % 2 ? a : b;
                ReplaceFileContents(path, next.data(), next.size(), e);
            }
        }
        // Waits 1000 to 20999 microseconds, so the kill lands at varying points of a write.
        usleep(1000 + random() % 20000);
        kill(writer, SIGKILL);
        waitpid(writer, &status, 0);
        const std::vector<uint8_t> now = ReadBytes(path);
        // Each content is one letter repeated 200000 times, so a cut or mixed file equals neither.
        // The size in the message tells a cut file from a mixed one.
        EXPECT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
    }
}

} // namespace
