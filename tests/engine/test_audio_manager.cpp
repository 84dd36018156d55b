/*
 * Checks AudioManager's sound slots, volume limits, music queue, user music and shutdown by
 * rendering its output and measuring it, with no real waiting. Each test writes small generated
 * files into a rig's folder, has the rig make the manager, calls it, then renders some
 * milliseconds and looks at peak levels, channel volumes or log lines. Two times run apart:
 * rig.now is the clock the tests set for start delays and the 8-minute cut, while Render moves
 * fades and playback on. Files that the manager looks for as it is made must therefore exist
 * before Make.
 */
#include "engine/audio_manager.h"
#include "engine/audio_playfield.h"
#include "engine/settings.h"
#include "tests/engine/audio_test_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{

using audio_fixtures::Peak;
using audio_fixtures::SoundingFrames;
using audio_fixtures::TinyModule;
using audio_test::LevelWav;
using audio_test::Rig;
using audio_test::WriteBytes;

// Switches "nosounds" for one scope.
struct NoSoundsSwitch {
    // The setting is global to the program. The destructor writes false rather than the value
    // found here, so these switches cannot be nested.
    explicit NoSoundsSwitch(bool on) { CSettings::Instance().noSounds = on; }
    ~NoSoundsSwitch() { CSettings::Instance().noSounds = false; }
};

TEST(AudioManagerSounds, SlotsAreNumberedAndBrokenFilesLeaveThemAsTheyWere)
{
    // Declared before the rig, so that the log is open before the manager writes its first line
    // and, as locals are destroyed in reverse order, closes after the rig is gone.
    engine_test::LogCapture log;
    Rig rig;
    WriteBytes(rig.folder, "hit.wav", LevelWav(0.5f, 4000));
    rig.folder.Write("broken.wav", "RIFF this is no sound");
    AudioManager& audio = rig.Make();

    // A new manager already has slots 0 to 52. That is why 60 is refused below, while -1 appends a
    // slot and gets number 53.
    EXPECT_EQ(audio.SoundCount(), 53);
    EXPECT_EQ(audio.LoadSound("hit.wav", 60, 80, false), -1);
    EXPECT_EQ(audio.LoadSound("hit.wav", -1, 80, false), 53);
    EXPECT_EQ(audio.SoundCount(), 54);
    // Naming an existing slot fills that slot and returns its own number, where -1 would add one.
    EXPECT_EQ(audio.LoadSound("hit.wav", 5, 100, false), 5);
    EXPECT_EQ(audio.LoadSound("missing.wav", 6, 100, false), -1);

    // A broken file is logged, and slot 5 keeps the sound it had.
    EXPECT_EQ(audio.LoadSound("broken.wav", 5, 100, false), -1);
    EXPECT_TRUE(log.Has("! Cannot load sound \"broken.wav\""));
    audio.PlaySound(5);
    // 0.5 at 100% stays 0.5, so the sound heard is the one from hit.wav. The 441 frames measured
    // are the first 10 ms of the 20 rendered.
    EXPECT_NEAR(Peak(rig.Render(20), 0, 0, 441), 0.5f, 1e-3f);

    // Empty and unknown slots play nothing.
    audio.StopAllChannels();
    // Puts the calls below well past the delay between starts, so that the delay cannot be the
    // reason for the silence.
    rig.now = rig.now + 1000.0;
    audio.PlaySound(6);
    audio.PlaySound(-1);
    audio.PlaySound(999);
    EXPECT_EQ(SoundingFrames(rig.Render(20)), 0u);
}

