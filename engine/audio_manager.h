// The game's sound and music: numbered sound slots that every subsystem
// starts, tracker modules registered by scripts and read when first played,
// a shuffled music queue with stop marks, the player's own music from the
// folder "UserMusic" during play, volumes, amplification, pause and stop.
//
// Every public function may be called from any thread. End-of-playback
// notices come from the mixer's notifier thread; a music end is handed to
// the manager's own event thread, which starts the next track there (file
// reading and module decoding never run on a mixer thread, and a caller that
// holds the manager's lock never waits for a notice).
#pragma once

#include "platform/audio_device.h"
#include "platform/mixer.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

class CFileSystem;

class AudioManager
{
  public:
    static constexpr int kInitialSoundSlots = 53;
    static constexpr int kPlaybacksPerSound = 16;
    static constexpr float kDefaultSoundDelay = 150.0f;
    static constexpr int kFadeInMs = 1000;
    static constexpr int kFadeOutMs = 1600;
    static constexpr int kPauseFadeMs = 1000;
    // A queued module is cut after this long, so that no single song
    // dominates a long game.
    static constexpr double kMusicCutMs = 480000.0;

    // What the manager is made from. The defaults are the program's own; the
    // tests render the mixer themselves, run their own clock and read files
    // from a folder of their own.
    struct Setup {
        // Open the output device. Without one the manager still runs and
        // the caller renders the mixer (tests).
        bool openDevice = true;
        // Milliseconds; the application timer by default.
        std::function<double()> clock;
        // The program's file system by default.
        CFileSystem* fileSystem = nullptr;
        // The folder holding "UserMusic"; the file system's base directory
        // by default.
        std::string baseDir;
    };

    // The manager, made on first use (after the window exists) with the
    // program's setup. Without an output device it logs "! Cannot init Bass"
    // and the game runs silent.
    static AudioManager& Instance();
    // True when the manager exists and its output runs. Never makes it.
    static bool IsRunning();
    // Shuts the program's manager down when it exists (see Close).
    static void Shutdown();

    explicit AudioManager(Setup setup);
    ~AudioManager();
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;

    // False when output never started or the manager was closed; every
    // operation then does nothing.
    bool Running() const { return m_running.load(); }

    // --- sounds --------------------------------------------------------------
    // Loads a sound file (from the archives or a loose file) into the slot,
    // or into a new slot at the end for -1. The slot number, or -1 for a slot
    // that does not exist, a missing file or a broken sound ("! Cannot load
    // sound" is logged and the slot keeps what it had).
    int LoadSound(const std::string& file, int slot, int volume, bool is3d);
    // Starts the slot's sound unless it started less than the sound delay
    // ago (a start holds the slot for twice the delay). A 3-D sound is
    // panned from its position relative to the playfield's centre, which is
    // also where it sounds from without a position. Nothing with "nosounds".
    void PlaySound(int slot);
    void PlaySound(int slot, float x, float y);

    // --- music -----------------------------------------------------------------
    // Registers a module file to be read when first played. Its number, or
    // -1 when the file exists neither as given nor in the current directory.
    int LoadMusic(const std::string& file, int volume);
    // Reads and decodes music n unless it is loaded. False (with "- Cannot
    // load music") for a missing file or a broken module.
    bool LoadMusicData(int music);
    // Appends a music number, or -1 as a stop mark. Always true.
    bool AddToMusicQueue(int music);
    // Empties the queue and starts it again from its front.
    void ClearMusicQueue();
    // Fades in the next track: in user-music mode the next of the player's
    // own files, otherwise the next playable entry of the queue (shuffled at
    // every new round so the first differs from what just played). A stop
    // mark stops the music; a queue without a playable entry stops it after
    // three rounds. Nothing with "nosounds".
    void PlayNextMusic();
    // Fades the music out and stops it. It stays stopped until the next
    // PlayNextMusic or ResumeMusic.
    void StopMusic();
    // Fades the music to silence; it keeps playing. Ends of tracks do not
    // start others while paused.
    void PauseMusic();
    // Fades the paused music back in, or starts the next track when none is
    // playing.
    void ResumeMusic();
    // The per-frame music step: a queued module that has played for 8
    // minutes is faded out and the next track starts.
    void CheckMusicLength();
    // While a game runs the player's own music plays instead of the queue.
    void SetUserMusicMode(bool on);

    // --- volumes -----------------------------------------------------------------
    void SetMusicVolume(int volume);   // clamped to 0..100
    void SetSoundVolume(int volume);   // clamped to 0..100
    void SetMusicAmplify(int amplify); // clamped to 0..100, applied to every module
    void SetSoundDelay(float ms);      // negative gives 0
    int GetMusicVolume() const;
    int GetSoundVolume() const;
    int GetMusicAmplify() const;
    float GetSoundDelay() const;

