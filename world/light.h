// The scene light: off, directional (every shadow is shifted by a fixed
// offset) or point (shadows are pushed away from a light position and grow
// the nearer the light is). CLightManager holds the one light, moves it along
// a timed key path, keeps black silhouettes of textures for shadows, and, as a
// drawable at layer 14, puts the device into the state the shadow layer is
// drawn in.
//
// Threads: the physics thread steps the path (under the scene lock), scripts
// set the light and its path (script thread), the frame draws (main thread).
// The light's values are atomics the shadows read without a lock; the path
// and the silhouette cache are guarded by the light's own lock.
#pragma once

#include "engine/drawable.h"
#include "engine/locks.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CTextureEntry;
class CVariable;

// One key of the light path.
struct CLightKey {
    float intensity = 0.5f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    int duration = 0; // ms to move from the previous key to this one
    int hold = 0;     // ms to stay at this key afterwards
};

class CLightManager final : public CDrawable
{
  public:
    enum Type { kOff = 0, kDirectional = 1, kPoint = 2 };
    static constexpr int kLayer = 14;
    static constexpr float kDefaultIntensity = 0.5f;

    // The one light, made on first use (off, at 0, intensity 0.5, no path)
    // and added to the draw list.
    static CLightManager& Instance();

    CLightManager();
    // Leaves the draw list. The cached silhouettes are left to the texture
    // manager's own shutdown.
    ~CLightManager() override;
    CLightManager(const CLightManager&) = delete;
    CLightManager& operator=(const CLightManager&) = delete;

    // Stores the type (0 off, 1 directional, 2 point) and the position:
    // directional: the shadow offset (x, y); point: the light at (x, y),
    // height z.
    void SetLight(int type, float x, float y, float z);
    void SetIntensity(float value);

    // A new key path. Any running path stops first. Each element of the
    // script array is an array of six values: x, y, z, intensity (floats),
    // duration, hold (ints, ms); an element that is no array of six values
    // is skipped with a log line. With fewer than two keys there is no path
    // and the light keeps its values; otherwise the light moves from key 0
    // to key 1, and on, starting again at key 0 after the last with `loop`.
    void SetPath(CVariable& keys, bool loop);
    void SetPath(const std::vector<CLightKey>& keys, bool loop);

    // Advances the path by ms of game time (every physics step). Nothing
    // without a path. A key's duration of 0 or less counts as 1 ms and a
    // negative hold as 0, so a path of empty segments still moves on and
    // never loops without end.
    void StepPath(double ms);

    // Intensity 0.5, type off, position 0, no path; every cached silhouette
    // is removed from the texture manager and the cache emptied (when the
    // world is cleared).
    void Reset();

    // The silhouette of the image: a texture of its size, opaque black
    // (0xFF000000) where the image's alpha is not 0 and transparent
    // elsewhere. Made once per image from the image's pixels on the calling
    // thread (its GL object appears at its first draw) and cached. Null when
    // the image is null or a texture cannot be made.
    CTextureEntry* GetShadowTexture(CTextureEntry* image);
    // Silhouettes in the cache (tests and diagnostics).
    int SilhouetteCount();

    // Every frame: depth test GREATER with depth writes, alpha test NOTEQUAL
    // 0. The depth is cleared to 0.0 each frame and shadows are drawn at
    // depth 0.5, so the first shadow on a pixel writes it and the later ones
    // fail: overlapping shadows darken a pixel once, and transparent texels
    // write nothing.
    void Draw() override;

    int GetType() const { return m_type.load(std::memory_order_relaxed); }
    bool IsOn() const { return GetType() != kOff; }
    float X() const { return m_x.load(std::memory_order_relaxed); }
    float Y() const { return m_y.load(std::memory_order_relaxed); }
    float Z() const { return m_z.load(std::memory_order_relaxed); }
    float Intensity() const { return m_intensity.load(std::memory_order_relaxed); }
    // Whether a path runs (the key index is not -1).
    bool PathRunning();

    // How far a point light pushes a shadow: 100 / height, so that at
    // height 100 a shadow lies twice as far from the light as its caster and
    // is twice its size, at height 50 three times. A light at height 0 or
    // below (on or under the playfield) pushes nothing and gives 0, never an
    // infinity. Shadows of point lights and the shadow pieces of broken
    // bricks both scale by this.
    float PointFactor() const;

    // "light" ... "end_light": "type" off|directional|point (the position
    // becomes 0 as well; another word changes nothing), "intensity" f,
    // "pos" x y z, "offset" x y (z unchanged). Other words are skipped.
    static void OnLight(const std::string& arguments);

  private:
    void Apply(const CLightKey& key);
    void ApplyBetween(const CLightKey& from, const CLightKey& to, float f);

    std::atomic<int> m_type{kOff};
    std::atomic<float> m_x{0.0f};
    std::atomic<float> m_y{0.0f};
    std::atomic<float> m_z{0.0f};
    std::atomic<float> m_intensity{kDefaultIntensity};

    // The light's own lock: guards the path (keys, source, target, index,
    // loop, timer) and the silhouette cache. A leaf lock: taken inside the
    // scene lock, and nothing else is taken while it is held (silhouettes
    // are made and removed outside it).
    CCriticalSection m_lock;
    std::vector<CLightKey> m_keys;
    std::map<CTextureEntry*, CTextureEntry*> m_silhouettes;
    CLightKey m_target;
    CLightKey m_source;
    int m_keyIndex = -1;
    bool m_loop = false;
    float m_timer = 0.0f;
};