TEST(AudioManagerSounds, VolumeAndPanOfAPlayedSlot)
{
    const PlayfieldRect field = WorldPlayfieldRect();
    const float cx = field.CentreX(), cy = field.CentreY();
    // Fixes the centre as numbers, because the 3-D rows below are placed relative to cx and cy and
    // would follow a wrong centre unnoticed.
    EXPECT_FLOAT_EQ(cx, 405.0f);
    EXPECT_FLOAT_EQ(cy, 385.0f);
    // The listener stands 1000 in front of the centre: a sound 1000 to the
    // right pans by 1000 / sqrt(2 x 1000^2) = 0.707.
    const float far = 1.0f - 1.0f / std::sqrt(2.0f);
    // The expected level is 0.5 x slot volume x sound volume, each volume cut to 100%: the first
    // row gives 0.5 x 0.8 x 0.5 = 0.2. In the 3-D rows the side away from the sound is also
    // multiplied by far, about 0.293, so a sound on the right leaves about 0.146 on the left and
    // the full 0.5 on the right.
    struct Row {
        const char* what;
        bool is3d;
        int slotVolume, soundVolume;
        bool positioned;
        float x, y;
        float left, right; // expected level of a 0.5 sound
    } rows[] = {
        {"2-D at 80% of 50%", false, 80, 50, false, 0, 0, 0.2f, 0.2f},
        {"2-D ignores a position", false, 100, 100, true, 2000, 0, 0.5f, 0.5f},
        {"sound volume above 100 is 100", false, 60, 150, false, 0, 0, 0.3f, 0.3f},
        {"3-D without position: centre", true, 100, 100, false, 0, 0, 0.5f, 0.5f},
        {"3-D at the centre", true, 100, 100, true, cx, cy, 0.5f, 0.5f},
        {"3-D right of the centre", true, 100, 100, true, cx + 1000, cy, 0.5f * far, 0.5f},
        {"3-D left of the centre", true, 50, 100, true, cx - 1000, cy, 0.25f, 0.25f * far},
        {"3-D above the centre: no pan", true, 100, 100, true, cx, cy - 500, 0.5f, 0.5f},
        {"slot volume above 100 is cut", false, 300, 100, false, 0, 0, 0.5f, 0.5f},
    };
    for (const Row& row : rows) {
        // A new rig for each row keeps volumes, start times and still sounding channels of one row
        // out of the next.
        Rig rig;
        WriteBytes(rig.folder, "s.wav", LevelWav(0.5f, 4000));
        AudioManager& audio = rig.Make();
        ASSERT_EQ(audio.LoadSound("s.wav", 0, row.slotVolume, row.is3d), 0) << row.what;
        audio.SetSoundVolume(row.soundVolume);
        if (row.positioned)
            audio.PlaySound(0, row.x, row.y);
        else
            audio.PlaySound(0);
        const auto out = rig.Render(20);
        EXPECT_NEAR(Peak(out, 0, 0, 441), row.left, 2e-3f) << row.what;
        EXPECT_NEAR(Peak(out, 1, 0, 441), row.right, 2e-3f) << row.what;
    }
}

TEST(AudioManagerSounds, StartsOfOneSlotKeepTwiceTheDelayApart)
{
    Rig rig;
    WriteBytes(rig.folder, "s.wav", LevelWav(0.5f, 44100));
    AudioManager& audio = rig.Make();
    // Playbacks of a constant level add up in the mix, so the peak divided by 0.2 tells how many
    // are sounding: three give 0.6.
    ASSERT_EQ(audio.LoadSound("s.wav", 0, 40, false), 0); // 0.2 per playback
    // Each row: the time of a call and how many playbacks sound afterwards.
    // The clock moves on while the mixer stands, so playbacks add up.
    struct Row {
        // The gap needed is 300 ms, counted from the last call that did start a playback. The
        // refused call at +299 does not count, or the one at +300 would be refused too; +450 is
        // 150 ms after that start and is refused, +600 is accepted.
        double at;
        int playing;
    } rows[] = {{1001, 1}, {1001 + 299, 1}, {1001 + 300, 2}, {1001 + 450, 2}, {1001 + 600, 3}};
    for (const Row& row : rows) {
        rig.now = row.at;
        audio.PlaySound(0);
        // One millisecond per row uses up next to nothing of the 44100-frame sound, so the earlier
        // playbacks still sound when the later ones are counted.
        EXPECT_NEAR(Peak(rig.Render(1), 0, 0, 44), 0.2f * row.playing, 2e-3f) << row.at;
    }
    // Without a delay every call starts one (a negative delay is 0), once
    // the stamp of the last start has passed.
    audio.StopAllChannels();
    // 150 ms is half the gap that the rows above needed. If the old delay still held, the calls
    // below would be refused.
    rig.now = rig.now + 150.0;
    audio.SetSoundDelay(-20.0f);
    EXPECT_EQ(audio.GetSoundDelay(), 0.0f);
    for (int i = 0; i < 3; ++i)
        audio.PlaySound(0);
    // Three starts at the same clock time give 3 x 0.2 = 0.6.
    EXPECT_NEAR(Peak(rig.Render(1), 0, 0, 44), 0.6f, 2e-3f);
    audio.StopAllChannels();
    EXPECT_EQ(SoundingFrames(rig.Render(5)), 0u);
}

