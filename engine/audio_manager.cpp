#include "engine/audio_manager.h"

#include "engine/audio_playfield.h"
#include "engine/file_system.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "engine/timer.h"
#include "platform/directory.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{

std::atomic<AudioManager*> g_manager{nullptr};
// Guards making the program's manager; taken alone.
std::mutex g_makeLock;

// The listener stands this far in front of the playfield, so that a sound's
// pan follows its left-right distance from the centre without ever going
// fully to one side.
constexpr float kListenerDistance = 1000.0f;

} // namespace

// --- making and ending -------------------------------------------------------

AudioManager& AudioManager::Instance()
{
    // Called every frame and for every sound: no lock once it exists.
    if (AudioManager* manager = g_manager.load())
        return *manager;
    std::lock_guard<std::mutex> guard(g_makeLock);
    static AudioManager manager{Setup{}};
    g_manager = &manager;
    return manager;
}

bool AudioManager::IsRunning()
{
    AudioManager* manager = g_manager.load();
    return manager && manager->Running();
}

void AudioManager::Shutdown()
{
    if (AudioManager* manager = g_manager.load())
        manager->Close();
}

AudioManager::AudioManager(Setup setup)
    : m_mixer(std::make_unique<platform::Mixer>()), m_clock(std::move(setup.clock)),
      m_fileSystem(setup.fileSystem), m_baseDir(std::move(setup.baseDir)),
      m_random(std::random_device{}())
{
    if (!m_clock)
        m_clock = [] { return g_applicationTimer.GetTime(); };
    if (!m_fileSystem)
        m_fileSystem = &g_fileSystem;
    if (m_baseDir.empty())
        m_baseDir = m_fileSystem->GetBaseDir();

    LogPrintf(": Creating AudioManager...");
    m_sounds.resize(kInitialSoundSlots);
    if (setup.openDevice) {
        std::string error;
        if (!m_device.Open(*m_mixer, &error)) {
            LogPrintf("! Cannot init Bass");
            LogPrintf("- %s", error.c_str());
            return;
        }
    }
    // Plain stereo: the mixer pans a positioned sound by the left-right part
    // of its direction from the listener, with no distance attenuation and
    // no Doppler, so there is nothing else to set up for 3-D sounds.
    const PlayfieldRect field = WorldPlayfieldRect();
    m_mixer->SetListener(field.CentreX(), field.CentreY(), -kListenerDistance);
    m_mixer->SetGroupVolume(platform::ChannelGroup::Streams, 100);
    m_mixer->SetGroupVolume(platform::ChannelGroup::Modules, 100);
    m_running = true;
    ReadUserMusic();
    m_eventThread = std::thread([this] { EventLoop(); });
    LogPrintf(": Created AudioManager");
}

AudioManager::~AudioManager()
{
    Close();
    if (g_manager.load() == this)
        g_manager = nullptr;
    m_device.Close();
    m_mixer.reset();
}

void AudioManager::Close()
{
    // The event thread takes the manager lock: it is ended first, with no
    // lock held, so that a track start it is making finishes.
    {
        std::lock_guard<std::mutex> events(m_eventLock);
        m_quit = true;
    }
    m_eventWake.notify_all();
    if (m_eventThread.joinable())
        m_eventThread.join();

    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_running.load())
        return;
    StopMusicLocked();
    m_mixer->Stop();
    for (SoundSlot& slot : m_sounds) {
        if (slot.sample)
            m_mixer->FreeSample(slot.sample);
        slot.sample = 0;
    }
    for (UserTrack& track : m_userMusic)
        m_mixer->FreeChannel(track.stream);
    m_userMusic.clear();
    for (MusicRecord& record : m_music) {
        if (record.module)
            m_mixer->FreeChannel(record.module);
        record.module = 0;
        record.loaded = false;
    }
    {
        std::lock_guard<std::mutex> channels(m_channelLock);
        m_playing.clear();
    }
    m_currentMusic = 0;
    m_running = false;
    m_device.Close();
}

bool AudioManager::NoSounds()
{
    return CSettings::Instance().noSounds;
}

// --- user music ----------------------------------------------------------------

