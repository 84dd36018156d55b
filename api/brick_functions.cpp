// Script functions of balls, bricks, groups of bricks and falling bonuses.
//
// Level scripts build the level's bricks with these while the physics
// thread steps the same objects, so each of them (except the path-file
// reader, which touches only script data) does all its work under the scene
// lock. A brick handle is looked up inside that lock and the brick is used
// only while it is held. Angles: path points and group angles come in
// degrees, the brick angle and every angular velocity in radians.
#include "api/data_names.h"
#include "api/families.h"

#include "engine/engine.h"
#include "engine/file_system.h"
#include "engine/locks.h"
#include "engine/log.h"
#include "world/ball.h"
#include "world/body.h"
#include "world/bonus.h"
#include "world/brick.h"
#include "world/brick_path.h"
#include "world/prototype.h"
#include "world/world.h"
#include "zrt/array_value.h"
#include "zrt/vocabulary.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace
{

CCriticalSection& SceneLock()
{
    return Engine().SceneLock();
}

// The first brick of the world's list with that handle, or null. Called
// under the scene lock; the brick stays valid while it is held.
CBrick* FindBrick(int handle)
{
    for (CBrick* b : World().Bricks()) {
        if (b->handle == handle)
            return b->GetBody() ? b : nullptr;
    }
    return nullptr;
}

CRigidPolygon& Polygon(CBrick& b)
{
    return b.GetBody()->polygon;
}

// A float position as an int, truncated toward zero (the ends of the int
// range for values beyond it, 0 for NaN).
int32_t Truncate(float v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Path points as scripts give them: an array of arrays of nine numbers
// (x, y, angle in degrees, move and hold time as ints, four sizes). An
// element that is not an array of at least nine values is left out
// (logged), so nothing is read past its end. False when the value is not an
// array at all.
bool ReadPathPoints(CValue& value, std::vector<PathPoint>& out)
{
    out.clear();
    if (value.Code() != kTypeArray)
        return false;
    int index = 0;
    for (const auto& element : static_cast<CArrayValue&>(value).GetElements()) {
        CArrayValue* point = element->GetArray();
        if (!point || point->GetElements().size() < 9) {
            LogPrintf("- Path point %i needs nine values", index++);
            continue;
        }
        const auto& v = point->GetElements();
        auto number = [&](int i) { return static_cast<float>(v[i]->GetValue().AsFloat()); };
        auto whole = [&](int i) { return static_cast<float>(v[i]->GetValue().AsInt()); };
        out.push_back(PathPoint{number(0), number(1), number(2) * kPathDegreesToRadians, whole(3),
                                whole(4), number(5), number(6), number(7), number(8)});
        ++index;
    }
    return true;
}

// What the brick and group forms share.
void ShowOne(CBrick& b)
{
    b.Show();
    Engine().AddDrawable(&b);
    b.solid = true;
}

void HideOne(CBrick& b)
{
    b.Hide();
    Engine().RemoveDrawable(&b);
    b.solid = false;
}

void AddVelocity(CBrick& b, float vx, float vy)
{
    Polygon(b).velocity.x += vx;
    Polygon(b).velocity.y += vy;
}

void SetVelocity(CBrick& b, float vx, float vy)
{
    Polygon(b).velocity = CVector2(vx, vy);
}

// A function whose first argument is a brick handle: under the scene lock,
// Apply on the brick found, or NotFound (the "not found" result) when no
// brick has the handle.
template <class F, int Min> struct BrickFunction : GameFunction<Min> {
    static void NotFound(CVariable&) {}
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        CScopedLock scene(SceneLock());
        if (CBrick* b = FindBrick(a.Int(0)))
            F::Apply(a, *b, r);
        else
            F::NotFound(r);
        return true;
    }
};

// A function whose first argument is a group number: under the scene lock,
// Apply on every brick of that group in list order (none for an empty
// group).
template <class F, int Min> struct GroupFunction : GameFunction<Min> {
    static bool Run(ScriptArgs& a, CVariable&)
    {
        CScopedLock scene(SceneLock());
        const int group = a.Int(0);
        for (CBrick* b : World().Bricks()) {
            if (b->group == group && b->GetBody())
                F::Apply(a, *b);
        }
        return true;
    }
};

} // namespace

