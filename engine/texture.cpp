#include "engine/texture.h"

#include "engine/clock_source.h"
#include "engine/declarations.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/texture_manager.h"
#include "platform/image_decode.h"
#include "platform/ini_profile.h"
#include "zrt/crt.h"

#include <cmath>
#include <cstdint>

namespace
{

const CCommand s_defTex(&CTexture::OnDefTex, "def_tex", "end_tex");

// Multiplies a colour with the texture's colour as trunc(given / 256 x own),
// so that 255 with 255 gives 254, as the game's pictures were tuned with.
std::uint32_t Modulate(std::uint32_t given, std::uint32_t own)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        double g = (given >> shift) & 0xFFu, o = (own >> shift) & 0xFFu;
        out |= (static_cast<std::uint32_t>(g / 256.0 * o) & 0xFFu) << shift;
    }
    return out;
}

// The frames stand side by side in the image: frame n's texel rectangle.
platform::Rect FrameRect(int frame, int frameWidth, int height)
{
    return {frame * frameWidth, 0, frame * frameWidth + frameWidth, height};
}

int Number(const std::string& arguments, int& pos)
{
    return platform::TextToInt(GetNextArg(arguments, pos));
}

} // namespace

CTexture::~CTexture() = default;

std::unique_ptr<CTexture> CTexture::Clone() const
{
    auto copy = std::make_unique<CTexture>(m_name, m_file);
    copy->m_entry = m_entry;
    copy->m_ram = m_ram;
    copy->m_frameWidth = m_frameWidth;
    copy->m_height = m_height;
    copy->m_centreX = m_centreX;
    copy->m_centreY = m_centreY;
    copy->m_animated = m_animated;
    copy->m_frames = m_frames;
    copy->m_currentFrame = static_cast<std::uint8_t>(m_frames ? crt::Rand() % m_frames : 0);
    copy->m_frameDelay = m_frameDelay;
    copy->m_repeatDelay = m_repeatDelay;
    copy->m_speed = m_speed;
    copy->m_clock = m_clock;
    copy->m_stopped = m_stopped;
    copy->m_stopFrame = m_stopFrame;
    copy->m_colour = m_colour;
    return copy;
}

bool CTexture::LoadFile(const std::string& file, bool video)
{
    if (m_entry)
        return false;
    CTextureManager& manager = CTextureManager::Instance();
    if (CTexture* loaded = Engine().FindTextureByFile(file); loaded && loaded->m_entry) {
        m_entry = loaded->m_entry;
        manager.AddGroups(m_entry, m_groups);
        m_height = loaded->m_height;
        // The image's own width: the first texture's frame width times its
        // frames loses the remainder of its division.
        m_frameWidth = m_entry->ImageWidth();
        LogPrintf(": Using already loaded texture %s", file.c_str());
    } else {
        platform::ImageInfo info;
        m_entry = manager.LoadTexture(file, m_groups, &info, video);
        if (!m_entry)
            return false;
        m_frameWidth = info.width;
        m_height = info.height;
    }
    m_file = file;
    return true;
}

bool CTexture::EnsureDeviceTexture()
{
    if (!m_entry)
        return false;
    return CTextureManager::Instance().CreateDeviceTexture(m_entry, nullptr);
}

double CTexture::Now() const
{
    return std::floor(m_clock->GetTime());
}

void CTexture::Stop()
{
    m_stopFrame = -1;
    m_stopped = true;
}