TEST(AudioManagerSounds, NoSoundsStillLoadsButNeverStarts)
{
    // Set before the manager is made, so the setting holds for its whole life.
    NoSoundsSwitch noSounds(true);
    engine_test::LogCapture log;
    Rig rig;
    WriteBytes(rig.folder, "s.wav", LevelWav(0.5f, 4000));
    WriteBytes(rig.folder, "song.mod", TinyModule(-1));
    AudioManager& audio = rig.Make();
    // Loading returns the same slot number as with sound on, so callers that keep the number need
    // no special case.
    EXPECT_EQ(audio.LoadSound("s.wav", -1, 100, false), 53);
    EXPECT_EQ(audio.LoadMusic("song.mod", 100), 0);
    audio.AddToMusicQueue(0);
    audio.PlaySound(53);
    audio.PlayNextMusic();
    EXPECT_FALSE(audio.MusicOn());
    EXPECT_EQ(SoundingFrames(rig.Render(50)), 0u);
    // The missing line shows that PlayNextMusic did not get as far as loading the module.
    EXPECT_FALSE(log.HasPrefix(": Loaded music"));
}

TEST(AudioManagerSettings, VolumesAmplificationAndDelayAreClamped)
{
    Rig rig;
    AudioManager& audio = rig.Make();
    // All three settings share the range 0 to 100 and store the nearest end for a value outside
    // it: 150 becomes 100 and -5 becomes 0.
    struct Row {
        int given, stored;
    } rows[] = {{150, 100}, {-5, 0}, {37, 37}, {100, 100}, {0, 0}};
    for (const Row& row : rows) {
        audio.SetMusicVolume(row.given);
        audio.SetSoundVolume(row.given);
        audio.SetMusicAmplify(row.given);
        EXPECT_EQ(audio.GetMusicVolume(), row.stored) << row.given;
        EXPECT_EQ(audio.GetSoundVolume(), row.stored) << row.given;
        EXPECT_EQ(audio.GetMusicAmplify(), row.stored) << row.given;
    }
    audio.SetSoundDelay(-1.0f);
    EXPECT_EQ(audio.GetSoundDelay(), 0.0f);
    audio.SetSoundDelay(80.0f);
    EXPECT_EQ(audio.GetSoundDelay(), 80.0f);
}

