// The game's sound mixer: samples decoded into memory and played as short
// channels, tracker modules and file streams as long-lived channels, per-
// channel volume, pan and frequency with timed slides, and one-time end
// notices delivered on a thread of the mixer's own.
//
// Every public function may be called from any thread. Render is the audio
// callback's entry (AudioDevice calls it); tests call it directly to mix
// into a buffer without a device.
#pragma once

#include "platform/audio_decode.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform
{

class SoundModule;
class SoundStream;

// Handles; 0 is never a valid one. A channel handle names a playback of a
// sample, a loaded module or an open stream.
using SampleHandle = std::uint32_t;
using ChannelHandle = std::uint32_t;
using NoticeHandle = std::uint32_t;

inline constexpr int kMixRate = 44100;

// Attribute values that leave the attribute as it is.
inline constexpr int kKeepFrequency = -1;
inline constexpr int kKeepVolume = -1;
inline constexpr int kKeepPan = -101;
// A slide's volume target that fades to silence and then stops the channel
// (without an end notice).
inline constexpr int kSlideToStop = -2;

// Frequency in Hz (the rate a channel's source is read at), volume 0..100,
// pan -100 (left) .. 100 (right).
struct ChannelAttributes {
    int frequency = kKeepFrequency;
    int volume = kKeepVolume;
    int pan = kKeepPan;
};

struct SampleOptions {
    int maxPlaybacks = 1;         // simultaneous playbacks, at least 1
    bool overrideLongest = false; // when all are busy, a new one replaces the oldest
    bool positional = false;      // played at a position, panned from the listener
};

struct SampleInfo {
    int frequency = 0; // the rate playbacks start at
    int channels = 0;
    std::int64_t frames = 0;
    int maxPlaybacks = 1;
    bool overrideLongest = false;
    bool positional = false;
};

// What a channel's volume is scaled by besides its own: the group volumes.
enum class ChannelGroup { Samples, Modules, Streams };

class Mixer
{
  public:
    // Mixes at `rate` Hz into stereo float frames. Starts the notifier thread;
    // output starts running (not paused).
    explicit Mixer(int rate = kMixRate);
    // Stops the notifier thread and frees everything. The device that calls
    // Render must be closed first.
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    int Rate() const { return rate_; }

    // --- samples -------------------------------------------------------
    // Decodes a sound from memory (the bytes may be freed afterwards). 0 with
    // the reason in *error for broken data.
    SampleHandle LoadSample(std::span<const std::uint8_t> bytes, const SampleOptions& options,
                            std::string* error);
    bool GetSampleInfo(SampleHandle sample, SampleInfo& info) const;
    // Changes the playback limit and the override rule (the rest of `info` is
    // ignored); playbacks beyond a lowered limit play to their end.
    bool SetSampleInfo(SampleHandle sample, const SampleInfo& info);
    // Stops the sample's playbacks (no end notices) and frees it.
    bool FreeSample(SampleHandle sample);

    // Starts a playback from the start at the given volume (0..100), pan
    // (kKeepPan: centre) and frequency (kKeepFrequency: the sample's). When
    // all playbacks are busy, the longest-playing one is replaced if the
    // sample allows it (its end notice fires), otherwise 0 with a reason.
    ChannelHandle PlaySample(SampleHandle sample, int volume, int pan = kKeepPan,
                             int frequency = kKeepFrequency, std::string* error = nullptr);
    // The same for a positional sample placed at (x, y, z): its pan is the
    // left-right part of the direction from the listener, without distance
    // attenuation.
    ChannelHandle PlaySampleAt(SampleHandle sample, float x, float y, float z, int volume,
                               int frequency = kKeepFrequency, std::string* error = nullptr);
    // Where the listener is; positional playbacks are panned again.
    void SetListener(float x, float y, float z);

    // --- modules and streams ------------------------------------------------
    // Parses a tracker module; its channel exists, stopped, until FreeChannel.
    // Amplification starts at 50.
    ChannelHandle LoadModule(std::span<const std::uint8_t> bytes, std::string* error);
    // 0..100; 50 plays the module as rendered, 100 twice as loud, 0 silent.
    bool SetModuleAmplify(ChannelHandle module, int amplify);
    // Plays a module, from its first row when `restart`. With
    // `stopAtBackwardJump` the song ends (and its end notice fires) at its
    // first jump back; otherwise it loops.
    bool PlayModule(ChannelHandle module, bool stopAtBackwardJump, bool restart = true);

    // Opens a sound file for playing while it is read; its channel exists,
    // stopped, until FreeChannel.
    ChannelHandle OpenStream(const std::string& path, std::string* error);
    // Plays a stream, from its start when `restart`.
    bool PlayStream(ChannelHandle stream, bool restart = true);

    // Frees a module or a stream (without an end notice).
    bool FreeChannel(ChannelHandle channel);

    // --- any channel ----------------------------------------------------------
    // Sets the attributes not given as kKeep*; an attribute set this way ends
    // its slide. Values are clamped (volume 0..100, pan -100..100, frequency
    // 100..384000 Hz). A module's frequency is kept but not used.
    bool SetAttributes(ChannelHandle channel, const ChannelAttributes& attributes);
    bool GetAttributes(ChannelHandle channel, ChannelAttributes& attributes) const;
    // Moves the given attributes linearly to their targets over `milliseconds`
    // of playing time (slides wait while a channel is stopped or output is
    // paused). A volume of kSlideToStop slides to 0 and stops the channel at
    // the end. A new slide of an attribute replaces the old one. False for a
    // dead handle.
    bool SlideAttributes(ChannelHandle channel, const ChannelAttributes& target, int milliseconds);
    bool IsPlaying(ChannelHandle channel) const;
    // Stops a channel without an end notice. A sample's playback ends and its
    // handle dies; a module or stream stays loaded and can play again.
    bool StopChannel(ChannelHandle channel);

    // Calls `listener` once, on the notifier thread, when the channel plays
    // to its end (a sample's last frame, a module's end, a stream's last
    // frame) or when a sample's playback is replaced. Never for StopChannel,
    // FreeSample, FreeChannel, Stop, or a slide to kSlideToStop. The listener
    // may call into the mixer and take the caller's locks: no mixer lock is
    // held while it runs. An end that happened before the notice was set does
    // not fire it, nor does the end of an earlier run of a module or stream
    // that has been started again. 0 for a dead handle.
    NoticeHandle SetEndNotice(ChannelHandle channel, std::function<void(ChannelHandle)> listener);
    // False when the notice has already fired or was removed. A notice whose
    // delivery has begun may still run after this returns.
    bool RemoveEndNotice(ChannelHandle channel, NoticeHandle notice);

    // 0..100, multiplies the volume of every channel in the group.
    void SetGroupVolume(ChannelGroup group, int volume);

    // --- output ------------------------------------------------------------------
    // Pause holds every channel where it is and renders silence; Start goes
    // on. Stop stops every channel (no end notices) and pauses output until
    // the next Start.
    void Start();
    void Pause();
    void Stop();

    // Mixes `frames` stereo frames into `out` (interleaved, clipped to
    // [-1, 1]). The audio callback's entry: no allocation, no waiting beyond
    // the short hold of the mixer lock by the calls above.
    void Render(float* out, int frames);

  private:
    enum class Kind : std::uint8_t { Free, Playback, Module, Stream };
    struct Slide {
        bool active = false;
        double from = 0.0, to = 0.0;
        std::int64_t done = 0, total = 0; // frames
    };
    struct SampleRecord;
    struct Channel {
        Kind kind = Kind::Free;
        std::uint32_t generation = 0;
        bool playing = false;
        double volume = 100.0, pan = 0.0, frequency = 0.0;
        Slide volumeSlide, panSlide, frequencySlide;
        bool stopAtSlideEnd = false;
        std::uint64_t startStamp = 0; // order of starts, for the override rule
        std::uint32_t startCount = 0; // how often it started; stale end events differ
        // Playback
        SampleRecord* sample = nullptr;
        double position = 0.0; // frames into the sample
        bool positional = false;
        float x = 0, y = 0, z = 0;
        // Module, owned by its channel
        std::unique_ptr<SoundModule> module;
        double amplify = 1.0;
        // Stream (owned by streams_): the cursor between two decoded frames.
        SoundStream* stream = nullptr;
        float previous[2] = {0, 0};
        float next[2] = {0, 0};
        double fraction = 0.0;
        bool primed = false;
    };
    // A channel that ended in Render. With `fire` its notices run; without
    // (a playback stopped by a slide) they are only dropped, as the handle died.
    struct EndEvent {
        ChannelHandle channel;
        std::uint32_t startCount;
        bool fire;
        std::uint64_t serial; // order of ends, see Notice::after
    };
    struct Notice {
        NoticeHandle id;
        ChannelHandle channel;
        std::function<void(ChannelHandle)> listener;
        // The serial of the last end queued when the notice was set: an end
        // queued before it (not yet delivered) does not fire it.
        std::uint64_t after;
    };

    Channel* Find(ChannelHandle handle);
    const Channel* Find(ChannelHandle handle) const;
    ChannelHandle Allocate(Kind kind);
    void Release(std::size_t index);
    ChannelHandle HandleOf(std::size_t index) const;
    ChannelHandle PlayLocked(SampleHandle sample, int volume, int pan, int frequency,
                             std::string* error);
    double PositionalPan(const Channel& c) const;
    void QueueEnd(std::size_t index, bool fire);
    void EndChannel(std::size_t index);
    void MixChannel(std::size_t index, float* out, int frames);
    void MixPlayback(Channel& c, float* out, int frames, float gainL, float gainR, bool& ended);
    void MixModule(Channel& c, float* out, int frames, float gainL, float gainR, bool& ended);
    void MixStream(Channel& c, float* out, int frames, float gainL, float gainR, bool& ended);
    void AdvanceSlides(Channel& c, int frames, bool& stop);
    void PurgeNotices(const std::vector<ChannelHandle>& channels);
    void RequestWake();
    void NotifierLoop();

    const int rate_;

    // Guards channels_, freeSlots_, samples_, ends_, the listener, the
    // group volumes and the output state. Taken by Render on the audio
    // thread and briefly by every call above; held while nothing else is
    // taken after it (streamLock_ and noticeLock_ come before it, never
    // after). Nothing that can block for long happens under it: decoding,
    // parsing and freeing are done outside.
    mutable std::mutex stateLock_;
    std::vector<Channel> channels_;
    std::vector<std::uint32_t> freeSlots_;
    std::unordered_map<SampleHandle, std::unique_ptr<SampleRecord>> samples_;
    SampleHandle nextSample_ = 1;
    std::vector<EndEvent> ends_;       // capacity reserved: Render never grows it
    std::vector<EndEvent> delivering_; // the notifier's copy of ends_, same capacity
    float listener_[3] = {0, 0, 0};
    double groupVolume_[3] = {1.0, 1.0, 1.0};
    bool paused_ = false;
    std::uint64_t nextStartStamp_ = 1;
    std::uint64_t endSerial_ = 0;
    std::vector<float> scratch_; // Render's module and stream frames

    // Guards the stream decoders against being freed or rewound while the
    // notifier thread fills them. Taken before stateLock_.
    std::mutex streamLock_;
    std::vector<std::unique_ptr<SoundStream>> streams_;

    // Guards notices_ and nextNotice_. Taken by the API and the notifier,
    // never by Render; stateLock_ may be taken after it, never before.
    std::mutex noticeLock_;
    std::vector<Notice> notices_;
    NoticeHandle nextNotice_ = 1;

    // The notifier thread sleeps on wake_ until Render queues an end or a
    // stream runs low, or the mixer closes. wakeAsked_ keeps at most one
    // release outstanding.
    std::binary_semaphore wake_{0};
    std::atomic<bool> wakeAsked_{false};
    std::atomic<bool> quit_{false};
    std::thread notifier_;
};

} // namespace platform
