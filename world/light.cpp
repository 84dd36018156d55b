#include "world/light.h"

#include "engine/declarations.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/texture_manager.h"
#include "platform/gfx_device.h"
#include "platform/gfx_texture.h"
#include "platform/ini_profile.h"
#include "zrt/array_value.h"
#include "zrt/variable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{

const CCommand g_lightCommand(CLightManager::OnLight, "light", "end_light");

// Time to move to a key: at least 1 ms, so that the position between two keys
// never divides by zero and a segment always takes time.
float MoveMs(const CLightKey& key)
{
    return static_cast<float>(std::max(key.duration, 1));
}

float HoldMs(const CLightKey& key)
{
    return static_cast<float>(std::max(key.hold, 0));
}

// The length of the segment that ends at this key: moving there, then holding.
float SegmentMs(const CLightKey& key)
{
    return MoveMs(key) + HoldMs(key);
}

} // namespace

CLightManager& CLightManager::Instance()
{
    static CLightManager light;
    return light;
}

CLightManager::CLightManager()
{
    layer = kLayer;
    Engine().AddDrawable(this);
}

CLightManager::~CLightManager()
{
    Engine().RemoveDrawable(this);
}

void CLightManager::SetLight(int type, float x, float y, float z)
{
    m_x = x;
    m_y = y;
    m_z = z;
    m_type = type;
}

void CLightManager::SetIntensity(float value)
{
    m_intensity = value;
}

void CLightManager::SetPath(CVariable& keys, bool loop)
{
    std::vector<CLightKey> path;
    CArrayValue* array = keys.GetArray();
    if (!array) {
        LogPrintf("! Light path: the keys are no array");
    } else {
        int index = 0;
        for (const std::unique_ptr<CVariable>& element : array->GetElements()) {
            CArrayValue* values = element->GetArray();
            if (!values || values->GetElements().size() < 6) {
                LogPrintf("! Light path: key %i skipped, it needs six values", index);
            } else {
                const CArrayValue::Elements& v = values->GetElements();
                CLightKey key;
                key.x = static_cast<float>(v[0]->GetValue().AsFloat());
                key.y = static_cast<float>(v[1]->GetValue().AsFloat());
                key.z = static_cast<float>(v[2]->GetValue().AsFloat());
                key.intensity = static_cast<float>(v[3]->GetValue().AsFloat());
                key.duration = v[4]->GetValue().AsInt();
                key.hold = v[5]->GetValue().AsInt();
                path.push_back(key);
            }
            ++index;
        }
    }
    SetPath(path, loop);
}

void CLightManager::SetPath(const std::vector<CLightKey>& keys, bool loop)
{
    CScopedLock lock(m_lock);
    m_keyIndex = -1;
    m_keys.clear();
    if (keys.size() < 2)
        return;
    m_keys = keys;
    m_source = m_keys[0];
    m_target = m_keys[1];
    m_keyIndex = 1;
    m_loop = loop;
    m_timer = SegmentMs(m_target);
}

void CLightManager::StepPath(double ms)
{
    // The path is read under the light's own lock: a script may replace it
    // from the script thread while the physics thread steps it.
    CScopedLock lock(m_lock);
    if (m_keyIndex < 0)
        return;
    if (!std::isfinite(ms) || ms < 0.0)
        ms = 0.0;
    m_timer -= static_cast<float>(ms);
    if (m_loop && m_timer <= 0.0f) {
        // A whole round of a looping path ends at the same key with the timer
        // grown by the sum of all segments: skip whole rounds at once, so a
        // long step over short segments stays a few passes of the loop below.
        float round = 0.0f;
        for (const CLightKey& key : m_keys)
            round += SegmentMs(key);
        if (-m_timer > round)
            m_timer = -std::fmod(-m_timer, round);
    }
    while (m_timer <= 0.0f) {
        Apply(m_target);
        int next = m_keyIndex + 1;
        if (next >= static_cast<int>(m_keys.size())) {
            if (!m_loop) {
                m_keyIndex = -1;
                return;
            }
            next = 0;
        }
        m_keyIndex = next;
        m_source = m_target;
        m_target = m_keys[static_cast<std::size_t>(next)];
        m_timer += SegmentMs(m_target);
    }
    const float f = std::min((m_timer - HoldMs(m_target)) / MoveMs(m_target), 1.0f);
    if (f <= 0.0f)
        Apply(m_target);
    else
        ApplyBetween(m_source, m_target, f);
}

bool CLightManager::PathRunning()
{
    CScopedLock lock(m_lock);
    return m_keyIndex >= 0;
}

void CLightManager::Apply(const CLightKey& key)
{
    m_x = key.x;
    m_y = key.y;
    m_z = key.z;
    m_intensity = key.intensity;
}

void CLightManager::ApplyBetween(const CLightKey& from, const CLightKey& to, float f)
{
    // f runs from 1 at the source key down to 0 at the target.
    m_x = to.x + (from.x - to.x) * f;
    m_y = to.y + (from.y - to.y) * f;
    m_z = to.z + (from.z - to.z) * f;
    m_intensity = to.intensity + (from.intensity - to.intensity) * f;
}