TEST(AudioManagerMusic, MusicIsRegisteredAndReadWhenFirstPlayed)
{
    engine_test::LogCapture log;
    Rig rig;
    const std::string song = WriteBytes(rig.folder, "music/song.mod", TinyModule(-1));
    AudioManager& audio = rig.Make();
    // A missing file is refused at registration and takes no number, so the next music still gets
    // 0.
    EXPECT_EQ(audio.LoadMusic("nothing.mod", 100), -1);
    // The file was written with a forward slash. The name is accepted with a backslash, and the
    // log repeats it as it was given.
    EXPECT_EQ(audio.LoadMusic("music\\song.mod", 70), 0);
    EXPECT_TRUE(log.Has(": Preloaded music \"music\\song.mod\""));
    EXPECT_FALSE(log.HasPrefix(": Loaded music"));

    audio.AddToMusicQueue(0);
    audio.PlayNextMusic();
    EXPECT_TRUE(log.Has(": Loaded music \"music\\song.mod\""));
    ASSERT_TRUE(audio.MusicOn());
    const platform::ChannelHandle channel = audio.CurrentMusic();
    EXPECT_TRUE(audio.Mixer().IsPlaying(channel));
    // The track fades in over a second to its own volume.
    EXPECT_EQ(rig.Volume(channel), 0);
    rig.Render(500);
    // Half of the one-second fade gives half of 70, which is 35. The tolerance of 1 allows for
    // rounding.
    EXPECT_NEAR(rig.Volume(channel), 35, 1);
    rig.Render(600);
    EXPECT_EQ(rig.Volume(channel), 70);
    EXPECT_GT(Peak(rig.Render(100), 0, 0, 4410), 0.01f);

    // Stopping fades it out over 1.6 s and stops it.
    audio.StopMusic();
    // MusicOn turns false at once, while the channel goes on playing until its fade has ended.
    EXPECT_FALSE(audio.MusicOn());
    rig.Render(800);
    EXPECT_TRUE(audio.Mixer().IsPlaying(channel));
    // 800 + 900 = 1700 ms, just past the 1600 ms fade.
    rig.Render(900);
    EXPECT_FALSE(audio.Mixer().IsPlaying(channel));
    // Stopped music stays stopped past the 8-minute cut.
    rig.now = rig.now + 9 * 60 * 1000.0;
    audio.CheckMusicLength();
    EXPECT_FALSE(audio.MusicOn());
    EXPECT_FALSE(audio.Mixer().IsPlaying(channel));
}

TEST(AudioManagerMusic, AQueueOfBrokenModulesStopsAfterThreeRounds)
{
    engine_test::LogCapture log;
    Rig rig;
    rig.folder.Write("a.mod", "not a module at all");
    rig.folder.Write("b.mod", "");
    AudioManager& audio = rig.Make();
    // Registration does not look at the contents, so a broken module and even an empty file get a
    // number. The failure shows when the queue tries to play them.
    ASSERT_EQ(audio.LoadMusic("a.mod", 100), 0);
    ASSERT_EQ(audio.LoadMusic("b.mod", 100), 1);
    audio.AddToMusicQueue(0);
    audio.AddToMusicQueue(1);
    audio.AddToMusicQueue(7); // no such music
    // The call has to return although no entry can be played; without a limit on the rounds it
    // would go through the queue for ever.
    audio.PlayNextMusic();
    EXPECT_FALSE(audio.MusicOn());
    EXPECT_EQ(audio.CurrentMusic(), 0u);
    int failures = 0;
    for (const std::string& text : log.Texts())
        failures += text == "- Cannot load music \"a.mod\"" ? 1 : 0;
    // a.mod is tried once in each round, so three failures stand for three rounds.
    EXPECT_EQ(failures, 3);
}

// Modules that end after two rows (a quarter of a second).
struct ShortSongs {
    Rig rig;
    AudioManager* audio = nullptr;
    std::vector<platform::ChannelHandle> channels;

    explicit ShortSongs(int count)
    {
        for (int i = 0; i < count; ++i)
            WriteBytes(rig.folder, "song" + std::to_string(i) + ".mod", TinyModule(1));
        // The files are on disk before the manager is made and are registered in order, so song i
        // has music number i, which the tests put into the queue.
        audio = &rig.Make();
        for (int i = 0; i < count; ++i)
            audio->LoadMusic("song" + std::to_string(i) + ".mod", 100);
    }
};