namespace fn
{

// Balls.

struct EnumBalls : GameFunction<0> {
    static constexpr const char* kName = "EnumBalls";
    static bool Run(ScriptArgs&, CVariable& r)
    {
        CScopedLock scene(SceneLock());
        ResultInt(r, static_cast<int32_t>(World().Balls().size()));
        return true;
    }
};

struct GetBallPos : GameFunction<1> {
    static constexpr const char* kName = "GetBallPos";
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        const int index = a.Int(0);
        CScopedLock scene(SceneLock());
        const auto& balls = World().Balls();
        if (index < 0 || index >= static_cast<int>(balls.size())) {
            ResultIntPair(r, -100, -100);
            return true;
        }
        const CVector2 p = balls[static_cast<size_t>(index)]->Body().polygon.position;
        ResultIntPair(r, Truncate(p.x), Truncate(p.y));
        return true;
    }
};

// Bricks and bonuses without a handle.

// A brick from its array: into the world (the result is its handle) or,
// with a prototype flag, as the prototype of its name, replacing every
// earlier one of that name (the result stays -1). Content the brick refuses
// is logged by it and makes nothing.
struct CreateBrick : GameFunction<1> {
    static constexpr const char* kName = "CreateBrick";
    static void Preset(CVariable& r) { ResultInt(r, -1); }
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        if (!a.IsArray(0))
            return false;
        auto brick = std::make_unique<CBrick>(a.Var(0).GetArray()->GetElements());
        const bool prototype = a.Count() >= 2 && a.Flag(1);
        CScopedLock scene(SceneLock());
        if (prototype) {
            if (!brick->IsValid())
                return true;
            auto& list = BrickPrototypes();
            std::erase_if(list,
                          [&](const std::unique_ptr<CBrick>& p) { return p->name == brick->name; });
            list.push_back(std::move(brick));
            return true;
        }
        CBrick* added = brick.release();
        // The world deletes a brick it refuses and answers -1.
        const int handle = World().AddBrick(added);
        if (handle < 0)
            return true;
        Engine().AddDrawable(added);
        ResultInt(r, handle);
        return true;
    }
};

struct EnumAllBricks : GameFunction<0> {
    static constexpr const char* kName = "EnumAllBricks";
    static bool Run(ScriptArgs&, CVariable& r)
    {
        CScopedLock scene(SceneLock());
        ResultInt(r, static_cast<int32_t>(World().Bricks().size()));
        return true;
    }
};

struct EnumNeedToWinBricks : GameFunction<0> {
    static constexpr const char* kName = "EnumNeedToWinBricks";
    static bool Run(ScriptArgs&, CVariable& r)
    {
        CScopedLock scene(SceneLock());
        int32_t count = 0;
        for (const CBrick* b : World().Bricks()) {
            if (!(b->flags & CBrick::kNotNeeded))
                ++count;
        }
        ResultInt(r, count);
        return true;
    }
};

// The first brick whose centre lies within 20 of (x, y) in x and in y,
// both bounds included; -1 when none does.
struct GetBrickHandleByPos : GameFunction<2> {
    static constexpr const char* kName = "GetBrickHandleByPos";
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        const float x = a.Float(0);
        const float y = a.Float(1);
        CScopedLock scene(SceneLock());
        for (CBrick* b : World().Bricks()) {
            if (!b->GetBody())
                continue;
            const CVector2 p = Polygon(*b).position;
            if (x - 20.0f <= p.x && p.x <= x + 20.0f && y - 20.0f <= p.y && p.y <= y + 20.0f) {
                ResultInt(r, b->handle);
                return true;
            }
        }
        ResultInt(r, -1);
        return true;
    }
};

