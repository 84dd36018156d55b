// Declared textures: named, possibly animated pictures read from image files
// with "def_tex" ... "end_tex" and kept in the engine's texture registry.
// Frames lie side by side in the image, left to right. Game objects and
// visuals draw clones, each with its own animation state.
#pragma once

#include "platform/gfx_types.h"

#include <cstdint>
#include <memory>
#include <string>

class CClock;
class CTextureEntry;

class CTexture
{
  public:
    CTexture() = default;
    // A texture of that name, as loaded from that file (no image yet).
    CTexture(std::string name, std::string file) : m_name(std::move(name)), m_file(std::move(file))
    {
    }
    virtual ~CTexture();
    CTexture(const CTexture&) = delete;
    CTexture& operator=(const CTexture&) = delete;

    // A copy for one user: the same image, sizes, centre, colour, clock and
    // animation settings, starting at a random frame, with its own animation
    // state; the trail flag and the groups start cleared.
    virtual std::unique_ptr<CTexture> Clone() const;

    // Takes the image of the file: shared with a registered texture of the
    // same file, or loaded by the texture manager in this texture's groups.
    // False when an image is taken already or the file cannot be loaded.
    bool LoadFile(const std::string& file, bool video);
    // Makes the device texture now when it is not made yet; whether it
    // exists. False without an image.
    bool EnsureDeviceTexture();

    // Advances the animation to the clock's time (whole milliseconds).
    // Nothing unless animated, not stopped and with a clock.
    void Animate();
    // Draws the current frame (or `source`) so that the texture's centre
    // lands on (x, y), turned by `rotation` (radians, counter-clockwise on
    // screen) about it and scaled by `scale` (null: 1, 1).
    //   Centre: the texture's own; with a source rectangle (0, 0), or its
    //   middle when both of the texture's centre coordinates are non-zero.
    //   Colour: with rawColour as given; else 0xFFFFFFFF is the texture's
    //   colour and any other is multiplied with it per channel as
    //   trunc(given / 256 * own), so 255 with 255 gives 254 (the content was
    //   tuned with that).
    // Draws nothing without an image. Always true.
    bool Draw(int x, int y, float rotation, const platform::Vec2* scale, std::uint32_t colour,
              const platform::Rect* source, bool rawColour);

    // Halts the animation, on `frame` unless it is -1.
    void StopAt(int frame);
    // Plays a stopped animation again, endlessly.
    void Play();
    // The animation halts when it reaches `frame` (0: at the end of a pass).
    void SetLoops(int frame);
    // Plays until `frame` (0: to the end of the pass) when that differs from
    // the frame already set.
    void SetSequence(int frame);
    // Back to the first frame, playing, as a new texture starts.
    void Reset();

    void SetClock(const CClock* clock) { m_clock = clock; }
    void SetSpeed(float speed) { m_speed = speed; }
    void SetTrail(bool trail) { m_trail = trail; }
    void SetColour(std::uint32_t colour) { m_colour = colour; }

    const std::string& Name() const { return m_name; }
    const std::string& File() const { return m_file; }
    CTextureEntry* Entry() const { return m_entry; }
    int FrameWidth() const { return m_frameWidth; }
    int Height() const { return m_height; }
    float CentreX() const { return m_centreX; }
    float CentreY() const { return m_centreY; }
    bool IsAnimated() const { return m_animated; }
    int Frames() const { return m_frames; }
    int CurrentFrame() const { return m_currentFrame; }
    int FrameDelay() const { return m_frameDelay; }
    int RepeatDelay() const { return m_repeatDelay; }
    bool IsStopped() const { return m_stopped; }
    bool InRepeatDelay() const { return m_inRepeatDelay; }
    int StopFrame() const { return m_stopFrame; }
    std::uint32_t Colour() const { return m_colour; }
    int Groups() const { return m_groups; }
    bool IsRam() const { return m_ram; }

    // "def_tex" ... "end_tex".
    static void OnDefTex(const std::string& arguments);

  private:
    void Stop();
    double Now() const;

    std::string m_name;
    std::string m_file;
    CTextureEntry* m_entry = nullptr; // shared image, owned by the texture manager
    bool m_ram = false;               // set by "ram"; nothing reads it
    int m_frameWidth = 0;
    int m_height = 0;
    float m_centreX = 0.0f;
    float m_centreY = 0.0f;
    bool m_animated = false;
    std::uint8_t m_frames = 1;
    std::uint8_t m_currentFrame = 0;
    int m_frameDelay = 100;
    int m_repeatDelay = 0;
    float m_speed = 1.0f;
    double m_referenceTime = 0.0;
    const CClock* m_clock = nullptr;
    bool m_inRepeatDelay = false;
    bool m_trail = false;
    bool m_stopped = false;
    int m_stopFrame = -1;
    std::uint32_t m_colour = 0xFFFFFFFFu;
    int m_groups = 0;
};
