// The brick: a circle, rectangle or triangle body with hit points, damage
// textures, flags that decide how it moves, breaks and looks, an optional
// bonus, path and rotation about a point, a blink between solid and
// intangible, and five script handlers it posts. Made by scripts from one
// array of 29 values, into the world or as a named prototype.
#pragma once

#include "engine/game_object.h"
#include "engine/locks.h"
#include "platform/gfx_types.h"
#include "world/brick_path.h"
#include "world/prototype.h"
#include "world/vector2.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CBody;
class CTexture;
class CVariable;

class CBrick : public CGameObject, public CPrototype
{
  public:
    static constexpr int kLayer = 20;
    static constexpr int kArrayLength = 29;

    enum Shape { kNoShape = 0, kCircle = 1, kRectangle = 2, kTriangle = 3 };
    enum Flags : std::uint32_t {
        kIndestructible = 0x1,
        kExplodes = 0x4,
        kNotNeeded = 0x8, // not needed to clear the level
        kSparks = 0x10,
        kTextureFollowsHp = 0x20,
        kMoves = 0x80,
        kRotates = 0x100,
        kFixed = 0x200,
        kShrinks = 0x400,
        kFireKilled = 0x800,
        kFadeNaturalSize = 0x1000,
        kPhysicalPath = 0x2000,
        kHasPath = 0x4000,
    };
    enum DestroyType { kByDamage = 0, kByFire = 1, kAtOnce = 2 };

    // Empty brick after Reset (for Clone).
    CBrick();
    // From the elements of a script array (references followed). Bad
    // content is logged and stops construction early: such a brick has no
    // body (IsValid false) and must not reach the world or the prototypes.
    explicit CBrick(std::span<const std::unique_ptr<CVariable>> elements);
    ~CBrick() override;
    CBrick(const CBrick&) = delete;
    CBrick& operator=(const CBrick&) = delete;

    // Whether construction completed: the brick has a body of a size above
    // 0 and valid hit points.
    bool IsValid() const { return m_valid; }

    void Reset();
    CBrick* Clone() const override;
    void Show() { hidden = false; }
    void Hide() { hidden = true; }
    // Stores the flags (0x80 and 0x100 dropped while rotating about a point)
    // and adds the body's motion locks; locks are never taken away.
    void SetFlags(std::uint32_t value);
    // Schedules the break (type 0 by damage, 1 by a fire ball, 2 at once).
    void Destroy(int type);
    // Rotation about (x, y) at degrees per second; -1000 keeps a value.
    void RotateNearPoint(float x, float y, float degreesPerSecond);

    // Paths (angles in radians). All take the path lock.
    void SetPath(const std::vector<PathPoint>& points, bool loop);
    void SetRelPath(const std::vector<PathPoint>& points, bool loop);
    // An absolute path from a brick path file; a missing or short file
    // changes nothing.
    void SetPathFromFile(const std::string& fileName, bool loop);
    void StartPath();

    void SetBonusEffect(int kind);
    CVector2 GetPosition() const;
    CBody* GetBody() const { return m_body.get(); }
    // Circle 2r by 2r, rectangle longer by shorter side, triangle
    // sqrt(3) r by 1.5 r, each truncated.
    void GetExtents(int& width, int& height) const;
    // Appends eight values: handle, x, y, angle, vx, vy, angular velocity
    // (floats), hit points in half points.
    void AppendScriptArgs(std::vector<CVariable>& args) const;
    // After a hit that leaves hit points: shrink, shadow image, hit counter.
    void OnDamage();
    // Fades the current damage picture before a hit changes it.
    void StartFade();
    void UpdateTextureFrame();
    void UpdateColor();
    // One physics step.
    void Update(double ms);
    void Draw() override;
    // The end: handler, explosion or pieces, bonus drop, off the draw list.
    void Break();
    void AddShadow();

    // The damage texture shown now, or null (none, or an unknown name).
    CTexture* CurrentTexture() const;
    // Index of the current damage texture; -1 when the brick has none.
    int CurrentTextureIndex() const;
    const std::vector<std::unique_ptr<CTexture>>& DamageTextures() const { return m_textures; }
    const platform::Vec2& TextureScale() const { return m_textureScale; }
    const CVector2& DrawPosition() const { return m_drawPosition; }
    float BodyAngle() const;

    // Path state (read under the path lock).
    const std::vector<PathPoint>& Path() const { return m_path; }
    const PathPoint& TargetPoint() const { return m_target; }
    const PathPoint& PreviousPoint() const { return m_previous; }
    int PathIndex() const { return m_pathIndex; }
    float SegmentTimeLeft() const { return m_segmentTimeLeft; }
    bool PathLoops() const { return m_loop; }
    bool PathRelative() const { return m_relative; }
    CCriticalSection& PathLock() { return m_pathLock; }

    // "def_brick" ... "end_brick" and "add_brick": registered and ignored,
    // bricks are made by scripts only.
    static void OnDefBrick(const std::string& arguments);

    bool dead = false;
    int handle = -1;
    int hitPoints = 2;    // half points
    int maxHitPoints = 2; // half points
    std::string collisionHandler;
    std::string fixedCollisionHandler;
    std::string hitHandler;
    std::string cannonHitHandler;
    std::string destructionHandler;
    int hitCounter = 20;
    int shape = kNoShape;
    std::uint32_t flags = 0;
    int blinkPeriod = 0; // seconds
    int bonusKind = 0;
    int blinkCountdown = 0; // ms
    // Written by the physics and script threads, read by the frame.
    std::atomic<bool> solid{true};
    int points = 3;
    float rotationSpeed = 0.0f; // rad/s about the rotation centre
    float rotationCentreX = 0.0f;
    float rotationCentreY = 0.0f;
    float destructionTime = 0.0f; // game ms; 0: not scheduled
    float appearTime = 0.0f;      // game ms; 0: none
    std::uint8_t pulseDepth[3] = {0, 0, 0};
    int pulsePeriod = 1000; // ms
    int pulsePhase = 1;     // ms
    int group = 0;
    std::string name;
    std::uint32_t colour = 0xFFFFFFFFu; // under the scene lock
    std::atomic<bool> hidden{false};
    float minSize1 = 0.0f;
    float minSize2 = 0.0f;
    float fullSize1 = 0.0f; // radius, longer side or triangle size
    float fullSize2 = 0.0f; // shorter side of a rectangle

  private:
    void PathStep(double ms);
    // The body's current size values into a point's size fields.
    void SizeIntoPoint(PathPoint& point) const;
    void PoseIntoPoint(PathPoint& point) const;
    void ResizeBody(float size1, float size2);
    void BeginPath(bool relative);
    void SetPathVelocity();

    bool m_valid = false;
    std::unique_ptr<CBody> m_body;
    std::vector<std::unique_ptr<CTexture>> m_textures;
    std::vector<PathPoint> m_path;
    PathPoint m_target;
    PathPoint m_previous;
    int m_pathIndex = -1;
    float m_segmentTimeLeft = 0.0f;
    bool m_loop = false;
    bool m_relative = false;
    platform::Vec2 m_textureScale{1.0f, 1.0f};
    CVector2 m_drawPosition;
    // Guards the path fields above. Taken inside the scene lock; takes no
    // other lock.
    CCriticalSection m_pathLock;
};