struct IsBrickExist : GameFunction<1> {
    static constexpr const char* kName = "IsBrickExist";
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        CScopedLock scene(SceneLock());
        ResultBool(r, FindBrick(a.Int(0)) != nullptr);
        return true;
    }
};

// A falling bonus of the named kind at (x, y); the result is its handle. A
// name that is none of the kinds makes no bonus and gives -1: a bonus of
// kind 0 has no picture, no effect and no hint to show.
struct CreateBonus : GameFunction<3> {
    static constexpr const char* kName = "CreateBonus";
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        const std::string name = a.String(0);
        const int kind = BonusKindFromName(name);
        if (kind == kBonusNone) {
            LogPrintf("- CreateBonus: unknown bonus \"%s\"", name.c_str());
            ResultInt(r, -1);
            return true;
        }
        const float x = a.Float(1);
        const float y = a.Float(2);
        CScopedLock scene(SceneLock());
        ResultInt(r, World().AddBonus(new CBonus(kind, x, y)));
        return true;
    }
};

// Bricks by handle.

struct ApplyBrickVel : BrickFunction<ApplyBrickVel, 3> {
    static constexpr const char* kName = "ApplyBrickVel";
    static void Apply(ScriptArgs& a, CBrick& b, CVariable&)
    {
        AddVelocity(b, a.Float(1), a.Float(2));
    }
};

struct GetBrickVel : BrickFunction<GetBrickVel, 1> {
    static constexpr const char* kName = "GetBrickVel";
    static void NotFound(CVariable& r) { ResultPair(r, 0.0, 0.0); }
    static void Apply(ScriptArgs&, CBrick& b, CVariable& r)
    {
        ResultPair(r, Polygon(b).velocity.x, Polygon(b).velocity.y);
    }
};

struct SetBrickVel : BrickFunction<SetBrickVel, 3> {
    static constexpr const char* kName = "SetBrickVel";
    static void Apply(ScriptArgs& a, CBrick& b, CVariable&)
    {
        SetVelocity(b, a.Float(1), a.Float(2));
    }
};

struct GetBrickPos : BrickFunction<GetBrickPos, 1> {
    static constexpr const char* kName = "GetBrickPos";
    static void NotFound(CVariable& r) { ResultPair(r, 0.0, 0.0); }
    static void Apply(ScriptArgs&, CBrick& b, CVariable& r)
    {
        ResultPair(r, Polygon(b).position.x, Polygon(b).position.y);
    }
};

struct SetBrickPos : BrickFunction<SetBrickPos, 3> {
    static constexpr const char* kName = "SetBrickPos";
    static void Apply(ScriptArgs& a, CBrick& b, CVariable&)
    {
        Polygon(b).position = CVector2(a.Float(1), a.Float(2));
    }
};

struct GetBrickMass : BrickFunction<GetBrickMass, 1> {
    static constexpr const char* kName = "GetBrickMass";
    static void NotFound(CVariable& r) { ResultFloat(r, 0.0); }
    static void Apply(ScriptArgs&, CBrick& b, CVariable& r) { ResultFloat(r, Polygon(b).mass); }
};

// The polygon's SetMass gives 0 for a mass that is not above 0.
struct SetBrickMass : BrickFunction<SetBrickMass, 2> {
    static constexpr const char* kName = "SetBrickMass";
    static void Apply(ScriptArgs& a, CBrick& b, CVariable&) { Polygon(b).SetMass(a.Float(1)); }
};

struct GetBrickPhi : BrickFunction<GetBrickPhi, 1> {
    static constexpr const char* kName = "GetBrickPhi";
    static void NotFound(CVariable& r) { ResultFloat(r, 0.0); }
    static void Apply(ScriptArgs&, CBrick& b, CVariable& r) { ResultFloat(r, Polygon(b).angle); }
};