TEST(AudioManagerMusic, TheQueuePlaysEveryEntryOnceBeforeItShuffles)
{
    ShortSongs songs(3);
    AudioManager& audio = *songs.audio;
    for (int i = 0; i < 3; ++i)
        audio.AddToMusicQueue(i);
    audio.PlayNextMusic();
    std::vector<platform::ChannelHandle> played{audio.CurrentMusic()};
    // Each end starts the next track by itself.
    for (std::uint64_t ends = 1; ends <= 6; ++ends) {
        // The argument is the total of ends since the rig began, not a number of further ends, so
        // it grows by one each time.
        ASSERT_TRUE(songs.rig.RenderUntilEnds(ends)) << ends;
        ASSERT_TRUE(audio.MusicOn());
        played.push_back(audio.CurrentMusic());
    }
    // Two rounds: each holds the three modules once, and the second does not
    // begin with the module that ended the first.
    for (int round = 0; round < 2; ++round) {
        // Of the seven handles collected, 0 to 2 are the first round and 3 to 5 the second; handle
        // 6 opens the third. A handle can stand for its module because replaying a module gives
        // the same handle again.
        std::set<platform::ChannelHandle> distinct(played.begin() + round * 3,
                                                   played.begin() + round * 3 + 3);
        EXPECT_EQ(distinct.size(), 3u) << round;
        EXPECT_EQ(distinct.count(0), 0u);
    }
    EXPECT_NE(played[3], played[2]);
    EXPECT_NE(played[6], played[5]);
}

TEST(AudioManagerMusic, AQueueOfOneReplaysItAndAStopMarkStops)
{
    {
        ShortSongs songs(1);
        AudioManager& audio = *songs.audio;
        audio.AddToMusicQueue(0);
        audio.PlayNextMusic();
        const platform::ChannelHandle only = audio.CurrentMusic();
        // Two ends mean that the single entry has been started again twice.
        ASSERT_TRUE(songs.rig.RenderUntilEnds(2));
        EXPECT_TRUE(audio.MusicOn());
        EXPECT_EQ(audio.CurrentMusic(), only);
        EXPECT_TRUE(audio.Mixer().IsPlaying(only));
    }
    // Music 0 and a stop mark: the shuffle puts either first. Either the
    // stop mark comes at once, or music 0 plays and the stop mark follows it.
    for (int run = 0; run < 6; ++run) {
        ShortSongs songs(1);
        AudioManager& audio = *songs.audio;
        audio.AddToMusicQueue(0);
        audio.AddToMusicQueue(-1);
        audio.PlayNextMusic();
        if (audio.MusicOn()) {
            // Music is on, so the shuffle put music 0 first and the stop mark at position 1, which
            // is reached when the song ends.
            EXPECT_EQ(audio.QueuePosition(), 0);
            ASSERT_TRUE(songs.rig.RenderUntilEnds(1));
            EXPECT_EQ(audio.QueuePosition(), 1);
        }
        EXPECT_FALSE(audio.MusicOn());
        EXPECT_EQ(audio.CurrentMusic(), 0u);
        // Stopped stays stopped, also past the 8-minute cut.
        songs.rig.now = songs.rig.now + 10 * 60 * 1000.0;
        audio.CheckMusicLength();
        EXPECT_FALSE(audio.MusicOn());
        EXPECT_EQ(SoundingFrames(songs.rig.Render(300)), 0u);
    }
}