void CTexture::Animate()
{
    if (!m_animated || m_stopped || !m_clock)
        return;
    const double now = Now();
    if (m_referenceTime == 0.0 || m_referenceTime > now)
        m_referenceTime = now;
    std::int64_t elapsed = static_cast<std::int64_t>(now - m_referenceTime);
    // A frame time of 0 or less (a zero frame delay, or a speed that a ball's
    // velocity drove to 0 or below) would never leave the loop below: at
    // least one millisecond per frame.
    std::int64_t frameTime = static_cast<std::int64_t>(m_frameDelay * m_speed);
    if (frameTime < 1)
        frameTime = 1;
    const std::int64_t repeat = m_repeatDelay > 0 ? m_repeatDelay : 0;
    // Whole passes that lie behind (after a long stop, or with a tiny frame
    // time) bring the animation back to where it stands: skip them at once.
    // With a stop frame the animation can reach, the loop ends within one
    // pass anyway; one above the frame count is never reached.
    if (m_stopFrame < 0 || m_stopFrame > m_frames) {
        const std::int64_t pass = frameTime * m_frames + repeat;
        if (elapsed >= pass) {
            const std::int64_t skipped = elapsed / pass * pass;
            elapsed -= skipped;
            m_referenceTime += static_cast<double>(skipped);
        }
    }
    for (;;) {
        if (!m_inRepeatDelay && elapsed >= frameTime) {
            elapsed -= frameTime;
            m_referenceTime += static_cast<double>(frameTime);
            ++m_currentFrame;
            // The end of a pass wraps before the stop frame is compared, so
            // that a stop frame of the frame count (one past the last frame)
            // halts at the end of the pass instead of on a frame the image
            // does not have. A stop frame above the count never matches, and
            // the animation plays on.
            if (m_currentFrame >= m_frames) {
                m_currentFrame = 0;
                if (m_stopFrame == 0 || m_stopFrame == m_frames) {
                    Stop();
                    return;
                }
                if (repeat > 0)
                    m_inRepeatDelay = true;
            } else if (m_currentFrame == m_stopFrame) {
                Stop();
                return;
            }
        } else if (m_inRepeatDelay && elapsed >= repeat) {
            m_inRepeatDelay = false;
            elapsed -= repeat;
            m_referenceTime += static_cast<double>(repeat);
        } else {
            return;
        }
    }
}

bool CTexture::Draw(int x, int y, float rotation, const platform::Vec2* scale, std::uint32_t colour,
                    const platform::Rect* source, bool rawColour)
{
    if (!m_stopped)
        Animate();
    const platform::Rect rect =
        source ? *source : FrameRect(m_currentFrame, m_frameWidth, m_height);
    if (!m_entry)
        return true;

    // Without a rectangle the texture's centre lands on (x, y); with one the
    // top left does, unless both centre coordinates are set, which centres
    // the rectangle.
    float cx = m_centreX, cy = m_centreY;
    if (source) {
        cx = 0.0f;
        cy = 0.0f;
        if (m_centreX != 0.0f && m_centreY != 0.0f) {
            cx = static_cast<float>((rect.right - rect.left) / 2);
            cy = static_cast<float>((rect.bottom - rect.top) / 2);
        }
    }
    if (scale) {
        cx *= scale->x;
        cy *= scale->y;
    }
    const std::uint32_t c = rawColour               ? colour
                            : colour == 0xFFFFFFFFu ? m_colour
                                                    : Modulate(colour, m_colour);
    const platform::Vec2 centre{cx, cy};
    const platform::Vec2 position{static_cast<float>(x) - cx, static_cast<float>(y) - cy};

    if (m_trail && m_animated && !m_stopped && !m_inRepeatDelay) {
        const int previous = m_currentFrame == 0 ? m_frames - 1 : m_currentFrame - 1;
        const platform::Rect last = FrameRect(previous, m_frameWidth, m_height);
        const std::uint32_t halved = (((c >> 24) / 2) << 24) | (c & 0x00FFFFFFu);
        m_entry->DrawRegion(last, scale, centre, rotation, position, halved);
    }
    m_entry->DrawRegion(rect, scale, centre, rotation, position, c);
    return true;
}

void CTexture::StopAt(int frame)
{
    m_stopped = true;
    if (frame != -1)
        m_currentFrame = static_cast<std::uint8_t>(frame);
    if (m_clock)
        m_referenceTime = Now();
    m_stopFrame = -1;
}

void CTexture::Play()
{
    if (!m_stopped)
        return;
    if (m_clock)
        m_referenceTime = Now();
    m_stopped = false;
    m_stopFrame = -1;
}