// Radians, as stored (the group form takes degrees).
struct SetBrickPhi : BrickFunction<SetBrickPhi, 2> {
    static constexpr const char* kName = "SetBrickPhi";
    static void Apply(ScriptArgs& a, CBrick& b, CVariable&) { b.GetBody()->SetAngle(a.Float(1)); }
};

struct ApplyBrickOmega : BrickFunction<ApplyBrickOmega, 2> {
    static constexpr const char* kName = "ApplyBrickOmega";
    static void Apply(ScriptArgs& a, CBrick& b, CVariable&)
    {
        Polygon(b).angularVelocity += a.Float(1);
    }
};

struct GetBrickOmega : BrickFunction<GetBrickOmega, 1> {
    static constexpr const char* kName = "GetBrickOmega";
    static void NotFound(CVariable& r) { ResultFloat(r, 0.0); }
    static void Apply(ScriptArgs&, CBrick& b, CVariable& r)
    {
        ResultFloat(r, Polygon(b).angularVelocity);
    }
};

struct SetBrickOmega : BrickFunction<SetBrickOmega, 2> {
    static constexpr const char* kName = "SetBrickOmega";
    static void Apply(ScriptArgs& a, CBrick& b, CVariable&)
    {
        Polygon(b).angularVelocity = a.Float(1);
    }
};

struct SetBrickFlags : BrickFunction<SetBrickFlags, 2> {
    static constexpr const char* kName = "SetBrickFlags";
    static void Apply(ScriptArgs& a, CBrick& b, CVariable&)
    {
        b.SetFlags(static_cast<std::uint32_t>(a.Int(1)));
    }
};

struct GetBrickFlags : BrickFunction<GetBrickFlags, 1> {
    static constexpr const char* kName = "GetBrickFlags";
    static void Preset(CVariable& r) { ResultInt(r, 0); }
    static void Apply(ScriptArgs&, CBrick& b, CVariable& r)
    {
        ResultInt(r, static_cast<int32_t>(b.flags));
    }
};

// A known name gives the brick that bonus; any other name takes its bonus
// away.
struct SetBrickBonus : BrickFunction<SetBrickBonus, 2> {
    static constexpr const char* kName = "SetBrickBonus";
    static void Apply(ScriptArgs& a, CBrick& b, CVariable&)
    {
        b.SetBonusEffect(BonusKindFromName(a.String(1)));
    }
};

struct GetBrickBonus : BrickFunction<GetBrickBonus, 1> {
    static constexpr const char* kName = "GetBrickBonus";
    static void Preset(CVariable& r) { ResultString(r, std::string()); }
    static void Apply(ScriptArgs&, CBrick& b, CVariable& r)
    {
        ResultString(r, BonusNameFromKind(b.bonusKind));
    }
};

// Centre and speed in degrees per second; -1000 keeps a value.
struct RotateBrickNearPoint : BrickFunction<RotateBrickNearPoint, 4> {
    static constexpr const char* kName = "RotateBrickNearPoint";
    static void Apply(ScriptArgs& a, CBrick& b, CVariable&)
    {
        b.RotateNearPoint(a.Float(1), a.Float(2), a.Float(3));
    }
};

// Points that are not an array change nothing.
struct SetBrickPath : BrickFunction<SetBrickPath, 3> {
    static constexpr const char* kName = "SetBrickPath";
    static void Apply(ScriptArgs& a, CBrick& b, CVariable&)
    {
        std::vector<PathPoint> points;
        if (ReadPathPoints(a.Value(1), points))
            b.SetPath(points, a.Flag(2));
    }
};

struct SetBrickRelPath : BrickFunction<SetBrickRelPath, 3> {
    static constexpr const char* kName = "SetBrickRelPath";
    static void Apply(ScriptArgs& a, CBrick& b, CVariable&)
    {
        std::vector<PathPoint> points;
        if (ReadPathPoints(a.Value(1), points))
            b.SetRelPath(points, a.Flag(2));
    }
};

