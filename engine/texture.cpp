#include "engine/texture.h"

#include "engine/declarations.h"
#include "engine/engine.h"
#include "engine/file_system.h"
#include "engine/log.h"
#include "platform/gfx_device.h"
#include "platform/image_decode.h"
#include "platform/ini_profile.h"
#include "platform/sprite.h"

namespace
{

// Exact opaque black turns transparent in every game picture.
constexpr platform::Color kColourKey = 0xFF000000u;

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

} // namespace

CTexture::~CTexture() = default;

bool CTexture::LoadFile(const std::string& file, bool)
{
    if (!m_bytes.empty() || m_texture)
        return false;
    std::unique_ptr<CMemoryFile> data = g_fileSystem.Open(file, -1);
    if (!data)
        return false;
    platform::ImageInfo info;
    std::string message;
    if (platform::GetImageInfo(data->Data(), static_cast<std::size_t>(data->Size()), info,
                               message) != platform::ImageStatus::Ok) {
        LogPrintf("ERROR: D3DXERR_INVALIDDATA");
        LogPrintf("- %s: %s", file.c_str(), message.c_str());
        return false;
    }
    m_bytes.assign(data->Data(), data->Data() + data->Size());
    m_file = file;
    m_imageWidth = info.width;
    m_frameWidth = info.width;
    m_height = info.height;
    return true;
}

bool CTexture::EnsureDeviceTexture()
{
    if (m_texture)
        return true;
    platform::GfxDevice* device = Engine().Device();
    if (!device || m_bytes.empty())
        return false;
    std::string message;
    platform::GfxResult r = device->CreateTextureFromFileInMemory(
        m_bytes.data(), m_bytes.size(), kColourKey, m_texture, nullptr, &message);
    if (r != platform::GfxResult::Ok) {
        LogPrintf("! Cannot create texture");
        LogPrintf("ERROR: %s", platform::GfxResultName(r));
        m_texture.reset();
        return false;
    }
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    return true;
}

bool CTexture::Draw(int x, int y, float, const float*, std::uint32_t colour,
                    const platform::Rect* source, bool rawColour)
{
    platform::Rect rect{0, 0, m_frameWidth, m_height};
    if (source)
        rect = *source;
    if (!EnsureDeviceTexture())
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
    std::uint32_t c = rawColour               ? colour
                      : colour == 0xFFFFFFFFu ? m_colour
                                              : Modulate(colour, m_colour);

    platform::Sprite* sprite = Engine().Sprite();
    if (!sprite)
        return true;
    // The centre of the region lands on (x, y) and the region turns about it.
    const platform::Vec2 centre{cx, cy};
    const platform::Vec2 translation{static_cast<float>(x) - cx, static_cast<float>(y) - cy};
    sprite->Draw(m_texture, &rect, nullptr, &centre, 0.0f, &translation, c);
    return true;
}

void CTexture::OnDefTex(const std::string& arguments)
{
    auto texture = std::make_unique<CTexture>();
    int pos = 0;
    bool video = false;
    for (std::string word = GetNextArg(arguments, pos); !word.empty();
         word = GetNextArg(arguments, pos)) {
        if (word == "name") {
            texture->m_name = GetNextArg(arguments, pos);
        } else if (word == "video") {
            video = true;
        } else if (word == "file") {
            texture->LoadFile(GetNextArg(arguments, pos), video);
        } else if (word == "frames") {
            texture->m_frames = platform::TextToInt(GetNextArg(arguments, pos)) & 0xFF;
        } else if (word == "center") {
            texture->m_centreX =
                static_cast<float>(platform::TextToInt(GetNextArg(arguments, pos)));
            texture->m_centreY =
                static_cast<float>(platform::TextToInt(GetNextArg(arguments, pos)));
            texture->m_centreGiven = true;
        } else if (word == "argb") {
            std::uint32_t c = 0;
            for (int i = 0; i < 4; ++i)
                c = (c << 8) | (platform::TextToInt(GetNextArg(arguments, pos)) & 0xFFu);
            texture->m_colour = c;
        } else if (word == "level" || word == "framedelay" || word == "repeatdelay") {
            GetNextArg(arguments, pos); // kept by the full textures only
        }
        // Other words are passed over.
    }
    const char* name = texture->m_name.c_str();
    if (texture->m_name.empty()) {
        LogPrintf("- CTexture declaration error: missing \"name\" command or name cannot be \"\"");
        return;
    }
    if (texture->m_bytes.empty()) {
        LogPrintf(
            "- CTexture \"%s\" declaration error: missing \"file\" command or wrong file path",
            name);
        return;
    }
    if (texture->m_frames == 0) {
        LogPrintf("- CTexture \"%s\" declaration error: wrong number of frames", name);
        return;
    }
    if (texture->m_frames > 1)
        texture->m_frameWidth = texture->m_imageWidth / texture->m_frames;
    if (!texture->m_centreGiven) {
        texture->m_centreX = static_cast<float>(texture->m_frameWidth / 2);
        texture->m_centreY = static_cast<float>(texture->m_height / 2);
    }
    std::string kept = texture->m_name;
    int frameWidth = texture->m_frameWidth, height = texture->m_height, frames = texture->m_frames;
    if (!Engine().RegisterTexture(texture.get())) {
        LogPrintf("- CTexture \"%s\" declaration error: redefinition", kept.c_str());
        return;
    }
    texture.release(); // the registry owns it now
    LogPrintf("+ Defined CTexture \"%s\" size %ix%i frames %i", kept.c_str(), frameWidth, height,
              frames);
}
