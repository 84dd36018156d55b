/*
 * Decodes sounds through libsndfile into interleaved float samples of one or two channels, from
 * memory or from a file. Opening sets up the reader's state, reading then continues from the
 * current position, and DecodeSound runs one reader over a whole sound. A null file handle marks a
 * closed reader, for which reads deliver nothing. Bytes opened from memory are not copied, so they
 * must stay alive until the reader is closed or reopened.
 */
#include "platform/audio_decode.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform
{

namespace
{

// A read-only cursor over caller-owned bytes, in the shape of libsndfile's
// virtual I/O callbacks.
struct MemoryFile {
    const std::uint8_t* data = nullptr;
    sf_count_t size = 0;
    // Stays within 0..size, because MemSeek refuses any other target and MemRead stops at the end.
    sf_count_t pos = 0;
};

sf_count_t MemLength(void* user)
{
    return static_cast<MemoryFile*>(user)->size;
}

sf_count_t MemSeek(sf_count_t offset, int whence, void* user)
{
    auto* f = static_cast<MemoryFile*>(user);
    // The range check below compares offset with the room on either side of base, since adding
    // first could overflow. With size 100 and pos 40, SEEK_CUR accepts -40 to 60; landing exactly
    // on the end is allowed.
    sf_count_t base = 0;
    switch (whence) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = f->pos;
        break;
    case SEEK_END:
        base = f->size;
        break;
    default:
        return -1;
    }
    // Decoders probe with wild offsets on broken files; refuse instead of
    // wrapping around.
    if (offset < -base || offset > f->size - base)
        return -1;
    f->pos = base + offset;
    return f->pos;
}

sf_count_t MemRead(void* ptr, sf_count_t count, void* user)
{
    auto* f = static_cast<MemoryFile*>(user);
    if (count <= 0)
        return 0;
    // Near the end fewer bytes are returned than asked: with 10 left, a request for 64 gives 10
    // and the next gives 0.
    const sf_count_t n = std::min(count, f->size - f->pos);
    if (n <= 0)
        return 0;
    std::memcpy(ptr, f->data + f->pos, static_cast<std::size_t>(n));
    f->pos += n;
    return n;
}

// Fills the write slot of the callback table; sounds are opened with SFM_READ only.
sf_count_t MemWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t MemTell(void* user)
{
    return static_cast<MemoryFile*>(user)->pos;
}

SF_VIRTUAL_IO memoryIo = {MemLength, MemSeek, MemRead, MemWrite, MemTell};

} // namespace

struct SoundReader::State {
    SNDFILE* file = nullptr;
    SF_INFO info{};
    // libsndfile keeps a pointer to this cursor while the file is open, so its address must not
    // change; State is on the heap for as long as the reader exists.
    MemoryFile memory;
    int channels = 0;        // what Read delivers (1 or 2)
    std::vector<float> wide; // scratch for files with more than two channels
};

SoundReader::SoundReader() : state_(std::make_unique<State>()) {}

SoundReader::~SoundReader()
{
    Close();
}

void SoundReader::Close()
{
    if (state_->file)
        sf_close(state_->file);
    // Clearing the handle lets Close run again, from a reopen or the destructor, without closing
    // the same file twice.
    state_->file = nullptr;
    state_->channels = 0;
}

namespace
{

// Checks what libsndfile reported for a freshly opened file.
bool AcceptInfo(SNDFILE* file, const SF_INFO& info, std::string* error)
{
    // Comes before the info checks because a failed open has no usable info; sf_strerror with a
    // null handle describes that failed open.
    if (!file) {
        if (error)
            *error = std::string("unreadable sound: ") + sf_strerror(nullptr);
        return false;
    }
    if (info.channels <= 0) {
        if (error)
            *error = "sound without channels";
        return false;
    }
    if (info.samplerate < 1000 || info.samplerate > 384000) {
        if (error)
            *error = "sound with an unusable rate of " + std::to_string(info.samplerate) + " Hz";
        return false;
    }
    return true;
}

} // namespace

bool SoundReader::OpenMemory(std::span<const std::uint8_t> bytes, std::string* error)
{
    // The previous handle may still read through s.memory, so it is closed before the cursor is
    // overwritten.
    Close();
    State& s = *state_;
    s.memory = {bytes.data(), static_cast<sf_count_t>(bytes.size()), 0};
    // libsndfile expects the format field to be zero when opening for reading.
    s.info = {};
    SNDFILE* file = sf_open_virtual(&memoryIo, SFM_READ, &s.info, &s.memory);
    if (!AcceptInfo(file, s.info, error)) {
        // The handle is not in the state yet, so Close would miss it; a refused sound leaves the
        // reader closed.
        if (file)
            sf_close(file);
        return false;
    }
    s.file = file;
    s.channels = std::min(s.info.channels, 2);
    return true;
}