struct SetBrickPathFromFile : BrickFunction<SetBrickPathFromFile, 3> {
    static constexpr const char* kName = "SetBrickPathFromFile";
    static void Apply(ScriptArgs& a, CBrick& b, CVariable&)
    {
        const std::string file = a.String(1);
        if (file.empty() || !IsDataFileName(file))
            return;
        b.SetPathFromFile(file, a.Flag(2));
    }
};

struct ShowBrick : BrickFunction<ShowBrick, 1> {
    static constexpr const char* kName = "ShowBrick";
    static void Apply(ScriptArgs&, CBrick& b, CVariable&) { ShowOne(b); }
};

struct HideBrick : BrickFunction<HideBrick, 1> {
    static constexpr const char* kName = "HideBrick";
    static void Apply(ScriptArgs&, CBrick& b, CVariable&) { HideOne(b); }
};

// An indestructible brick refuses it; the brick breaks at its next update.
struct DestroyBrick : BrickFunction<DestroyBrick, 1> {
    static constexpr const char* kName = "DestroyBrick";
    static void Apply(ScriptArgs&, CBrick& b, CVariable&) { b.Destroy(CBrick::kAtOnce); }
};

// Groups.

struct MoveGroup : GroupFunction<MoveGroup, 3> {
    static constexpr const char* kName = "MoveGroup";
    static void Apply(ScriptArgs& a, CBrick& b)
    {
        Polygon(b).position.x += a.Float(1);
        Polygon(b).position.y += a.Float(2);
    }
};

struct ShowGroup : GroupFunction<ShowGroup, 1> {
    static constexpr const char* kName = "ShowGroup";
    static void Apply(ScriptArgs&, CBrick& b) { ShowOne(b); }
};

struct HideGroup : GroupFunction<HideGroup, 1> {
    static constexpr const char* kName = "HideGroup";
    static void Apply(ScriptArgs&, CBrick& b) { HideOne(b); }
};

// Degrees (the brick form takes radians).
struct SetGroupPhi : GroupFunction<SetGroupPhi, 2> {
    static constexpr const char* kName = "SetGroupPhi";
    static void Apply(ScriptArgs& a, CBrick& b)
    {
        b.GetBody()->SetAngle(a.Float(1) * kPathDegreesToRadians);
    }
};

struct SetGroupFlags : GroupFunction<SetGroupFlags, 2> {
    static constexpr const char* kName = "SetGroupFlags";
    static void Apply(ScriptArgs& a, CBrick& b)
    {
        b.SetFlags(static_cast<std::uint32_t>(a.Int(1)));
    }
};

// The points are read once and each brick takes them relative to its own
// pose.
struct SetGroupRelPath : GameFunction<3> {
    static constexpr const char* kName = "SetGroupRelPath";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        CScopedLock scene(SceneLock());
        const int group = a.Int(0);
        std::vector<PathPoint> points;
        if (!ReadPathPoints(a.Value(1), points))
            return true;
        const bool loop = a.Flag(2);
        for (CBrick* b : World().Bricks()) {
            if (b->group == group && b->GetBody())
                b->SetRelPath(points, loop);
        }
        return true;
    }
};

struct ApplyGroupVel : GroupFunction<ApplyGroupVel, 3> {
    static constexpr const char* kName = "ApplyGroupVel";
    static void Apply(ScriptArgs& a, CBrick& b) { AddVelocity(b, a.Float(1), a.Float(2)); }
};

struct SetGroupVel : GroupFunction<SetGroupVel, 3> {
    static constexpr const char* kName = "SetGroupVel";
    static void Apply(ScriptArgs& a, CBrick& b) { SetVelocity(b, a.Float(1), a.Float(2)); }
};

struct ApplyGroupOmega : GroupFunction<ApplyGroupOmega, 2> {
    static constexpr const char* kName = "ApplyGroupOmega";
    static void Apply(ScriptArgs& a, CBrick& b) { Polygon(b).angularVelocity += a.Float(1); }
};

