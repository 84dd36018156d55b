/*
 * Mixes decoded samples, modules and file streams into stereo float output and reports ended
 * channels from a thread of its own. Control calls change channel slots under stateLock_; Render
 * takes the same lock, mixes the playing slots block by block and queues their ends. When ends are
 * queued or a stream runs low it wakes the notifier thread, which calls the listeners and refills
 * the streams outside the mixing. Lock order is noticeLock_ or streamLock_ first and stateLock_
 * inside, so code holding stateLock_ must not take either of the others.
 */
#include "platform/mixer.h"

#include "platform/sound_module.h"
#include "platform/sound_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform
{

namespace
{

// Channel slots are made once, so Render never allocates. A handle is the
// slot index + 1 in the low 12 bits and the slot's generation above, so a
// handle of a playback that ended does not reach the slot's next user.
constexpr std::size_t kMaxChannels = 4095;
// Twelve bits hold 1 to 4095, just enough for the index + 1 of the last slot; raising kMaxChannels
// means widening this. Slot 0 at generation 3 gives the handle 0x3001.
constexpr std::uint32_t kIndexBits = 12;
constexpr std::uint32_t kGenerationMask = (1u << (32 - kIndexBits)) - 1;
// Room reserved for queued ends, which QueueEnd does not outgrow.
constexpr std::size_t kMaxEnds = 4096;
// Render works in blocks: slides and gains step once per block (5.8 ms at
// 44.1 kHz, too short to hear as steps).
constexpr int kBlock = 256;

// The clamps return double because slides move these values through fractions.
double ClampVolume(int v)
{
    return std::clamp(v, 0, 100);
}
double ClampPan(int p)
{
    return std::clamp(p, -100, 100);
}
// The lower bound keeps the mixing step above zero, so a playback keeps moving towards its end.
double ClampFrequency(int f)
{
    return std::clamp(f, 100, 384000);
}

} // namespace

// A loaded sample. Channels point straight at the record, so it is held by unique_ptr, which keeps
// its address fixed while the map changes. After loading, only the options change, under
// stateLock_.
struct Mixer::SampleRecord {
    SoundData sound;
    SampleOptions options;
};

Mixer::Mixer(int rate) : rate_(rate > 0 ? rate : kMixRate)
{
    channels_.resize(kMaxChannels);
    freeSlots_.reserve(kMaxChannels);
    // Pushed from the highest index down, so that slot 0 is the first one handed out from the
    // back.
    for (std::size_t i = kMaxChannels; i-- > 0;)
        freeSlots_.push_back(static_cast<std::uint32_t>(i));
    // Both lists get their room here: Render then queues ends without allocating, and the notifier
    // copies them without allocating while it holds stateLock_.
    ends_.reserve(kMaxEnds);
    delivering_.reserve(kMaxEnds);
    // One block of stereo frames, the most MixModule asks for at a time.
    scratch_.resize(kBlock * 2);
    // Started last, when everything the loop touches is ready.
    notifier_ = std::thread([this] { NotifierLoop(); });
}

Mixer::~Mixer()
{
    // The flag is set before the wake, since the notifier checks it right after waking; the other
    // way round it could go back to sleep and join would wait for ever. Ends still queued at that
    // point are not reported.
    quit_.store(true);
    RequestWake();
    notifier_.join();
}

// --- handles -----------------------------------------------------------------

ChannelHandle Mixer::HandleOf(std::size_t index) const
{
    // Release changes the generation, so a caller that needs the old handle must ask for it before
    // releasing the slot.
    return ((channels_[index].generation & kGenerationMask) << kIndexBits) |
           static_cast<std::uint32_t>(index + 1);
}

// Resolves a handle to its slot, or null when it is 0, out of range, free or from an earlier
// generation. The pointer holds good only while stateLock_ is held, as the slot may be released
// afterwards.
Mixer::Channel* Mixer::Find(ChannelHandle handle)
{
    const std::size_t slot = handle & ((1u << kIndexBits) - 1);
    if (slot == 0 || slot > channels_.size())
        return nullptr;
    Channel& c = channels_[slot - 1];
    if (c.kind == Kind::Free || (c.generation & kGenerationMask) != (handle >> kIndexBits))
        return nullptr;
    return &c;
}

const Mixer::Channel* Mixer::Find(ChannelHandle handle) const
{
    return const_cast<Mixer*>(this)->Find(handle);
}

// Takes a free slot, or returns 0 when none is left. Needs stateLock_. The last slot released is
// the first one reused, which is why old handles must be told apart by generation.
ChannelHandle Mixer::Allocate(Kind kind)
{
    if (freeSlots_.empty())
        return 0;
    const std::size_t index = freeSlots_.back();
    freeSlots_.pop_back();
    Channel& c = channels_[index];
    // The reset clears everything the former user left, but the generation has to survive it or
    // old handles would match again.
    const std::uint32_t generation = c.generation;
    c = Channel{};
    c.generation = generation;
    c.kind = kind;
    return HandleOf(index);
}

// Needs stateLock_. Raising the generation makes the outstanding handle stale at once. The module
// is not freed here, so FreeChannel moves it out first.
void Mixer::Release(std::size_t index)
{
    Channel& c = channels_[index];
    c.kind = Kind::Free;
    c.playing = false;
    c.sample = nullptr;
    c.stream = nullptr;
    ++c.generation;
    freeSlots_.push_back(static_cast<std::uint32_t>(index));
}

// --- samples -------------------------------------------------------------------

SampleHandle Mixer::LoadSample(std::span<const std::uint8_t> bytes, const SampleOptions& options,
                               std::string* error)
{
    // Decoding can take long, so it is done before the lock is taken and does not hold up Render.
    auto record = std::make_unique<SampleRecord>();
    if (!DecodeSound(bytes, record->sound, error))
        return 0;
    record->options = options;
    // At least 1, which PlayLocked relies on: when the limit is reached there is then a playback
    // to replace.
    record->options.maxPlaybacks = std::clamp(options.maxPlaybacks, 1, 65535);
    std::lock_guard lock(stateLock_);
    const SampleHandle handle = nextSample_++;
    samples_.emplace(handle, std::move(record));
    return handle;
}

bool Mixer::GetSampleInfo(SampleHandle sample, SampleInfo& info) const
{
    std::lock_guard lock(stateLock_);
    auto it = samples_.find(sample);
    if (it == samples_.end())
        return false;
    const SampleRecord& r = *it->second;
    info.frequency = r.sound.rate;
    info.channels = r.sound.channels;
    info.frames = r.sound.Frames();
    info.maxPlaybacks = r.options.maxPlaybacks;
    info.overrideLongest = r.options.overrideLongest;
    info.positional = r.options.positional;
    return true;
}

bool Mixer::SetSampleInfo(SampleHandle sample, const SampleInfo& info)
{
    std::lock_guard lock(stateLock_);
    auto it = samples_.find(sample);
    if (it == samples_.end())
        return false;
    // A lower limit does not stop playbacks already running; it is next looked at when the sample
    // is played.
    it->second->options.maxPlaybacks = std::clamp(info.maxPlaybacks, 1, 65535);
    it->second->options.overrideLongest = info.overrideLongest;
    return true;
}

bool Mixer::FreeSample(SampleHandle sample)
{
    // Declared outside the locked block so that the sound data is freed on return, after Render
    // can run again.
    std::unique_ptr<SampleRecord> doomed;
    std::vector<ChannelHandle> died;
    {
        std::lock_guard lock(stateLock_);
        auto it = samples_.find(sample);
        if (it == samples_.end())
            return false;
        for (std::size_t i = 0; i < channels_.size(); ++i) {
            // Playbacks of the sample hold a raw pointer to its record, so their slots must be
            // released before the record goes.
            if (channels_[i].kind == Kind::Playback && channels_[i].sample == it->second.get()) {
                died.push_back(HandleOf(i));
                Release(i);
            }
        }
        doomed = std::move(it->second);
        samples_.erase(it);
    }
    // Called after stateLock_ is released, to keep the lock order. These playbacks were cut off,
    // so their notices are dropped without firing.
    PurgeNotices(died);
    return true;
}

// Example: a source 3 to the right and 4 ahead is at distance 5, so the pan is 100 * 3 / 5 = 60. A
// source exactly at the listener gets 0, which also avoids dividing by zero.
double Mixer::PositionalPan(const Channel& c) const
{
    const double dx = c.x - listener_[0];
    const double dy = c.y - listener_[1];
    const double dz = c.z - listener_[2];
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The left-right share of the direction to the source: full left or
    // right only for a source level with the listener.
    return distance > 0.0 ? 100.0 * dx / distance : 0.0;
}

ChannelHandle Mixer::PlaySample(SampleHandle sample, int volume, int pan, int frequency,
                                std::string* error)
{
    std::lock_guard lock(stateLock_);
    return PlayLocked(sample, volume, pan, frequency, error);
}

ChannelHandle Mixer::PlaySampleAt(SampleHandle sample, float x, float y, float z, int volume,
                                  int frequency, std::string* error)
{
    // One hold of the lock: Render must not mix the playback before its pan is set.
    std::lock_guard lock(stateLock_);
    const ChannelHandle handle = PlayLocked(sample, volume, kKeepPan, frequency, error);
    if (handle == 0)
        return 0;
    Channel& c = *Find(handle);
    // Marks the playback for SetListener, which works out its pan again on each move; a pan set
    // through SetAttributes lasts only until then.
    c.positional = true;
    c.x = x;
    c.y = y;
    c.z = z;
    c.pan = PositionalPan(c);
    return handle;
}

// Starts a playback of the sample; the caller holds stateLock_. It counts the running playbacks,
// makes room by replacing the oldest if the options allow it, then fills a fresh slot. Returns 0
// with a message when the sample is unknown, its limit is reached or no slot is free.
ChannelHandle Mixer::PlayLocked(SampleHandle sample, int volume, int pan, int frequency,
                                std::string* error)
{
    auto it = samples_.find(sample);
    if (it == samples_.end()) {
        if (error)
            *error = "no such sample";
        return 0;
    }
    SampleRecord* record = it->second.get();
    int busy = 0;
    // kMaxChannels is no valid index and so stands for "none found yet".
    std::size_t oldest = kMaxChannels;
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        const Channel& c = channels_[i];
        if (c.kind != Kind::Playback || c.sample != record)
            continue;
        ++busy;
        // Start stamps grow with every start, so the smallest belongs to the playback that has run
        // longest.
        if (oldest == kMaxChannels || c.startStamp < channels_[oldest].startStamp)
            oldest = i;
    }
    if (busy >= record->options.maxPlaybacks) {
        if (!record->options.overrideLongest) {
            if (error)
                *error = "all " + std::to_string(record->options.maxPlaybacks) +
                         " playbacks of the sample are busy";
            return 0;
        }
        // The replaced playback is over as far as its owner can tell.
        QueueEnd(oldest, true);
        // Has to follow QueueEnd, which builds the handle from the generation that this call
        // changes.
        Release(oldest);
        // Asked for here because Render does not wake the notifier while the mixer is paused.
        RequestWake();
    }
    const ChannelHandle handle = Allocate(Kind::Playback);
    if (handle == 0) {
        if (error)
            *error = "too many channels";
        return 0;
    }
    // Find cannot fail here: the slot was allocated under the same hold of the lock.
    Channel& c = *Find(handle);
    c.sample = record;
    c.volume = ClampVolume(volume);
    c.pan = pan == kKeepPan ? 0.0 : ClampPan(pan);
    c.frequency = frequency == kKeepFrequency ? record->sound.rate : ClampFrequency(frequency);
    c.playing = true;
    c.startStamp = nextStartStamp_++;
    ++c.startCount;
    return handle;
}