    // Stops every sound effect that plays.
    void StopAllChannels();

    // --- output -----------------------------------------------------------------
    // Pauses, restarts and stops all output (stop also stops every channel).
    void PauseOutput();
    void StartOutput();
    void StopOutput();
    // Stops the music and the output, frees every sound, stream and the
    // device. Afterwards the manager does nothing.
    void Close();

    platform::Mixer& Mixer() { return *m_mixer; }

    // For tests: how many track ends the event thread has handled, and a
    // wait (bounded by the timeout) until that count reaches n.
    std::uint64_t HandledMusicEnds() const;
    bool WaitForHandledMusicEnds(std::uint64_t n, int timeoutMs);
    int SoundCount() const;
    int MusicCount() const;
    int UserMusicCount() const;
    int QueuePosition() const;
    // The channel of the music playing or last played; 0 for none.
    platform::ChannelHandle CurrentMusic() const;
    bool MusicOn() const;

  private:
    struct SoundSlot {
        float nextStart = 0.0f; // the application time from which it may start again
        platform::SampleHandle sample = 0;
        int volume = 100;
        std::string file;
        bool is3d = false;
    };
    struct MusicRecord {
        platform::ChannelHandle module = 0;
        int volume = 100;
        std::string path;
        bool loaded = false;
    };
    struct UserTrack {
        platform::ChannelHandle stream = 0;
        std::string path;
    };
    // A track's end, as the mixer reported it: which start of a track ended.
    struct MusicEnd {
        platform::ChannelHandle channel = 0;
        std::uint64_t track = 0;
    };

    void PlaySoundAt(int slot, bool positioned, float x, float y);
    void ReadUserMusic();
    void StartTrack(platform::ChannelHandle channel, int volume);
    void StopMusicLocked();
    void PlayNextMusicLocked();
    bool ShuffleQueue();
    void ForgetEndNotice();
    void OnMusicEnd(const MusicEnd& end);
    void OnSoundEnd(platform::ChannelHandle channel);
    void EventLoop();
    double Now() const { return m_clock(); }
    static bool NoSounds();

    // Made first; the destructor ends it (and with it the notifier thread
    // that calls the end notices) before any other field goes.
    std::unique_ptr<platform::Mixer> m_mixer;
    platform::AudioDevice m_device;
    std::function<double()> m_clock;
    CFileSystem* m_fileSystem;
    std::string m_baseDir;

    // The manager lock, recursive: guards every field below up to the
    // channel list. Taken by every public call (callers may hold their own
    // locks, such as the scene lock of a physics pass) and by the event
    // thread (holding nothing else). Mixer calls are made under it (the
    // mixer's locks come after it); the channel lock may be taken after it,
    // never before. No mixer thread ever waits for it.
    mutable std::recursive_mutex m_lock;
    std::vector<SoundSlot> m_sounds;
    std::vector<UserTrack> m_userMusic;
    std::vector<MusicRecord> m_music;
    std::vector<int> m_queue;
    platform::ChannelHandle m_currentMusic = 0;
    platform::NoticeHandle m_currentNotice = 0;
    // Counts track starts; an end notice carries the start it belongs to, so
    // an end delivered after the music moved on changes nothing.
    std::uint64_t m_track = 0;
    int m_position = -1;
    float m_soundDelay = kDefaultSoundDelay;
    bool m_musicOn = false;
    bool m_userMusicPlaying = false;
    bool m_musicPaused = false;
    bool m_userMusicMode = false;
    int m_musicVolume = 100;
    int m_soundVolume = 100;
    int m_amplify = 50;
    int m_currentVolume = 100; // what the current track fades in to
    platform::ChannelHandle m_lastStopped = 0;
    std::mt19937 m_random;

    // When the current queued module started (application ms), 0 for none.
    // Read by CheckMusicLength without the lock.
    std::atomic<double> m_musicStart{0.0};
    std::atomic<bool> m_running{false};

    // The channel lock: guards m_playing, the sound effects started and not
    // yet ended. Taken by PlaySound and StopAllChannels under the manager
    // lock and by the sound-end notice alone; mixer calls are made under it.
    std::mutex m_channelLock;
    std::vector<platform::ChannelHandle> m_playing;

    // The event lock: guards m_events, m_handled and m_quit. Taken alone
    // (the music-end notice takes it on the mixer's notifier thread); nothing
    // else is locked while it is held.
    mutable std::mutex m_eventLock;
    std::condition_variable m_eventWake;
    std::deque<MusicEnd> m_events;
    std::uint64_t m_handled = 0;
    bool m_quit = false;
    std::thread m_eventThread;
};