void CTexture::SetLoops(int frame)
{
    m_stopFrame = frame;
}

void CTexture::SetSequence(int frame)
{
    if (frame == m_stopFrame)
        return;
    if (m_clock)
        m_referenceTime = Now();
    m_stopFrame = frame;
    m_stopped = false;
}

void CTexture::Reset()
{
    m_currentFrame = 0;
    m_referenceTime = 0.0;
    m_inRepeatDelay = false;
    m_stopped = false;
    m_stopFrame = -1;
}

void CTexture::OnDefTex(const std::string& arguments)
{
    auto texture = std::make_unique<CTexture>();
    int pos = 0;
    bool video = false;
    bool centreGiven = false;
    bool loaded = false;
    for (std::string word = GetNextArg(arguments, pos); !word.empty();
         word = GetNextArg(arguments, pos)) {
        if (word == "ram") {
            texture->m_ram = true;
        } else if (word == "name") {
            texture->m_name = GetNextArg(arguments, pos);
            if (texture->m_name == "spark_texture" || texture->m_name == "fallparticle_texture")
                video = true;
        } else if (word == "video") {
            video = true;
        } else if (word == "level") {
            const std::string level = GetNextArg(arguments, pos);
            if (level == "main")
                texture->m_groups |= 1;
            else if (level == "game")
                texture->m_groups |= 2;
        } else if (word == "file") {
            // Loads at once: "name", "video" and "level" count only before it.
            if (texture->LoadFile(GetNextArg(arguments, pos), video))
                loaded = true;
        } else if (word == "frames") {
            texture->m_frames = static_cast<std::uint8_t>(Number(arguments, pos) & 0xFF);
        } else if (word == "framedelay") {
            texture->m_frameDelay = Number(arguments, pos);
        } else if (word == "repeatdelay") {
            texture->m_repeatDelay = Number(arguments, pos);
        } else if (word == "center") {
            texture->m_centreX = static_cast<float>(Number(arguments, pos));
            texture->m_centreY = static_cast<float>(Number(arguments, pos));
            centreGiven = true;
        } else if (word == "argb") {
            std::uint32_t c = 0;
            for (int i = 0; i < 4; ++i)
                c = (c << 8) | (static_cast<std::uint32_t>(Number(arguments, pos)) & 0xFFu);
            texture->m_colour = c;
        }
        // Other words are passed over.
    }
    const char* name = texture->m_name.c_str();
    if (texture->m_name.empty()) {
        LogPrintf("- CTexture declaration error: missing \"name\" command or name cannot be \"\"");
        return;
    }
    if (!loaded) {
        LogPrintf(
            "- CTexture \"%s\" declaration error: missing \"file\" command or wrong file path",
            name);
        return;
    }
    if (texture->m_frames == 0) {
        LogPrintf("- CTexture \"%s\" declaration error: wrong number of frames", name);
        return;
    }
    if (texture->m_frameDelay < 0 || texture->m_repeatDelay < 0) {
        LogPrintf("- CTexture \"%s\" declaration error: wrong framedelay or repeatdelay number",
                  name);
        return;
    }
    if (texture->m_frames > 1) {
        texture->m_animated = true;
        texture->m_frameWidth /= texture->m_frames;
    }
    if (!centreGiven) {
        texture->m_centreX = static_cast<float>(texture->m_frameWidth / 2);
        texture->m_centreY = static_cast<float>(texture->m_height / 2);
    }
    CTexture* kept = texture.get();
    if (!Engine().RegisterTexture(kept)) {
        LogPrintf("- CTexture \"%s\" declaration error: redefinition", name);
        return;
    }
    texture.release(); // the registry owns it now
    kept->m_clock = &ApplicationClock();
    LogPrintf("+ Defined CTexture \"%s\" size %ix%i frames %i", kept->m_name.c_str(),
              kept->m_frameWidth, kept->m_height, kept->m_frames);
}