void Mixer::SetListener(float x, float y, float z)
{
    std::lock_guard lock(stateLock_);
    listener_[0] = x;
    listener_[1] = y;
    listener_[2] = z;
    // Only playbacks started by PlaySampleAt follow the listener; the others keep the pan they
    // were given.
    for (Channel& c : channels_) {
        if (c.kind == Kind::Playback && c.positional)
            c.pan = PositionalPan(c);
    }
}

// --- modules and streams ----------------------------------------------------------

ChannelHandle Mixer::LoadModule(std::span<const std::uint8_t> bytes, std::string* error)
{
    // Parsed before the lock is taken, so a large module does not stall the output.
    std::unique_ptr<SoundModule> module = SoundModule::Load(bytes, error);
    if (!module)
        return 0;
    std::lock_guard lock(stateLock_);
    const ChannelHandle handle = Allocate(Kind::Module);
    if (handle == 0) {
        if (error)
            *error = "too many channels";
        return 0; // the module is freed under the lock: rare, and only here
    }
    Channel& c = *Find(handle);
    c.module = std::move(module);
    // Reported by GetAttributes; MixModule renders at rate_ and does not read it.
    c.frequency = rate_;
    return handle;
}

bool Mixer::SetModuleAmplify(ChannelHandle module, int amplify)
{
    std::lock_guard lock(stateLock_);
    Channel* c = Find(module);
    if (!c || c->kind != Kind::Module)
        return false;
    // 50 is the neutral setting: 25 gives a factor of 0.5, 50 gives 1.0 and 100 gives 2.0.
    c->amplify = std::clamp(amplify, 0, 100) / 50.0;
    return true;
}