TEST(AudioManagerMusic, PauseAndResumeSlideAndNothingStartsWhilePaused)
{
    Rig rig;
    WriteBytes(rig.folder, "long.mod", TinyModule(-1)); // 64 rows, 7.7 s
    WriteBytes(rig.folder, "other.mod", TinyModule(-1));
    AudioManager& audio = rig.Make();
    audio.LoadMusic("long.mod", 80);
    audio.LoadMusic("other.mod", 100);
    audio.AddToMusicQueue(0);
    audio.PlayNextMusic();
    rig.Render(1100);
    const platform::ChannelHandle song = audio.CurrentMusic();
    // The 1100 ms rendered are past the one-second fade-in, so the pause starts from the full
    // volume of 80.
    ASSERT_EQ(rig.Volume(song), 80);
    const double started = rig.now;

    // Pause: down to silence over a second, still playing.
    audio.PauseMusic();
    rig.Render(500);
    EXPECT_NEAR(rig.Volume(song), 40, 1);
    rig.Render(600);
    EXPECT_EQ(rig.Volume(song), 0);
    EXPECT_TRUE(audio.Mixer().IsPlaying(song));

    // Past 8 minutes while paused: nothing is cut and nothing starts.
    rig.now = started + 9 * 60 * 1000.0;
    audio.CheckMusicLength();
    EXPECT_EQ(audio.CurrentMusic(), song);
    EXPECT_TRUE(audio.Mixer().IsPlaying(song));

    // Resume: back to the module's own volume over a second.
    audio.ResumeMusic();
    rig.Render(500);
    EXPECT_NEAR(rig.Volume(song), 40, 1);
    rig.Render(600);
    EXPECT_EQ(rig.Volume(song), 80);

    // Now the cut: the long one fades out and the next entry starts.
    audio.AddToMusicQueue(1);
    // The clock still stands past 8 minutes, so the cut that the pause held back is due at once.
    audio.CheckMusicLength();
    const platform::ChannelHandle next = audio.CurrentMusic();
    EXPECT_NE(next, song);
    EXPECT_TRUE(audio.MusicOn());
    // 1700 ms outlast the 1600 ms fade-out. About 5 s of the module have been rendered by then,
    // less than its 7.7 s, so it stopped because of the cut and not by ending.
    rig.Render(1700);
    EXPECT_FALSE(audio.Mixer().IsPlaying(song));
}

TEST(AudioManagerMusic, ATrackThatEndsWhilePausedStartsTheNextOnResume)
{
    ShortSongs songs(2);
    AudioManager& audio = *songs.audio;
    audio.AddToMusicQueue(0);
    audio.AddToMusicQueue(1);
    audio.PlayNextMusic();
    const platform::ChannelHandle first = audio.CurrentMusic();
    audio.PauseMusic();
    // The song lasts a quarter of a second and so ends while the one-second slide into the pause
    // is still under way.
    ASSERT_TRUE(songs.rig.RenderUntilEnds(1));
    EXPECT_FALSE(audio.MusicOn());
    EXPECT_FALSE(audio.Mixer().IsPlaying(first));
    audio.ResumeMusic();
    EXPECT_TRUE(audio.MusicOn());
    EXPECT_NE(audio.CurrentMusic(), first);
    EXPECT_TRUE(audio.Mixer().IsPlaying(audio.CurrentMusic()));
}

