// The content generators run as the build runs them: the pictures decode and
// cover every name the game looks up, the front end's script loads a sound
// file that exists into each of the 53 slots, and the music modules load and
// play in the module player.
#include "platform/audio_decode.h"
#include "platform/image_decode.h"
#include "platform/process_spawn.h"
#include "platform/sound_module.h"
#include "world/brick_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace
{

// Runs the generator programs once into a temporary folder, then reads their output back through
// the decoders and parsers of the platform and world code. Declarations turns the generated
// texture list into a map by name, which the picture tests compare with a fixed set of names and
// with the names quoted in the front end's script. The sound test takes its file names from that
// same script, while the music and path tests carry their own. The tests only read the shared
// folder, so their order does not matter. ReadFile returns an empty string for a path it cannot
// open, so a missing file shows in a later check.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One folder for the whole suite, filled by running the three generators.
class ContentGenerators : public ::testing::Test
{
  protected:
    // Static because GoogleTest builds a new fixture object for each test; a plain member would
    // lose the path between the suite's setup and the tests.
    static std::string folder;

    // Called once before the first test of the suite. Each program gets the folder as its sole
    // argument and must exit with 0. A failed assertion returns from here at once, so the programs
    // after it in the list are not started.
    static void SetUpTestSuite()
    {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/tessarine-content-XXXXXX";
        folder = mkdtemp(pattern);
        for (const char* program : {ART_GEN_PATH, SOUND_GEN_PATH, MUSIC_GEN_PATH, PATH_GEN_PATH}) {
            platform::ProgramStart start;
            start.program = program;
            start.arguments = {folder};
            // Starts at -1 so that a status which was never filled in cannot pass for success in
            // the check below.
            int exitCode = -1;
            ASSERT_TRUE(platform::StartProgram(start, &exitCode)) << program;
            ASSERT_EQ(exitCode, 0) << program;
        }
    }
    // Runs after the last test of the suite. The single quotes keep the shell from splitting the
    // path.
    static void TearDownTestSuite() { std::system(("rm -rf '" + folder + "'").c_str()); }

    struct Declared {
        std::string file;
        // A block without a frames word counts as a single picture.
        int frames = 1;
    };
    // The def_tex blocks of the generated declaration file, by name.
    static std::map<std::string, Declared> Declarations()
    {
        // The parser works on words separated by white space, so line breaks and indentation do
        // not matter. Words it does not know are skipped, and each value must be a single word.
        std::map<std::string, Declared> out;
        std::istringstream in(ReadFile(folder + "/textures"));
        std::string word, name;
        Declared current;
        while (in >> word) {
            if (word == "def_tex") {
                name.clear();
                // Resets the file and frame count as well, so a block that leaves one out does not
                // inherit it from the block before.
                current = Declared{};
            } else if (word == "name") {
                in >> name;
            } else if (word == "file") {
                in >> current.file;
            } else if (word == "frames") {
                in >> current.frames;
            } else if (word == "end_tex") {
                // emplace keeps the first entry and returns false for a name already present, so a
                // duplicate fails the running test but does not replace the earlier block.
                EXPECT_TRUE(out.emplace(name, current).second) << "declared twice: " << name;
            }
        }
        return out;
    }
};
// The class only declares the static member; this is its one definition, empty until the suite's
// setup fills it.
std::string ContentGenerators::folder;

// Name stems from which the picture test builds full names, such as bonus_skull. The fixed size
// makes the compiler reject a 26th entry until the bound is raised with it.
const char* const kBonusNames[25] = {
    "slowball",       "fastball",    "smallball",      "normalball",  "fireball",
    "railball",       "expandboard", "shrinkboard",    "ballcatch",   "extralife",
    "skull",          "threeball",   "nextlevel",      "laser",       "cannon",
    "superthreeball", "thousandpts", "randombonus",    "trailbricks", "bonuscatch",
    "barrier",        "droid",       "madreflections", "eightball",   "aimball"};

TEST_F(ContentGenerators, PicturesDecodeAndCoverTheFixedNames)
{
    const auto declared = Declarations();
    // Every declared picture decodes, and its frames split its width evenly.
    for (const auto& [name, d] : declared) {
        const std::string bytes = ReadFile(folder + "/" + d.file);
        platform::Image image;
        std::string message;
        // Fatal, because the width checked next means nothing unless the decode succeeded. The
        // first picture that fails therefore ends the test.
        ASSERT_EQ(platform::DecodeImage(bytes.data(), bytes.size(), image, message),
                  platform::ImageStatus::Ok)
            << name << ": " << message;
        // Frames lie side by side: a sheet 800 wide with 5 frames gives 160 each, while 802 would
        // leave a remainder of 2 and fail.
        EXPECT_EQ(image.width % d.frames, 0) << name;
    }

    std::set<std::string> wanted = {"bonus_barrier_texture",
                                    "shadow_ball",
                                    "shadow_board",
                                    "shadow_cannon",
                                    "magnet_gen_tex",
                                    "laser_gen_tex",
                                    "cannon_tex",
                                    "gui_ball",
                                    "gui_x",
                                    "event_perfect",
                                    "event_well_done",
                                    "event_level_complete",
                                    "event_nice_game",
                                    "event_good_work",
                                    "event_max_speed_reached",
                                    "event_max_ball_count",
                                    "player_win_tex",
                                    "player_lose_tex",
                                    "spark_texture",
                                    "trail_texture",
                                    "standard_particle_texture",
                                    "fallparticle_texture",
                                    "aimball_texture",
                                    "star_texture",
                                    "cannonbullet_texture",
                                    "explosion_tex",
                                    "gui_cursor1",
                                    "ingame_menu",
                                    "ingame_exit",
                                    "ingame_saveexit",
                                    "ingame_continue",
                                    "ingame_help",
                                    "ingame_exit_press",
                                    "ingame_saveexit_press",
                                    "ingame_continue_press",
                                    "ingame_help_press",
                                    "ingame_sound",
                                    "ingame_music",
                                    "ingame_sens",
                                    "ingame_slider",
                                    "ingame_border_right",
                                    "ingame_border_top",
                                    "ingame_border_left",
                                    "help_general_back",
                                    "help_bonuses_back",
                                    "help_left",
                                    "help_left_press",
                                    "help_left_press2",
                                    "help_right",
                                    "help_right_press",
                                    "help_right_press2",
                                    "help_ok",
                                    "help_ok_press",
                                    "help_ball_texture",
                                    "help_ball_fire_texture",
                                    "help_ball_rail_texture",
                                    "help_board_texture",
                                    "help_brick_texture",
                                    "help_description",
                                    "options_checkbox",
                                    "options_checker",
                                    "ingame_showhints",
                                    "bonus_logo_laser",
                                    "bonus_logo_cannon",
                                    "bonus_logo_magnet",
                                    "bonus_logo_fireball",
                                    "bonus_logo_railball",
                                    "bonus_logo_madreflections",
                                    "bonus_logo_aimball",
                                    "bonus_logo_droid",
                                    "bonus_logo_barrier",
                                    "bonus_logo_bonusmagnet",
                                    "ingame_bulbs",
                                    "number_symb"};
    // Each stem adds two names, for example bonus_skull and bonus_skull_name_tex. The exception is
    // randombonus, which adds only bonus_randombonus, so no name picture is demanded for it.
    for (const char* kind : kBonusNames) {
        wanted.insert(std::string("bonus_") + kind);
        if (std::string(kind) != "randombonus")
            wanted.insert(std::string("bonus_") + kind + "_name_tex");
    }
    // A non-fatal check, so one run lists every missing name instead of stopping at the first.
    for (const std::string& name : wanted)
        EXPECT_TRUE(declared.count(name)) << "missing picture " << name;

    // The help screen stops each bonus at frame 4, and the barrier scrolls
    // through 800 px of its sheet.
    for (const char* kind : kBonusNames)
        EXPECT_GE(declared.at(std::string("bonus_") + kind).frames, 5) << kind;
    // at() throws for an undeclared name, which GoogleTest reports as a failure of this test.
    const std::string barrier = ReadFile(folder + "/" + declared.at("bonus_barrier_texture").file);
    platform::ImageInfo info;
    std::string message;
    ASSERT_EQ(platform::GetImageInfo(barrier.data(), barrier.size(), info, message),
              platform::ImageStatus::Ok);
    EXPECT_GE(info.width, 800);
}

// A picture name the front end gets wrong draws nothing and logs nothing:
// every name its script spells out is declared, and so is the pressed picture
// of every button it shows.
TEST_F(ContentGenerators, FrontEndPicturesAreDeclared)
{
    const auto declared = Declarations();
    // The script comes from the source tree and not from the generated folder, so this test ties
    // the hand-kept names to the generated declarations.
    const std::string script = ReadFile(TESSARINE_SOURCE_DIR "/content/front_end.zrt");
    // Matches only a complete quoted literal that starts with one of the six prefixes and goes on
    // in lower-case letters, digits and underscores. Group 1 is the whole name without quotes,
    // group 2 just the prefix. Since the tail may be empty, the bare prefix bonus_ matches too.
    const std::regex literal("\"((menu|help|logo|gui|options|bonus)_[a-z0-9_]*)\"");
    int names = 0;
    for (std::sregex_iterator it(script.begin(), script.end(), literal), end; it != end; ++it) {
        const std::string name = (*it)[1];
        // Counts every match, including repeats and the bare prefix skipped below.
        ++names;
        if (name == "bonus_")
            continue; // joined with each bonus's name, checked above
        EXPECT_TRUE(declared.count(name)) << "the front end names the undeclared " << name;
        // rfind with position 0 is a starts-with test. Any menu_ name counts as a button unless it
        // is the background, the title or already a pressed picture, so a new menu_ picture that
        // is no button must be excluded here or the check will ask for its _press twin.
        const bool button = name.rfind("menu_", 0) == 0 && name != "menu_back_tex" &&
                            name != "menu_title_tex" && name.find("_press") == std::string::npos;
        if (button) {
            EXPECT_TRUE(declared.count(name + "_press")) << "no pressed picture for " << name;
        }
    }
    // Without this the test would pass on nothing: an unreadable script gives an empty string, no
    // matches and no failed checks.
    EXPECT_GT(names, 20);
}

TEST_F(ContentGenerators, EverySoundSlotGetsADecodableSound)
{
    // The script's LoadSound lines against the generated files.
    const std::string script = ReadFile(TESSARINE_SOURCE_DIR "/content/front_end.zrt");
    // The re delimiter is needed because the pattern itself contains a parenthesis followed by a
    // quote, which would end a plain raw string. The pattern stops after the slot number, so
    // further arguments of the call do not matter. Only calls with a literal file name and a
    // literal number match.
    const std::regex load(R"re(LoadSound\("([^"]+)",\s*(\d+))re");
    std::set<int> slots;
    for (auto it = std::sregex_iterator(script.begin(), script.end(), load);
         it != std::sregex_iterator(); ++it) {
        const std::string file = (*it)[1];
        const int slot = std::stoi((*it)[2]);
        // insert reports false when the slot is already in the set, which catches two lines
        // loading into the same slot.
        EXPECT_TRUE(slots.insert(slot).second) << "slot loaded twice: " << slot;
        const std::string bytes = ReadFile(folder + "/" + file);
        platform::SoundData sound;
        std::string error;
        ASSERT_TRUE(platform::DecodeSound(
            {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, sound, &error))
            << file << ": " << error;
        // The largest absolute sample over all channels, so a sound that swings only to the
        // negative side still counts as audible.
        float peak = 0;
        for (float v : sound.samples)
            peak = std::max(peak, std::abs(v));
        EXPECT_GT(peak, 0.05f) << file << " is silent";
        // The limit is three seconds at the sound's own rate: 132300 frames at 44100 Hz.
        EXPECT_LT(sound.Frames(), sound.rate * 3) << file << " is longer than an effect";
    }
    // Together the three checks prove there are no gaps: 53 distinct whole numbers with the lowest
    // 0 and the highest 52 must be all of 0 to 52.
    EXPECT_EQ(slots.size(), 53u);
    EXPECT_EQ(*slots.begin(), 0);
    EXPECT_EQ(*slots.rbegin(), 52);
}

TEST_F(ContentGenerators, MusicLoadsAndPlaysInTheModulePlayer)
{
    for (const char* file : {"music_violet_drift.mod", "music_brass_engine.mod"}) {
        const std::string bytes = ReadFile(folder + "/" + file);
        std::string error;
        auto module = platform::SoundModule::Load(
            {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, &error);
        ASSERT_TRUE(module) << file << ": " << error;
        // Long enough to be a piece, short of the eight-minute track change.
        EXPECT_GT(module->DurationSeconds(), 30.0) << file;
        EXPECT_LT(module->DurationSeconds(), 480.0) << file;

        // Ten seconds rendered: sound throughout, finite and in range.
        module->SetStopAtBackwardJump(true);
        constexpr int kRate = 44100;
        // One second of interleaved stereo: two floats for each frame, 88200 in all. The buffer is
        // reused for every second.
        std::vector<float> block(2 * kRate);
        for (int second = 0; second < 10; ++second) {
            // Render returns the number of frames it produced; fewer than a full second means the
            // piece ended early. Being fatal, it also keeps the level checks off stale samples
            // from the previous block.
            ASSERT_EQ(module->Render(kRate, block.data(), kRate), static_cast<size_t>(kRate))
                << file << " ended at " << second << " s";
            double sum = 0;
            for (float v : block) {
                ASSERT_TRUE(std::isfinite(v)) << file;
                // Summed in double, since adding 88200 small squares in float would lose
                // precision.
                sum += double(v) * v;
            }
            // Root mean square over both channels together. A steady level of 0.5 gives 0.5, and a
            // square wave at full scale gives 1.0, which is above the upper limit.
            const double rms = std::sqrt(sum / block.size());
            EXPECT_GT(rms, 0.01) << file << " silent in second " << second;
            EXPECT_LT(rms, 0.9) << file << " clipping in second " << second;
        }
    }
}

// The brick paths read back as the game reads them, every point carries the
// sides of its 50 x 25 or 40 x 20 brick (a point of no size shrinks the brick
// away) and takes time, and the absolute paths stay inside the playfield.
TEST_F(ContentGenerators, BrickPathsReadBackInsideThePlayfield)
{
    struct Case {
        const char* file;
        // Number of points expected in the file; it also fixes the expected file size.
        size_t count;
        float minX, maxX; // the lantern's x is relative to its pivot
    };
    // The lantern's limits reach below zero because its x values are offsets to either side of the
    // pivot.
    for (const Case& c : {Case{"orbit8.pth", 24, 10, 800}, Case{"sentinel.pth", 4, 10, 800},
                          Case{"lantern.pth", 16, -200, 200}}) {
        const std::string bytes = ReadFile(folder + "/" + c.file);
        std::vector<PathPoint> points;
        ASSERT_TRUE(ParseBrickPath(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                   bytes.size(), false, points))
            << c.file;
        // A 4-byte head and 36 bytes for each point, with nothing left over: 868 bytes for 24
        // points, 148 for 4 and 580 for 16.
        EXPECT_EQ(bytes.size(), 4 + 36 * c.count) << c.file;
        // Fatal, because an empty list would skip the loop below and pass its checks unseen.
        ASSERT_EQ(points.size(), c.count) << c.file;
        for (const PathPoint& p : points) {
            EXPECT_GT(p.moveTime, 0.0f) << c.file;
            // The limits are the sides of the smaller brick, so both sizes pass.
            EXPECT_GE(p.side1, 40.0f) << c.file;
            EXPECT_GE(p.side2, 20.0f) << c.file;
            EXPECT_GE(p.x, c.minX) << c.file;
            EXPECT_LE(p.x, c.maxX) << c.file;
            EXPECT_GT(p.y, 30.0f) << c.file;
            EXPECT_LT(p.y, 700.0f) << c.file;
        }
    }
}

} // namespace