bool Mixer::PlayModule(ChannelHandle module, bool stopAtBackwardJump, bool restart)
{
    std::lock_guard lock(stateLock_);
    Channel* c = Find(module);
    if (!c || c->kind != Kind::Module)
        return false;
    c->module->SetStopAtBackwardJump(stopAtBackwardJump);
    // Done under stateLock_, so Render cannot be inside the module meanwhile. Without a restart
    // the module goes on from where it stopped.
    if (restart)
        c->module->Restart();
    c->playing = true;
    c->startStamp = nextStartStamp_++;
    ++c->startCount;
    return true;
}

ChannelHandle Mixer::OpenStream(const std::string& path, std::string* error)
{
    std::unique_ptr<SoundStream> stream = SoundStream::OpenFile(path, error);
    if (!stream)
        return 0;
    // Held until the stream is in streams_, so that FreeChannel, which takes this lock first,
    // cannot meet a channel whose stream is not in the list yet.
    std::lock_guard streams(streamLock_);
    ChannelHandle handle = 0;
    {
        std::lock_guard lock(stateLock_);
        handle = Allocate(Kind::Stream);
        if (handle == 0) {
            if (error)
                *error = "too many channels";
            return 0;
        }
        Channel& c = *Find(handle);
        // The channel only borrows the stream; streams_ owns it. Moving the unique_ptr into the
        // list leaves this address valid.
        c.stream = stream.get();
        c.frequency = stream->Rate();
    }
    streams_.push_back(std::move(stream));
    return handle;
}

