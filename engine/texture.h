// Declared textures: named pictures read from image files, kept in the
// engine's texture registry.
//
// Interim body: the textures issue builds the full CTexture (animation,
// clones, groups, the shared image entries of the texture manager). Until
// then this is the least that the loading screen needs: "def_tex" blocks are
// read for their "name", "file", "frames", "center" and "argb" keys, the
// image is decoded on the platform's device, and Draw places a region of it
// with the platform's sprite, by the colour and centre rules of the full
// version (no animation, no scale or rotation).
#pragma once

#include "platform/gfx_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform
{
class Texture;
}

class CTexture
{
  public:
    CTexture() = default;
    // A texture of that name, as loaded from that file (no image yet).
    CTexture(std::string name, std::string file) : m_name(std::move(name)), m_file(std::move(file))
    {
    }
    virtual ~CTexture();

    const std::string& Name() const { return m_name; }
    const std::string& File() const { return m_file; }
    int FrameWidth() const { return m_frameWidth; }
    int Height() const { return m_height; }

    // Reads the image file (through the file system) and keeps its bytes;
    // false when it cannot be read or decoded, or a file is loaded already.
    bool LoadFile(const std::string& file, bool video);
    // Makes the device texture now when it is not made yet; whether it exists.
    bool EnsureDeviceTexture();
    // Draws the source rectangle (the first frame when none is given) with
    // its centre at (x, y); rotation and scale are not drawn by this body.
    // A colour of 0xFFFFFFFF stands for the texture's own colour; any other
    // is multiplied with it channel by channel. Always true.
    bool Draw(int x, int y, float rotation, const float* scale, std::uint32_t colour,
              const platform::Rect* source, bool rawColour);

    // "def_tex" ... "end_tex".
    static void OnDefTex(const std::string& arguments);

  private:
    std::string m_name;
    std::string m_file;
    std::vector<std::uint8_t> m_bytes; // the image file until the device texture is made
    std::shared_ptr<platform::Texture> m_texture;
    int m_imageWidth = 0;
    int m_frameWidth = 0;
    int m_height = 0;
    int m_frames = 1;
    float m_centreX = 0.0f;
    float m_centreY = 0.0f;
    bool m_centreGiven = false;
    std::uint32_t m_colour = 0xFFFFFFFFu;
};