void AudioManager::ReadUserMusic()
{
    // No folder is the usual case: nothing is tried.
    const std::optional<std::string> folder = platform::FindLooseFile(m_baseDir + "UserMusic");
    if (!folder)
        return;
    std::vector<platform::DirectoryEntry> entries = platform::ListDirectory(*folder, "*.*");
    // The order the system lists them in is arbitrary; sorted, the log reads
    // the same on every machine (play order is shuffled anyway).
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const platform::DirectoryEntry& entry : entries) {
        LogPrintf(": Trying to load user music: \"%s\"", entry.name.c_str());
        if (entry.isFolder)
            continue;
        const std::string path = *folder + "/" + entry.name;
        std::string error;
        const platform::ChannelHandle stream = m_mixer->OpenStream(path, &error);
        if (!stream)
            continue;
        m_userMusic.push_back(UserTrack{stream, path});
        LogPrintf(": Loaded user music: \"%s\"", path.c_str());
    }
}

// --- sounds --------------------------------------------------------------------

int AudioManager::LoadSound(const std::string& file, int slot, int volume, bool is3d)
{
    if (!m_running.load())
        return -1;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (slot != -1 && (slot < 0 || slot >= static_cast<int>(m_sounds.size())))
        return -1;
    std::unique_ptr<CMemoryFile> data = m_fileSystem->Open(file, -1);
    if (!data)
        return -1;
    // The mixer decodes the file into memory of its own, so the file's
    // bytes are not kept.
    platform::SampleOptions options;
    options.maxPlaybacks = kPlaybacksPerSound;
    options.overrideLongest = true;
    options.positional = is3d;
    std::string error;
    const platform::SampleHandle sample = m_mixer->LoadSample(
        std::span<const std::uint8_t>(data->Data(), static_cast<std::size_t>(data->Size())),
        options, &error);
    if (!sample) {
        LogPrintf("! Cannot load sound \"%s\"", file.c_str());
        return -1;
    }
    if (slot == -1) {
        slot = static_cast<int>(m_sounds.size());
        m_sounds.emplace_back();
    } else if (m_sounds[static_cast<std::size_t>(slot)].sample) {
        m_mixer->FreeSample(m_sounds[static_cast<std::size_t>(slot)].sample);
    }
    m_sounds[static_cast<std::size_t>(slot)] = SoundSlot{0.0f, sample, volume, file, is3d};
    return slot;
}

void AudioManager::PlaySound(int slot)
{
    PlaySoundAt(slot, false, 0.0f, 0.0f);
}

void AudioManager::PlaySound(int slot, float x, float y)
{
    PlaySoundAt(slot, true, x, y);
}

void AudioManager::PlaySoundAt(int slot, bool positioned, float x, float y)
{
    if (NoSounds() || !m_running.load())
        return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (slot < 0 || slot >= static_cast<int>(m_sounds.size()))
        return;
    SoundSlot& sound = m_sounds[static_cast<std::size_t>(slot)];
    if (!sound.sample)
        return;
    // A start holds the slot until now + delay, and a start is allowed only
    // a delay after that: two starts of one sound lie twice the delay apart.
    const float now = static_cast<float>(Now());
    if (sound.nextStart + m_soundDelay > now)
        return;
    sound.nextStart = now + m_soundDelay;

    const int volume = std::clamp(
        static_cast<int>(static_cast<float>(m_soundVolume) / 100.0f * sound.volume), 0, 100);
    std::lock_guard<std::mutex> channels(m_channelLock);
    platform::ChannelHandle channel = 0;
    if (sound.is3d) {
        if (!positioned) {
            const PlayfieldRect field = WorldPlayfieldRect();
            x = field.CentreX();
            y = field.CentreY();
        }
        channel = m_mixer->PlaySampleAt(sound.sample, x, y, 0.0f, volume);
    } else {
        channel = m_mixer->PlaySample(sound.sample, volume);
    }
    if (!channel) {
        LogPrintf("! Cannot play sound");
        return;
    }
    // The notice takes the channel lock we hold, so it cannot remove the
    // channel before it is listed; an already ended playback gets no notice
    // and is not listed.
    if (m_mixer->SetEndNotice(channel,
                              [this](platform::ChannelHandle ended) { OnSoundEnd(ended); }))
        m_playing.push_back(channel);
}