bool Mixer::PlayStream(ChannelHandle stream, bool restart)
{
    // The notifier's refills wait on streamLock_; Render stays off the
    // stream while it is rewound because its channel is not playing then.
    std::lock_guard streams(streamLock_);
    SoundStream* s = nullptr;
    {
        std::lock_guard lock(stateLock_);
        Channel* c = Find(stream);
        if (!c || c->kind != Kind::Stream)
            return false;
        // Resuming keeps the two-frame window and its fraction, so play goes on exactly where it
        // stopped.
        if (!restart) {
            c->playing = true;
            c->startStamp = nextStartStamp_++;
            ++c->startCount;
            return true;
        }
        c->playing = false;
        s = c->stream;
    }
    // Runs without stateLock_, so Render goes on mixing other channels during the rewind. The
    // pointer stays valid because FreeChannel needs streamLock_ to remove the stream. If the
    // rewind fails, the channel stays stopped.
    const bool rewound = s->Rewind();
    std::lock_guard lock(stateLock_);
    Channel* c = Find(stream);
    if (!c || !rewound)
        return false;
    // The window still holds frames from the old position; clearing this makes MixStream load new
    // ones.
    c->primed = false;
    c->fraction = 0.0;
    c->playing = true;
    c->startStamp = nextStartStamp_++;
    ++c->startCount;
    return true;
}

// Frees a module or stream channel; playbacks are refused, as they end through StopChannel or
// FreeSample. Both objects are moved into locals and destroyed on return, when no lock is held.
bool Mixer::FreeChannel(ChannelHandle channel)
{
    std::unique_ptr<SoundModule> module;
    std::unique_ptr<SoundStream> stream;
    {
        std::lock_guard streams(streamLock_);
        SoundStream* s = nullptr;
        {
            std::lock_guard lock(stateLock_);
            Channel* c = Find(channel);
            if (!c || c->kind == Kind::Playback)
                return false;
            module = std::move(c->module);
            s = c->stream;
            // Once the slot is released under stateLock_, Render can no longer reach the stream,
            // and it may be taken out of the list.
            Release(static_cast<std::size_t>(c - channels_.data()));
        }
        if (s) {
            // The search relies on every open stream channel having its stream in streams_, which
            // OpenStream ensures.
            auto it = std::find_if(streams_.begin(), streams_.end(),
                                   [s](const auto& p) { return p.get() == s; });
            stream = std::move(*it);
            streams_.erase(it);
        }
    }
    PurgeNotices({channel});
    return true;
}

// --- attributes ------------------------------------------------------------------------