TEST(AudioManagerUserMusic, EveryFileIsTriedAndFoldersAreSkipped)
{
    engine_test::LogCapture log;
    Rig rig;
    WriteBytes(rig.folder, "UserMusic/a.wav", LevelWav(0.25f, 22050 / 4));
    WriteBytes(rig.folder, "UserMusic/b.wav", LevelWav(0.25f, 22050 / 4));
    rig.folder.Write("UserMusic/readme.txt", "my music");
    rig.folder.Write("UserMusic/more/c.wav", "");
    // The folder is searched while the manager is made, so the count is right straight after this
    // call.
    AudioManager& audio = rig.Make();
    EXPECT_EQ(audio.UserMusicCount(), 2);
    for (const char* name : {"a.wav", "b.wav", "readme.txt", "more"})
        EXPECT_TRUE(log.Has(std::string(": Trying to load user music: \"") + name + "\"")) << name;
    EXPECT_TRUE(log.Has(": Loaded user music: \"" + rig.folder.path + "/UserMusic/a.wav\""));
    EXPECT_TRUE(log.Has(": Loaded user music: \"" + rig.folder.path + "/UserMusic/b.wav\""));
    // The prefixes ending in r and m would match readme.txt and the folder named more.
    EXPECT_FALSE(log.HasPrefix(": Loaded user music: \"" + rig.folder.path + "/UserMusic/r"));
    EXPECT_FALSE(log.HasPrefix(": Loaded user music: \"" + rig.folder.path + "/UserMusic/m"));
    EXPECT_TRUE(log.Has(": Created AudioManager"));

    // In user-music mode the two alternate, each faded in to the music
    // volume, and a user track is never cut.
    audio.SetMusicVolume(60);
    audio.SetUserMusicMode(true);
    audio.PlayNextMusic();
    std::vector<platform::ChannelHandle> played{audio.CurrentMusic()};
    // A queued module would be cut at this time; the user track must keep its channel.
    rig.now = rig.now + 9 * 60 * 1000.0;
    audio.CheckMusicLength();
    EXPECT_EQ(audio.CurrentMusic(), played[0]);
    rig.Render(100);
    // 100 ms of the one-second fade to 60 give a volume of 6.
    EXPECT_NEAR(rig.Volume(played[0]), 6, 1);
    for (std::uint64_t ends = 1; ends <= 3; ++ends) {
        ASSERT_TRUE(rig.RenderUntilEnds(ends));
        played.push_back(audio.CurrentMusic());
        EXPECT_NE(played[ends], played[ends - 1]);
    }
    EXPECT_EQ(played[0], played[2]);
    EXPECT_EQ(played[1], played[3]);

    // Out of user-music mode with an empty queue, nothing follows.
    audio.SetUserMusicMode(false);
    audio.StopMusic();
    audio.PlayNextMusic();
    EXPECT_FALSE(audio.MusicOn());
}

TEST(AudioManagerUserMusic, NoFolderIsNormal)
{
    engine_test::LogCapture log;
    Rig rig;
    AudioManager& audio = rig.Make();
    EXPECT_EQ(audio.UserMusicCount(), 0);
    EXPECT_FALSE(log.HasPrefix(": Trying to load user music"));
    EXPECT_TRUE(log.Has(": Creating AudioManager..."));
    EXPECT_TRUE(log.Has(": Created AudioManager"));
    // User-music mode without user music plays the queue.
    WriteBytes(rig.folder, "song.mod", TinyModule(-1));
    audio.LoadMusic("song.mod", 100);
    audio.AddToMusicQueue(0);
    // The mode is on but the user list is empty, so PlayNextMusic has to fall back to the queue
    // instead of staying silent.
    audio.SetUserMusicMode(true);
    audio.PlayNextMusic();
    EXPECT_TRUE(audio.MusicOn());
}

TEST(AudioManagerLifecycle, CloseStopsEverythingAndLaterCallsDoNothing)
{
    Rig rig;
    WriteBytes(rig.folder, "s.wav", LevelWav(0.5f, 44100));
    WriteBytes(rig.folder, "song.mod", TinyModule(-1));
    AudioManager& audio = rig.Make();
    audio.LoadSound("s.wav", 0, 100, false);
    audio.LoadMusic("song.mod", 100);
    audio.AddToMusicQueue(0);
    audio.PlayNextMusic();
    audio.PlaySound(0);
    ASSERT_TRUE(audio.Running());
    audio.Close();
    EXPECT_FALSE(audio.Running());
    EXPECT_FALSE(audio.MusicOn());
    // Leaves the start delay behind, so that the silence below is due to Close alone.
    rig.now = rig.now + 1000.0;
    audio.PlaySound(0);
    audio.PlayNextMusic();
    EXPECT_EQ(audio.LoadSound("s.wav", -1, 100, false), -1);
    // Queueing still succeeds after Close, unlike loading, but the entry starts nothing.
    EXPECT_TRUE(audio.AddToMusicQueue(0));
    EXPECT_EQ(SoundingFrames(rig.Render(50)), 0u);
}

} // namespace