void AudioManager::OnSoundEnd(platform::ChannelHandle channel)
{
    std::lock_guard<std::mutex> channels(m_channelLock);
    auto it = std::find(m_playing.begin(), m_playing.end(), channel);
    if (it != m_playing.end())
        m_playing.erase(it);
}

void AudioManager::StopAllChannels()
{
    if (!m_running.load())
        return;
    std::lock_guard<std::mutex> channels(m_channelLock);
    for (platform::ChannelHandle channel : m_playing)
        m_mixer->StopChannel(channel);
    m_playing.clear();
}

// --- music registration -----------------------------------------------------------

int AudioManager::LoadMusic(const std::string& file, int volume)
{
    if (!m_running.load())
        return -1;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    std::string path = file;
    if (!m_fileSystem->Exists(path)) {
        path = m_fileSystem->GetCurrentDir() + file;
        if (!m_fileSystem->Exists(path))
            return -1;
    }
    m_music.push_back(MusicRecord{0, volume, path, false});
    LogPrintf(": Preloaded music \"%s\"", path.c_str());
    return static_cast<int>(m_music.size()) - 1;
}

bool AudioManager::LoadMusicData(int music)
{
    if (!m_running.load())
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (music < 0 || music >= static_cast<int>(m_music.size()))
        return false;
    MusicRecord& record = m_music[static_cast<std::size_t>(music)];
    if (record.loaded)
        return true;
    if (std::unique_ptr<CMemoryFile> data = m_fileSystem->Open(record.path, -1)) {
        std::string error;
        const platform::ChannelHandle module = m_mixer->LoadModule(
            std::span<const std::uint8_t>(data->Data(), static_cast<std::size_t>(data->Size())),
            &error);
        if (module) {
            m_mixer->SetAttributes(module,
                                   {platform::kKeepFrequency, record.volume, platform::kKeepPan});
            m_mixer->SetModuleAmplify(module, m_amplify);
            record.module = module;
            record.loaded = true;
            LogPrintf(": Loaded music \"%s\"", record.path.c_str());
            return true;
        }
    }
    LogPrintf("- Cannot load music \"%s\"", record.path.c_str());
    return false;
}

bool AudioManager::AddToMusicQueue(int music)
{
    if (!m_running.load())
        return true;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_queue.push_back(music);
    return true;
}

void AudioManager::ClearMusicQueue()
{
    if (!m_running.load())
        return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_queue.clear();
    m_position = -1;
}

void AudioManager::SetUserMusicMode(bool on)
{
    if (!m_running.load())
        return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_userMusicMode = on;
}

// --- playing music ------------------------------------------------------------------

void AudioManager::ForgetEndNotice()
{
    if (m_currentMusic && m_currentNotice)
        m_mixer->RemoveEndNotice(m_currentMusic, m_currentNotice);
    m_currentNotice = 0;
    // A notice whose delivery has already begun is recognised as stale by
    // its track number.
    ++m_track;
}

void AudioManager::StartTrack(platform::ChannelHandle channel, int volume)
{
    ForgetEndNotice();
    m_currentMusic = channel;
    m_currentVolume = volume;
    const std::uint64_t track = m_track;
    m_currentNotice = m_mixer->SetEndNotice(channel, [this, track](platform::ChannelHandle ended) {
        // On the mixer's notifier thread: only queue it.
        {
            std::lock_guard<std::mutex> events(m_eventLock);
            m_events.push_back(MusicEnd{ended, track});
        }
        m_eventWake.notify_all();
    });
    m_mixer->SetAttributes(channel, {platform::kKeepFrequency, 0, platform::kKeepPan});
    m_mixer->SlideAttributes(channel, {platform::kKeepFrequency, volume, platform::kKeepPan},
                             kFadeInMs);
    // An explicit start ends a pause: the track is audible, and its end must
    // chain to the next one.
    m_musicPaused = false;
}

bool AudioManager::ShuffleQueue()
{
    if (m_queue.size() < 2)
        return false;
    // The first entry should differ from the music that just played (a
    // stop mark always differs). When no entry differs, one shuffle stands.
    auto differs = [this](int entry) {
        if (entry < 0 || entry >= static_cast<int>(m_music.size()))
            return true;
        return m_music[static_cast<std::size_t>(entry)].module != m_currentMusic ||
               m_currentMusic == 0;
    };
    const bool any = std::any_of(m_queue.begin(), m_queue.end(), differs);
    do {
        std::shuffle(m_queue.begin(), m_queue.end(), m_random);
    } while (any && !differs(m_queue.front()));
    return true;
}