bool Mixer::SetAttributes(ChannelHandle channel, const ChannelAttributes& a)
{
    std::lock_guard lock(stateLock_);
    Channel* c = Find(channel);
    if (!c)
        return false;
    if (a.frequency != kKeepFrequency) {
        c->frequency = ClampFrequency(a.frequency);
        // A running slide has to be cancelled, or its next step would overwrite the value just
        // set. The same goes for volume and pan below.
        c->frequencySlide.active = false;
    }
    if (a.volume != kKeepVolume && a.volume != kSlideToStop) {
        c->volume = ClampVolume(a.volume);
        c->volumeSlide.active = false;
        // Setting a volume also calls off a pending fade to stop, so the channel plays on.
        c->stopAtSlideEnd = false;
    }
    if (a.pan != kKeepPan) {
        c->pan = ClampPan(a.pan);
        c->panSlide.active = false;
    }
    return true;
}

bool Mixer::GetAttributes(ChannelHandle channel, ChannelAttributes& a) const
{
    std::lock_guard lock(stateLock_);
    const Channel* c = Find(channel);
    if (!c)
        return false;
    // During a slide these are the values reached so far, rounded to the nearest whole number.
    a.frequency = static_cast<int>(std::lround(c->frequency));
    a.volume = static_cast<int>(std::lround(c->volume));
    a.pan = static_cast<int>(std::lround(c->pan));
    return true;
}

bool Mixer::SlideAttributes(ChannelHandle channel, const ChannelAttributes& target,
                            int milliseconds)
{
    std::lock_guard lock(stateLock_);
    Channel* c = Find(channel);
    if (!c)
        return false;
    // Slides are timed in output frames: 500 ms at 44100 Hz is 22050 frames. The product needs 64
    // bits, since one minute at that rate already exceeds a 32-bit int. A length of 0 or less
    // gives a total of 0, and the target is reached in the next block mixed.
    const std::int64_t total = static_cast<std::int64_t>(std::max(milliseconds, 0)) * rate_ / 1000;
    // Starts from the current value, so a new slide takes over from a running one without a jump.
    // Slides advance only while the channel is being mixed.
    auto begin = [total](Slide& s, double from, double to) { s = {true, from, to, 0, total}; };
    if (target.frequency != kKeepFrequency)
        begin(c->frequencySlide, c->frequency, ClampFrequency(target.frequency));
    if (target.volume != kKeepVolume) {
        const bool stop = target.volume == kSlideToStop;
        begin(c->volumeSlide, c->volume, stop ? 0.0 : ClampVolume(target.volume));
        // Also set to false for an ordinary volume slide, which so replaces an earlier fade to
        // stop.
        c->stopAtSlideEnd = stop;
    }
    if (target.pan != kKeepPan)
        begin(c->panSlide, c->pan, ClampPan(target.pan));
    return true;
}

bool Mixer::IsPlaying(ChannelHandle channel) const
{
    std::lock_guard lock(stateLock_);
    const Channel* c = Find(channel);
    // Pausing the mixer does not change this: a channel held up by Pause still counts as playing.
    return c && c->playing;
}

bool Mixer::StopChannel(ChannelHandle channel)
{
    bool died = false;
    {
        std::lock_guard lock(stateLock_);
        Channel* c = Find(channel);
        if (!c)
            return false;
        const std::size_t index = static_cast<std::size_t>(c - channels_.data());
        // Stopping a playback gives its slot back and ends its handle. A module or stream only
        // halts, keeping its position, handle and notices, and can be played again.
        died = c->kind == Kind::Playback;
        if (died)
            Release(index);
        else
            c->playing = false;
    }
    if (died)
        PurgeNotices({channel});
    return true;
}

void Mixer::SetGroupVolume(ChannelGroup group, int volume)
{
    std::lock_guard lock(stateLock_);
    // The enum's number is the index, and MixChannel reads entry 0 for playbacks, 1 for modules
    // and 2 for streams, so the two must agree.
    groupVolume_[static_cast<int>(group)] = ClampVolume(volume) / 100.0;
}

// --- output -----------------------------------------------------------------------------

void Mixer::Start()
{
    std::lock_guard lock(stateLock_);
    paused_ = false;
}

void Mixer::Pause()
{
    std::lock_guard lock(stateLock_);
    // Channels keep their state and positions; Render gives silence until Start.
    paused_ = true;
}

void Mixer::Stop()
{
    std::vector<ChannelHandle> died;
    {
        std::lock_guard lock(stateLock_);
        for (std::size_t i = 0; i < channels_.size(); ++i) {
            Channel& c = channels_[i];
            if (c.kind == Kind::Playback) {
                died.push_back(HandleOf(i));
                Release(i);
            } else {
                // Modules and streams stay loaded but are no longer playing, so after Start they
                // need their own play call.
                c.playing = false;
            }
        }
        paused_ = true;
    }
    PurgeNotices(died);
}