struct SetGroupOmega : GroupFunction<SetGroupOmega, 2> {
    static constexpr const char* kName = "SetGroupOmega";
    static void Apply(ScriptArgs& a, CBrick& b) { Polygon(b).angularVelocity = a.Float(1); }
};

struct DestroyGroup : GroupFunction<DestroyGroup, 1> {
    static constexpr const char* kName = "DestroyGroup";
    static void Apply(ScriptArgs&, CBrick& b) { b.Destroy(CBrick::kAtOnce); }
};

// A path file into the script's array: one array of the nine stored values
// (angles in degrees, as in the file) per point, appended to what the array
// holds. It touches no world object and takes no lock. A file that cannot
// be read, or holds fewer points than it counts, appends nothing.
struct LoadBrickPathFromFileFunction : GameFunction<2> {
    static constexpr const char* kName = "LoadBrickPathFromFileFunction";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        const std::string file = a.String(1);
        if (file.empty() || !a.IsArray(0) || !IsDataFileName(file))
            return true;
        std::unique_ptr<CMemoryFile> data = g_fileSystem.Open(file, -1);
        if (!data || data->Size() <= 0)
            return true;
        std::vector<PathPoint> points;
        if (!ParseBrickPath(data->Data(), static_cast<size_t>(data->Size()), false, points)) {
            LogPrintf("- Path file \"%s\" holds fewer points than it counts", file.c_str());
            return true;
        }
        CValue& target = a.Value(0);
        for (const PathPoint& p : points) {
            const float values[9] = {p.x,     p.y,     p.angle,        p.moveTime, p.holdTime,
                                     p.side1, p.side2, p.triangleSize, p.radius};
            CVariable point;
            point.SetArray();
            for (float v : values) {
                CVariable element;
                element.SetFloat(v);
                CVariable discard;
                point.BinaryOp(kOpAddAssign, element, discard);
            }
            CVariable discard;
            target.BinaryOp(kOpAddAssign, point, discard);
        }
        return true;
    }
};

} // namespace fn

GameFunctionFamily BrickFunctions()
{
    using namespace fn;
    static constexpr GameFunctionDef kDefs[] = {
        Def<EnumBalls>(),
        Def<GetBallPos>(),
        Def<EnumAllBricks>(),
        Def<EnumNeedToWinBricks>(),
        Def<CreateBrick>(),
        Def<CreateBonus>(),
        Def<SetBrickPathFromFile>(),
        Def<LoadBrickPathFromFileFunction>(),
        Def<SetBrickBonus>(),
        Def<GetBrickBonus>(),
        Def<GetBrickHandleByPos>(),
        Def<ApplyBrickVel>(),
        Def<GetBrickVel>(),
        Def<SetBrickVel>(),
        Def<GetBrickPos>(),
        Def<SetBrickPos>(),
        Def<GetBrickMass>(),
        Def<SetBrickMass>(),
        Def<GetBrickPhi>(),
        Def<SetBrickPhi>(),
        Def<ApplyBrickOmega>(),
        Def<GetBrickOmega>(),
        Def<SetBrickOmega>(),
        Def<SetBrickFlags>(),
        Def<GetBrickFlags>(),
        Def<SetBrickPath>(),
        Def<SetBrickRelPath>(),
        Def<RotateBrickNearPoint>(),
        Def<IsBrickExist>(),
        Def<ShowBrick>(),
        Def<HideBrick>(),
        Def<DestroyBrick>(),
        Def<MoveGroup>(),
        Def<ShowGroup>(),
        Def<HideGroup>(),
        Def<SetGroupPhi>(),
        Def<SetGroupFlags>(),
        Def<SetGroupRelPath>(),
        Def<ApplyGroupVel>(),
        Def<SetGroupVel>(),
        Def<ApplyGroupOmega>(),
        Def<SetGroupOmega>(),
        Def<DestroyGroup>(),
    };
    return kDefs;
}