void AudioManager::PlayNextMusic()
{
    if (NoSounds() || !m_running.load())
        return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    PlayNextMusicLocked();
}

void AudioManager::PlayNextMusicLocked()
{
    if (NoSounds() || !m_running.load())
        return;
    m_mixer->Start();

    if (m_userMusicMode && !m_userMusic.empty()) {
        m_musicOn = true;
        const int count = static_cast<int>(m_userMusic.size());
        const bool fresh = m_position == -1;
        ++m_position;
        if (m_position >= count)
            m_position = 0;
        if ((fresh || m_position == 0) && count > 1) {
            do {
                std::shuffle(m_userMusic.begin(), m_userMusic.end(), m_random);
            } while (m_userMusic.front().stream == m_currentMusic);
        }
        const UserTrack& track = m_userMusic[static_cast<std::size_t>(m_position)];
        StartTrack(track.stream, m_musicVolume);
        m_mixer->PlayStream(track.stream, true);
        m_userMusicPlaying = true;
        // A user track plays to its end: the 8-minute cut is for modules.
        m_musicStart = 0.0;
        return;
    }

    if (m_queue.empty() || m_music.empty())
        return;
    m_musicOn = true;
    int passes = 0;
    for (;;) {
        m_userMusicPlaying = false;
        const int count = static_cast<int>(m_queue.size());
        if (m_position == -1 || m_position + 1 >= count) {
            // A new round: the first one, or the end of the queue.
            if (++passes > 3) {
                // Three rounds without a playable entry.
                StopMusicLocked();
                ForgetEndNotice();
                m_currentMusic = 0;
                return;
            }
            ShuffleQueue();
            m_position = 0;
        } else {
            ++m_position;
        }
        const int entry = m_queue[static_cast<std::size_t>(m_position)];
        if (entry == -1) {
            StopMusicLocked();
            ForgetEndNotice();
            m_currentMusic = 0;
            return;
        }
        if (LoadMusicData(entry))
            break;
    }
    const MusicRecord& record = m_music[static_cast<std::size_t>(m_queue[m_position])];
    StartTrack(record.module, record.volume);
    m_mixer->PlayModule(record.module, true, true);
    m_musicStart = Now();
}

void AudioManager::StopMusic()
{
    if (!m_running.load())
        return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    StopMusicLocked();
}

void AudioManager::StopMusicLocked()
{
    // Stopped music stays stopped: the 8-minute cut must not start it again.
    m_musicStart = 0.0;
    if (!m_musicOn)
        return;
    m_musicOn = false;
    if (m_currentMusic) {
        ForgetEndNotice();
        m_mixer->SlideAttributes(
            m_currentMusic, {platform::kKeepFrequency, platform::kSlideToStop, platform::kKeepPan},
            kFadeOutMs);
    }
    m_lastStopped = m_currentMusic;
}

void AudioManager::PauseMusic()
{
    if (!m_running.load())
        return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_musicPaused)
        return;
    m_musicPaused = true;
    // Stopped music is fading out to its stop; a slide to silence would
    // replace that fade and leave it playing.
    if (m_musicOn && m_currentMusic)
        m_mixer->SlideAttributes(m_currentMusic, {platform::kKeepFrequency, 0, platform::kKeepPan},
                                 kPauseFadeMs);
}

void AudioManager::ResumeMusic()
{
    if (!m_running.load())
        return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_musicPaused)
        return;
    m_musicPaused = false;
    // Back to the level it faded in to: the record's volume for a module,
    // the music volume for the player's own music.
    const int volume = m_userMusicPlaying ? m_musicVolume : m_currentVolume;
    if (m_musicOn && m_currentMusic &&
        m_mixer->SlideAttributes(
            m_currentMusic, {platform::kKeepFrequency, volume, platform::kKeepPan}, kPauseFadeMs))
        return;
    PlayNextMusicLocked();
}