// --- end notices ----------------------------------------------------------------------

NoticeHandle Mixer::SetEndNotice(ChannelHandle channel, std::function<void(ChannelHandle)> listener)
{
    // Held from the check to the push_back. If the channel ends in between, the notifier has to
    // wait for this lock and then finds the notice in the list.
    std::lock_guard notices(noticeLock_);
    std::uint64_t after = 0;
    {
        std::lock_guard lock(stateLock_);
        if (!Find(channel))
            return 0;
        // Ends up to this serial happened before the notice was set and must not fire it: with 7
        // stored here, end 7 is passed over and end 8 fires.
        after = endSerial_;
    }
    const NoticeHandle id = nextNotice_++;
    // 0 means failure to the caller, so the counter skips it when it wraps.
    if (nextNotice_ == 0)
        nextNotice_ = 1;
    notices_.push_back({id, channel, std::move(listener), after});
    return id;
}

bool Mixer::RemoveEndNotice(ChannelHandle channel, NoticeHandle notice)
{
    std::lock_guard notices(noticeLock_);
    auto it = std::find_if(notices_.begin(), notices_.end(),
                           [&](const Notice& n) { return n.id == notice && n.channel == channel; });
    // Also the result for a notice the notifier has already taken out to fire; its listener may
    // then still run.
    if (it == notices_.end())
        return false;
    notices_.erase(it);
    return true;
}

// Drops the notices of channels that were stopped or freed, without firing them. Call it without
// stateLock_, since SetEndNotice takes the two locks in the opposite order.
void Mixer::PurgeNotices(const std::vector<ChannelHandle>& channels)
{
    if (channels.empty())
        return;
    std::lock_guard notices(noticeLock_);
    std::erase_if(notices_, [&](const Notice& n) {
        return std::find(channels.begin(), channels.end(), n.channel) != channels.end();
    });
}

// Records an end for the notifier; needs stateLock_ and a slot not yet released. With fire false
// the notices are only removed, a job left to the notifier because noticeLock_ cannot be taken
// here.
void Mixer::QueueEnd(std::size_t index, bool fire)
{
    // Full only when the notifier thread has not run for thousands of ends;
    // the notices of a dropped end then stay unfired.
    if (ends_.size() < ends_.capacity())
        ends_.push_back({HandleOf(index), channels_[index].startCount, fire, ++endSerial_});
}

void Mixer::RequestWake()
{
    // Only the first request since the notifier last woke releases the semaphore, so many requests
    // make one wake.
    if (!wakeAsked_.exchange(true))
        wake_.release();
}

// The notifier thread: on each wake it copies the queued ends, picks out the matching notices,
// calls their listeners and then tops up the streams. Listeners run on this thread, so a slow one
// delays the refills, and one must not destroy the mixer, whose destructor joins this thread.
void Mixer::NotifierLoop()
{
    std::vector<Notice> firing;
    std::vector<ChannelHandle> dropped;
    for (;;) {
        wake_.acquire();
        // Cleared before the work below looks, so a wake asked for from here
        // on releases the semaphore again and is not lost.
        wakeAsked_.store(false);
        if (quit_.load())
            return;

        {
            // The ends are copied and the lock released before noticeLock_ is taken, which keeps
            // the lock order.
            std::lock_guard lock(stateLock_);
            delivering_.clear();
            for (const EndEvent& e : ends_) {
                // A module or stream started again since it ended: the end
                // belongs to the earlier run, whose notices are gone.
                const Channel* c = Find(e.channel);
                // An ended playback is not found any more, as its generation has moved on, so its
                // end passes this test.
                if (e.fire && c && c->startCount != e.startCount)
                    continue;
                delivering_.push_back(e);
            }
            ends_.clear();
        }
        if (!delivering_.empty()) {
            {
                std::lock_guard notices(noticeLock_);
                for (const EndEvent& e : delivering_) {
                    for (auto it = notices_.begin(); it != notices_.end();) {
                        if (it->channel != e.channel || it->after >= e.serial) {
                            ++it;
                            continue;
                        }
                        if (e.fire)
                            firing.push_back(std::move(*it));
                        // A notice serves one end: it is removed whether it fires or not.
                        it = notices_.erase(it);
                    }
                }
            }
            // No mixer lock is held here: a listener may start new music.
            for (Notice& n : firing)
                n.listener(n.channel);
            firing.clear();
        }

        // Fill runs under this lock alone, without stateLock_, so Render can take frames from a
        // stream while it is being filled.
        std::lock_guard streams(streamLock_);
        for (auto& s : streams_) {
            if (s->WantsFill())
                s->Fill();
        }
    }
}