bool SoundReader::OpenFile(const std::string& path, std::string* error)
{
    Close();
    State& s = *state_;
    s.info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &s.info);
    // Tested apart from AcceptInfo so that the message can name the path.
    if (!file) {
        if (error)
            *error = "cannot open sound file \"" + path + "\": " + sf_strerror(nullptr);
        return false;
    }
    if (!AcceptInfo(file, s.info, error)) {
        sf_close(file);
        return false;
    }
    s.file = file;
    s.channels = std::min(s.info.channels, 2);
    return true;
}

bool SoundReader::IsOpen() const
{
    return state_->file != nullptr;
}

int SoundReader::Rate() const
{
    return state_->file ? state_->info.samplerate : 0;
}

int SoundReader::Channels() const
{
    return state_->channels;
}

namespace
{

// Float files may hold values past full scale, infinities or NaNs; the mixer
// expects [-1, 1].
std::size_t Sanitize(float* v, std::size_t count)
{
    // NaN is tested first because its comparisons are false and clamp would hand it back;
    // infinities become -1 or 1.
    for (std::size_t i = 0; i < count; ++i)
        v[i] = std::isnan(v[i]) ? 0.0f : std::clamp(v[i], -1.0f, 1.0f);
    return count;
}

} // namespace

std::size_t SoundReader::Read(float* out, std::size_t frames)
{
    const std::size_t n = ReadRaw(out, frames);
    // Covers just the n frames delivered; out must have room for frames * Channels() floats.
    Sanitize(out, n * static_cast<std::size_t>(state_->channels));
    return n;
}

std::size_t SoundReader::ReadRaw(float* out, std::size_t frames)
{
    State& s = *state_;
    if (!s.file || frames == 0)
        return 0;
    if (s.info.channels <= 2) {
        const sf_count_t n = sf_readf_float(s.file, out, static_cast<sf_count_t>(frames));
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    // More than two channels: read through scratch and keep the first two.
    const std::size_t fileChannels = static_cast<std::size_t>(s.info.channels);
    const std::size_t chunk = 1024;
    if (s.wide.size() < chunk * fileChannels)
        s.wide.resize(chunk * fileChannels);
    std::size_t done = 0;
    while (done < frames) {
        // A request for 2500 frames is read as 1024, 1024 and 452.
        const std::size_t want = std::min(chunk, frames - done);
        const sf_count_t n = sf_readf_float(s.file, s.wide.data(), static_cast<sf_count_t>(want));
        if (n <= 0)
            break;
        for (sf_count_t i = 0; i < n; ++i) {
            // done and i count frames: in a 6-channel file, frame i starts at sample i * 6 of the
            // scratch, but at (done + i) * 2 of the output.
            out[(done + i) * 2] = s.wide[i * fileChannels];
            out[(done + i) * 2 + 1] = s.wide[i * fileChannels + 1];
        }
        done += static_cast<std::size_t>(n);
        if (static_cast<std::size_t>(n) < want)
            break;
    }
    return done;
}

bool SoundReader::Rewind()
{
    if (!state_->file)
        return false;
    return sf_seek(state_->file, 0, SEEK_SET) == 0;
}

bool DecodeSound(std::span<const std::uint8_t> bytes, SoundData& out, std::string* error)
{
    SoundReader reader;
    if (!reader.OpenMemory(bytes, error))
        return false;
    out.rate = reader.Rate();
    out.channels = reader.Channels();
    out.samples.clear();
    // Read in chunks until the decoder stops: the frame count in the header
    // is only a claim.
    const std::size_t chunk = 16384;
    const std::size_t ch = static_cast<std::size_t>(out.channels);
    std::size_t frames = 0;
    for (;;) {
        // Makes room for a full chunk ahead of each read; the unused tail is cut off after the
        // loop.
        out.samples.resize((frames + chunk) * ch);
        const std::size_t n = reader.Read(out.samples.data() + frames * ch, chunk);
        frames += n;
        // Checked after every chunk, so a sound that is too long is given up at most one chunk
        // past the limit.
        if (static_cast<std::int64_t>(frames) > kMaxDecodedFrames) {
            out.samples.clear();
            if (error)
                *error = "sound longer than " + std::to_string(kMaxDecodedFrames) + " frames";
            return false;
        }
        // A short read means the end. A sound of exactly 16384 frames needs a second read, which
        // returns 0.
        if (n < chunk)
            break;
    }
    out.samples.resize(frames * ch);
    out.samples.shrink_to_fit();
    // Failures after opening leave the samples empty, though rate and channels are already set.
    if (frames == 0) {
        if (error)
            *error = "sound without frames";
        return false;
    }
    return true;
}

} // namespace platform