void CLightManager::Reset()
{
    std::map<CTextureEntry*, CTextureEntry*> dropped;
    {
        CScopedLock lock(m_lock);
        m_keys.clear();
        m_keyIndex = -1;
        dropped.swap(m_silhouettes);
        m_intensity = kDefaultIntensity;
        SetLight(kOff, 0.0f, 0.0f, 0.0f);
    }
    // Outside the light's lock: the texture manager takes its own.
    for (const auto& [image, silhouette] : dropped)
        CTextureManager::Instance().RemoveEntry(silhouette);
}

int CLightManager::SilhouetteCount()
{
    CScopedLock lock(m_lock);
    return static_cast<int>(m_silhouettes.size());
}

CTextureEntry* CLightManager::GetShadowTexture(CTextureEntry* image)
{
    if (!image)
        return nullptr;
    {
        CScopedLock lock(m_lock);
        auto found = m_silhouettes.find(image);
        if (found != m_silhouettes.end())
            return found->second;
    }
    // Made from the image's pixels on this thread, outside the light's lock
    // (the texture manager and the textures lock on their own); the device
    // uploads the result on the main thread when it is first drawn.
    std::shared_ptr<platform::Texture> source = image->GetTexture();
    if (!source) {
        LogPrintf("! No silhouette for %s: its texture cannot be made", image->File().c_str());
        return nullptr;
    }
    int width = source->Width();
    int height = source->Height();
    CTextureManager& textures = CTextureManager::Instance();
    CTextureEntry* silhouette = textures.CreateBlankTexture(width, height, 0);
    if (!silhouette)
        return nullptr;
    std::shared_ptr<platform::Texture> target = silhouette->GetTexture();
    platform::LockedRect from;
    platform::LockedRect to;
    if (!target || source->LockRect(from, platform::kLockReadOnly) != platform::GfxResult::Ok) {
        textures.RemoveEntry(silhouette);
        return nullptr;
    }
    if (target->LockRect(to) != platform::GfxResult::Ok) {
        source->UnlockRect();
        textures.RemoveEntry(silhouette);
        return nullptr;
    }
    const int rows = std::min(height, source->Height());
    const int columns = std::min(width, source->Width());
    for (int y = 0; y < rows; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(
            static_cast<const char*>(from.bits) + static_cast<std::ptrdiff_t>(y) * from.pitch);
        auto* out = reinterpret_cast<std::uint32_t*>(static_cast<char*>(to.bits) +
                                                     static_cast<std::ptrdiff_t>(y) * to.pitch);
        for (int x = 0; x < columns; ++x)
            out[x] = (in[x] >> 24) != 0 ? 0xFF000000u : 0u;
    }
    target->UnlockRect();
    source->UnlockRect();

    CTextureEntry* kept = silhouette;
    {
        CScopedLock lock(m_lock);
        kept = m_silhouettes.try_emplace(image, silhouette).first->second;
    }
    // Another thread made the same silhouette meanwhile: keep the first.
    if (kept != silhouette)
        textures.RemoveEntry(silhouette);
    return kept;
}

float CLightManager::PointFactor() const
{
    const float z = Z();
    if (!(z > 0.0f))
        return 0.0f;
    const float f = 100.0f / z;
    return std::isfinite(f) ? f : 0.0f;
}

void CLightManager::Draw()
{
    platform::GfxDevice* device = Engine().Device();
    if (!device)
        return;
    using platform::RenderState;
    device->SetRenderState(RenderState::ZEnable, 1);
    device->SetRenderState(RenderState::ZFunc, platform::CompareFunc::Greater);
    device->SetRenderState(RenderState::ZWriteEnable, 1);
    device->SetRenderState(RenderState::AlphaTestEnable, 1);
    device->SetRenderState(RenderState::AlphaFunc, platform::CompareFunc::NotEqual);
    device->SetRenderState(RenderState::AlphaRef, 0);
}

void CLightManager::OnLight(const std::string& arguments)
{
    CLightManager& light = Instance();
    int pos = 0;
    for (std::string word = GetNextArg(arguments, pos); !word.empty();
         word = GetNextArg(arguments, pos)) {
        if (word == "type") {
            const std::string type = GetNextArg(arguments, pos);
            if (type == "off")
                light.SetLight(kOff, 0.0f, 0.0f, 0.0f);
            else if (type == "directional")
                light.SetLight(kDirectional, 0.0f, 0.0f, 0.0f);
            else if (type == "point")
                light.SetLight(kPoint, 0.0f, 0.0f, 0.0f);
        } else if (word == "intensity") {
            light.SetIntensity(
                static_cast<float>(platform::TextToDouble(GetNextArg(arguments, pos))));
        } else if (word == "pos") {
            const int x = platform::TextToInt(GetNextArg(arguments, pos));
            const int y = platform::TextToInt(GetNextArg(arguments, pos));
            const int z = platform::TextToInt(GetNextArg(arguments, pos));
            light.SetLight(light.GetType(), static_cast<float>(x), static_cast<float>(y),
                           static_cast<float>(z));
        } else if (word == "offset") {
            const int x = platform::TextToInt(GetNextArg(arguments, pos));
            const int y = platform::TextToInt(GetNextArg(arguments, pos));
            light.SetLight(light.GetType(), static_cast<float>(x), static_cast<float>(y),
                           light.Z());
        }
    }
}