// --- mixing --------------------------------------------------------------------------------

void Mixer::EndChannel(std::size_t index)
{
    // A playback's slot is free for reuse at once; a module or stream stays loaded so that it can
    // be played again.
    Channel& c = channels_[index];
    if (c.kind == Kind::Playback)
        Release(index);
    else
        c.playing = false;
}

// Moves the three slides on by the given frames. Sets stop when a fade to stop has just reached
// its end.
void Mixer::AdvanceSlides(Channel& c, int frames, bool& stop)
{
    auto step = [frames](Slide& s, double& value) {
        if (!s.active)
            return false;
        // Linear: from 100 to 0 over 1000 frames, the value after 256 frames is 74.4. On the last
        // step the target is assigned directly, so no rounding error remains, and true is returned
        // that one time.
        s.done += frames;
        if (s.done >= s.total) {
            value = s.to;
            s.active = false;
            return true;
        }
        value = s.from + (s.to - s.from) * static_cast<double>(s.done) / s.total;
        return false;
    };
    if (step(c.volumeSlide, c.volume) && c.stopAtSlideEnd)
        stop = true;
    step(c.panSlide, c.pan);
    step(c.frequencySlide, c.frequency);
}

// Adds the sample to the output, reading it at a fractional position and interpolating between
// neighbouring frames. At 22050 Hz into 44100 Hz the step is 0.5, and position 10.5 gives the mean
// of frames 10 and 11. An empty sample ends at once.
void Mixer::MixPlayback(Channel& c, float* out, int frames, float gainL, float gainR, bool& ended)
{
    const SoundData& s = c.sample->sound;
    const float* data = s.samples.data();
    const std::int64_t count = s.Frames();
    const double step = c.frequency / rate_;
    double pos = c.position;
    if (s.channels == 1) {
        for (int i = 0; i < frames && pos < count; ++i, pos += step) {
            const std::int64_t k = static_cast<std::int64_t>(pos);
            // The last frame has no successor, so it is blended with itself instead of reading
            // past the data.
            const std::int64_t k1 = k + 1 < count ? k + 1 : k;
            const float f = static_cast<float>(pos - k);
            const float v = data[k] + (data[k1] - data[k]) * f;
            out[i * 2] += v * gainL;
            out[i * 2 + 1] += v * gainR;
        }
    } else {
        for (int i = 0; i < frames && pos < count; ++i, pos += step) {
            const std::int64_t k = static_cast<std::int64_t>(pos);
            const std::int64_t k1 = k + 1 < count ? k + 1 : k;
            const float f = static_cast<float>(pos - k);
            const float l = data[k * 2] + (data[k1 * 2] - data[k * 2]) * f;
            const float r = data[k * 2 + 1] + (data[k1 * 2 + 1] - data[k * 2 + 1]) * f;
            out[i * 2] += l * gainL;
            out[i * 2 + 1] += r * gainR;
        }
    }
    c.position = pos;
    // Reaching the end exactly on the block's last frame counts too, so the end is reported
    // without waiting for another block.
    ended = pos >= count;
}

void Mixer::MixModule(Channel& c, float* out, int frames, float gainL, float gainR, bool& ended)
{
    float* buffer = scratch_.data();
    const std::size_t got = c.module->Render(rate_, buffer, static_cast<std::size_t>(frames));
    const float a = static_cast<float>(c.amplify);
    for (std::size_t i = 0; i < got; ++i) {
        out[i * 2] += buffer[i * 2] * gainL * a;
        out[i * 2 + 1] += buffer[i * 2 + 1] * gainR * a;
    }
    // Fewer frames than asked for means that the module has finished.
    ended = got < static_cast<std::size_t>(frames);
}