void AudioManager::CheckMusicLength()
{
    if (!m_running.load())
        return;
    const double start = m_musicStart.load();
    if (start == 0.0 || Now() - start <= kMusicCutMs)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_musicStart.load() == 0.0 || Now() - m_musicStart.load() <= kMusicCutMs)
        return;
    if (!m_musicOn || !m_currentMusic) {
        m_musicStart = 0.0;
        return;
    }
    // Paused music waits for its resume: nothing starts while paused.
    if (m_musicPaused)
        return;
    m_musicStart = 0.0;
    ForgetEndNotice();
    m_mixer->SlideAttributes(m_currentMusic,
                             {platform::kKeepFrequency, platform::kSlideToStop, platform::kKeepPan},
                             kFadeOutMs);
    PlayNextMusicLocked();
}

// --- music ends ---------------------------------------------------------------------

void AudioManager::EventLoop()
{
    std::unique_lock<std::mutex> events(m_eventLock);
    for (;;) {
        m_eventWake.wait(events, [this] { return m_quit || !m_events.empty(); });
        if (m_quit)
            return;
        const MusicEnd end = m_events.front();
        m_events.pop_front();
        // The manager lock is taken with the event lock released: a caller
        // that holds the manager lock may be queueing the next end.
        events.unlock();
        OnMusicEnd(end);
        events.lock();
        ++m_handled;
        m_eventWake.notify_all();
    }
}

void AudioManager::OnMusicEnd(const MusicEnd& end)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_running.load())
        return;
    // The end of a track the music has since moved away from.
    if (end.track != m_track || end.channel != m_currentMusic)
        return;
    m_currentNotice = 0;
    m_musicStart = 0.0;
    if (!m_musicOn)
        return;
    m_mixer->StopChannel(end.channel);
    m_musicOn = false;
    if (!m_musicPaused)
        PlayNextMusicLocked();
}

std::uint64_t AudioManager::HandledMusicEnds() const
{
    std::lock_guard<std::mutex> events(m_eventLock);
    return m_handled;
}

bool AudioManager::WaitForHandledMusicEnds(std::uint64_t n, int timeoutMs)
{
    std::unique_lock<std::mutex> events(m_eventLock);
    return m_eventWake.wait_for(events, std::chrono::milliseconds(timeoutMs),
                                [&] { return m_handled >= n; });
}

// --- volumes and output ---------------------------------------------------------------

void AudioManager::SetMusicVolume(int volume)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_running.load())
        return;
    m_musicVolume = std::clamp(volume, 0, 100);
    m_mixer->SetGroupVolume(platform::ChannelGroup::Modules, m_musicVolume);
    if (m_userMusicPlaying && m_currentMusic)
        m_mixer->SetAttributes(m_currentMusic,
                               {platform::kKeepFrequency, m_musicVolume, platform::kKeepPan});
}

void AudioManager::SetSoundVolume(int volume)
{
    if (!m_running.load())
        return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_soundVolume = std::clamp(volume, 0, 100);
}

void AudioManager::SetMusicAmplify(int amplify)
{
    if (!m_running.load())
        return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_amplify = std::clamp(amplify, 0, 100);
    for (const MusicRecord& record : m_music) {
        if (record.module)
            m_mixer->SetModuleAmplify(record.module, m_amplify);
    }
}

void AudioManager::SetSoundDelay(float ms)
{
    if (!m_running.load())
        return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_soundDelay = std::max(ms, 0.0f);
}

int AudioManager::GetMusicVolume() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_musicVolume;
}

int AudioManager::GetSoundVolume() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_soundVolume;
}

int AudioManager::GetMusicAmplify() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_amplify;
}

float AudioManager::GetSoundDelay() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_soundDelay;
}

void AudioManager::PauseOutput()
{
    if (m_running.load())
        m_mixer->Pause();
}

void AudioManager::StartOutput()
{
    if (m_running.load())
        m_mixer->Start();
}

void AudioManager::StopOutput()
{
    if (m_running.load())
        m_mixer->Stop();
}

// --- for tests ---------------------------------------------------------------------------

int AudioManager::SoundCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return static_cast<int>(m_sounds.size());
}

int AudioManager::MusicCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return static_cast<int>(m_music.size());
}

int AudioManager::UserMusicCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return static_cast<int>(m_userMusic.size());
}

int AudioManager::QueuePosition() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_position;
}

platform::ChannelHandle AudioManager::CurrentMusic() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_currentMusic;
}

bool AudioManager::MusicOn() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_musicOn;
}