// Adds the stream to the output at the channel's own rate. An empty buffer alone is not the end:
// ended is set only once the stream reports itself drained.
void Mixer::MixStream(Channel& c, float* out, int frames, float gainL, float gainR, bool& ended)
{
    SoundStream& s = *c.stream;
    // The channel reads the stream through a two-frame window (previous,
    // next) and interpolates between them at `fraction`.
    if (!c.primed) {
        if (s.Take(c.previous, 1) == 0 || s.Take(c.next, 1) == 0) {
            ended = s.Drained();
            return;
        }
        c.primed = true;
        c.fraction = 0.0;
    }
    const double step = c.frequency / rate_;
    for (int i = 0; i < frames; ++i) {
        const float f = static_cast<float>(c.fraction);
        out[i * 2] += (c.previous[0] + (c.next[0] - c.previous[0]) * f) * gainL;
        out[i * 2 + 1] += (c.previous[1] + (c.next[1] - c.previous[1]) * f) * gainR;
        c.fraction += step;
        // One output frame may use up several source frames: at a step of 2 the window moves on
        // twice.
        while (c.fraction >= 1.0) {
            c.previous[0] = c.next[0];
            c.previous[1] = c.next[1];
            if (s.Take(c.next, 1) == 0) {
                // Out of decoded frames: the end, or the decoder fell behind
                // (then the rest of this block is silent and play goes on).
                if (s.Drained()) {
                    ended = true;
                    c.primed = false;
                }
                // The fraction is at least 1 here, so this makes it exactly 1 and drops any
                // surplus. Play then resumes with the next decoded frame rather than skipping some
                // to catch up.
                c.fraction = std::min(c.fraction, 1.0);
                return;
            }
            c.fraction -= 1.0;
        }
    }
}

// Mixes one block of a playing channel and deals with its end. The gains are worked out before the
// slides advance, so a block uses the volume and pan from its start but the frequency from its
// end.
void Mixer::MixChannel(std::size_t index, float* out, int frames)
{
    Channel& c = channels_[index];
    const int group = c.kind == Kind::Playback ? 0 : c.kind == Kind::Module ? 1 : 2;
    const float volume = static_cast<float>(c.volume / 100.0 * groupVolume_[group]);
    // Balance: the side the pan points away from is turned down, the other
    // stays at full volume, so a centred sound plays at its own level.
    const float pan = static_cast<float>(c.pan / 100.0);
    // Pan 50 gives left 0.5 and right 1.0 of the volume; pan -100 silences the right side.
    const float gainL = volume * (pan > 0 ? 1.0f - pan : 1.0f);
    const float gainR = volume * (pan < 0 ? 1.0f + pan : 1.0f);
    // A slide that stops the channel ends it on its last frame, not at the
    // end of the block it ends in.
    if (c.stopAtSlideEnd && c.volumeSlide.active)
        frames = static_cast<int>(std::min<std::int64_t>(
            frames, std::max<std::int64_t>(c.volumeSlide.total - c.volumeSlide.done, 0)));
    bool stop = false;
    AdvanceSlides(c, frames, stop);
    bool ended = false;
    switch (c.kind) {
    case Kind::Playback:
        MixPlayback(c, out, frames, gainL, gainR, ended);
        break;
    case Kind::Module:
        MixModule(c, out, frames, gainL, gainR, ended);
        break;
    case Kind::Stream:
        MixStream(c, out, frames, gainL, gainR, ended);
        break;
    case Kind::Free:
        return;
    }
    // Tested before stop, so a sound that runs out in the block where its fade ends still fires
    // its notices.
    if (ended) {
        QueueEnd(index, true);
        EndChannel(index);
    } else if (stop) {
        // A playback's handle dies here; its notices are dropped, not fired.
        if (c.kind == Kind::Playback)
            QueueEnd(index, false);
        EndChannel(index);
    }
}

void Mixer::Render(float* out, int frames)
{
    if (frames <= 0)
        return;
    // Cleared first because the channels add to the buffer, and so that a paused mixer returns
    // silence.
    std::memset(out, 0, sizeof(float) * 2 * static_cast<std::size_t>(frames));
    std::lock_guard lock(stateLock_);
    if (paused_)
        return;
    bool streamLow = false;
    for (int done = 0; done < frames; done += kBlock) {
        // The last block may be shorter: 600 frames are mixed as 256, 256 and 88.
        const int n = std::min(kBlock, frames - done);
        float* block = out + static_cast<std::size_t>(done) * 2;
        for (std::size_t i = 0; i < channels_.size(); ++i) {
            // Tested again for each block, so a channel that ended in one block is left out of the
            // next.
            if (channels_[i].kind != Kind::Free && channels_[i].playing)
                MixChannel(i, block, n);
        }
    }
    for (const Channel& c : channels_) {
        if (c.kind == Kind::Stream && c.playing && c.stream->WantsFill())
            streamLow = true;
    }
    // Limited only after all channels are added, since loud ones together can exceed the range.
    for (int i = 0; i < frames * 2; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    if (!ends_.empty() || streamLow)
        RequestWake();
}

} // namespace platform
