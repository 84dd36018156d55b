/*
 * Turns a script array into a brick, then moves, colours, damages and finally breaks it. The array
 * constructor checks the element types first, then builds the body, textures, hit points, bonus
 * and path in an order the later steps rely on. Update does the work of a step: it looks for
 * reasons to break, then runs blink, path, turning and free motion, and ends with the colour and
 * the effects. Draw uses the position, scale and colour left behind by these. Destroy only sets a
 * deadline in destructionTime; Update calls Break once the clock has reached it. The path state is
 * changed under m_pathLock by the path setters and by PathStep.
 */
#include "world/brick.h"

#include "engine/declarations.h"
#include "engine/engine.h"
#include "engine/file_system.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "engine/timer.h"
#include "world/body.h"
#include "world/bonus.h"
#include "world/effect_links.h"
#include "world/light.h"
#include "world/shadow_effect.h"
#include "world/world.h"
#include "zrt/array_value.h"
#include "zrt/crt.h"
#include "zrt/engine.h"
#include "zrt/variable.h"

#include <algorithm>
#include <cmath>

namespace
{

const CCommand s_defBrick(CBrick::OnDefBrick, "def_brick", "end_brick");
const CCommand s_addBrick(CBrick::OnDefBrick, "add_brick", "endline");

constexpr float kPi = 3.14159265358979f; // the float of 4 atan 1
constexpr double kAppearTime = 250.0;
// The flags that let the body's own velocity move or turn the brick. They are taken away when a
// path or a turning centre drives it, so that two sources do not both change the pose.
constexpr std::uint32_t kMotionFlags = CBrick::kMoves | CBrick::kRotates;

double Now()
{
    return ObjectGameTime();
}

// What each of the 29 elements must hold: a number (int or float, both
// read either way), a string, or an array.
enum ElementKind { kNumber, kText, kList };
// The order is that of the constructor's reads: 0 is the name, 1 the texture names, 8 the bonus
// name, 19 the path points and 24 to 28 the handlers. The table and the constructor's indexes must
// be changed together.
constexpr ElementKind kElementKinds[CBrick::kArrayLength] = {
    kText,   kList,   kNumber, kNumber, kNumber, kNumber, kNumber, kNumber, kText,   kNumber,
    kNumber, kNumber, kNumber, kNumber, kNumber, kNumber, kNumber, kNumber, kNumber, kList,
    kNumber, kNumber, kNumber, kNumber, kText,   kText,   kText,   kText,   kText};

bool HasKind(CValue& value, ElementKind kind)
{
    switch (kind) {
    case kNumber:
        return value.Code() == kTypeInt || value.Code() == kTypeFloat;
    case kText:
        return value.Code() == kTypeString;
    case kList:
        return value.Code() == kTypeArray;
    }
    // Reached only for a kind outside the enum, since each case above returns.
    return false;
}

const char* KindName(ElementKind kind)
{
    return kind == kNumber ? "a number" : kind == kText ? "a string" : "an array";
}

} // namespace

CBrick::CBrick()
{
    Reset();
}

// m_valid becomes true only on the last line here, so every early return leaves a brick that was
// not declared valid. What had been read up to then stays in the members.
CBrick::CBrick(std::span<const std::unique_ptr<CVariable>> elements)
{
    Reset();
    // This must come before the first read, because the elements are indexed up to 28 without a
    // further check. Surplus elements are accepted and ignored.
    if (elements.size() < kArrayLength) {
        LogPrintf("Brick: Wrong arguments number %i", static_cast<int>(elements.size()));
        return;
    }
    auto value = [&](int i) -> CValue& {
        return elements[static_cast<std::size_t>(i)]->GetValue();
    };
    auto number = [&](int i) { return static_cast<float>(value(i).AsFloat()); };
    // An int is taken as it is; a float is cut towards zero, so 2.9 gives 2.
    auto integer = [&](int i) {
        CValue& v = value(i);
        return v.Code() == kTypeInt ? v.AsInt() : static_cast<int>(v.AsFloat());
    };

    // Content with a value of the wrong type is refused whole.
    const std::string arrayName = value(0).Code() == kTypeString ? value(0).AsString() : "";
    for (int i = 0; i < kArrayLength; ++i) {
        if (!HasKind(value(i), kElementKinds[i])) {
            LogPrintf("- CBrick \"%s\" declaration error: element %i is %s, not %s",
                      arrayName.c_str(), i, value(i).TypeName(), KindName(kElementKinds[i]));
            return;
        }
    }

    name = value(0).AsString();
    if (CArrayValue* list = elements[1]->GetArray()) {
        for (auto& entry : list->GetElements()) {
            CValue& v = entry->GetValue();
            const std::string textureName = v.Code() == kTypeString ? v.AsString() : "";
            CTexture* texture = Engine().FindTexture(textureName);
            if (!texture)
                LogPrintf("- CBrick \"%s\": wrong texture name \"%s\"", name.c_str(),
                          textureName.c_str());
            // A texture that was not found keeps its place as null, so that the ones after it
            // still stand at the index worked out from the hit points. Each brick draws with its
            // own clone.
            m_textures.push_back(texture ? texture->Clone() : nullptr);
        }
    }

    const int newShape = integer(2);
    const float size1 = number(9);
    const float size2 = number(10);
    if (newShape < kCircle || newShape > kTriangle) {
        LogPrintf("- CBrick \"%s\" declaration error: wrong shape type", name.c_str());
        return;
    }
    // A body of no size would collide as a point; such content is refused.
    if (!(size1 > 0.0f) || (newShape == kRectangle && !(size2 > 0.0f))) {
        // The test is written as "not greater than zero" so that a NaN size ends here too. The
        // second size counts for a rectangle only.
        LogPrintf("- CBrick \"%s\" declaration error: wrong size", name.c_str());
        return;
    }
    // From here on the shape and the class of m_body must agree: the other methods static_cast the
    // body by the shape alone.
    shape = newShape;
    if (shape == kCircle) {
        auto body = std::make_unique<CCircleBody>();
        body->SetRadius(size1);
        fullSize1 = size1;
        m_body = std::move(body);
    } else if (shape == kRectangle) {
        auto body = std::make_unique<CRectBody>();
        body->SetSize(size1, size2);
        // The larger side always goes first, whatever order the content gave: 20 by 60 is kept as
        // 60 and 20. The shrinking in OnDamage and the path sides use the same order.
        fullSize1 = std::max(size1, size2);
        fullSize2 = std::min(size1, size2);
        m_body = std::move(body);
    } else {
        auto body = std::make_unique<CTriangleBody>();
        body->SetRadius(size1);
        fullSize1 = size1;
        m_body = std::move(body);
    }
    // Half the sum of a rectangle's sides is never less than half its diagonal, so the circle
    // encloses it at any angle. A 60 by 20 brick gets 42.5, where its corners are about 31.6 from
    // the centre.
    m_body->boundRadius =
        shape == kRectangle ? (fullSize1 + fullSize2) / 2.0f + 2.5f : fullSize1 + 2.5f;

    // Needs the body, because SetFlags passes the motion limits on to the polygon. rotationSpeed
    // is still 0 here, so the motion flags survive until the check near the end.
    SetFlags(static_cast<std::uint32_t>(integer(7)));
    m_body->polygon.SetMass(number(14));
    blinkPeriod = integer(6);

    // A maximum of 0 refuses the brick, a negative one means "the same as hp", and an hp outside 1
    // to the maximum becomes the maximum. Both are stored doubled: hp 5 with maximum -1 gives 10
    // of 10, hp 0 with maximum 3 gives 6 of 6.
    int hp = integer(3);
    int maxHp = integer(4);
    if (maxHp == 0) {
        LogPrintf("- CBrick \"%s\": wrong max hp number", name.c_str());
        return;
    }
    if (maxHp < 0)
        maxHp = hp;
    if (hp > maxHp || hp <= 0)
        hp = maxHp;
    hitPoints = hp * 2;
    maxHitPoints = maxHp * 2;

    points = integer(5);
    const int kind = BonusKindFromName(value(8).AsString());
    if (kind != 0)
        SetBonusEffect(kind);

    // The pose has to be in place before the path is set, as BeginPath starts from it and adds it
    // to a relative first point.
    m_body->polygon.position = {number(11), number(12)};
    m_body->SetAngle(number(13) * kPathDegreesToRadians);

    rotationSpeed = number(15) * kPathDegreesToRadians;
    rotationCentreX = number(16);
    rotationCentreY = number(17);
    group = integer(18);

    std::vector<PathPoint> points19;
    if (CArrayValue* list = elements[19]->GetArray()) {
        int index = 0;
        for (auto& entry : list->GetElements()) {
            CArrayValue* pointArray = entry->GetArray();
            if (!pointArray || pointArray->GetElements().size() < 9) {
                // A short point would be read past its end: it is left out.
                LogPrintf("- CBrick \"%s\": path point %i needs nine values", name.c_str(), index);
                // Refused points are counted too, so the log names the place in the content's own
                // list.
                ++index;
                continue;
            }
            float v[9];
            for (int i = 0; i < 9; ++i)
                v[i] = static_cast<float>(pointArray->GetElements()[i]->GetValue().AsFloat());
            // Only the third value is an angle and is turned from degrees into radians; the others
            // go in unchanged.
            PathPoint p{v[0], v[1], v[2] * kPathDegreesToRadians, v[3], v[4], v[5], v[6],
                        v[7], v[8]};
            points19.push_back(p);
            ++index;
        }
    }
    // Element 21 chooses a path relative to the brick's pose, element 20 a looping one. An empty
    // list also passes through here and clears kHasPath.
    if (integer(21) != 0)
        SetRelPath(points19, integer(20) != 0);
    else
        SetPath(points19, integer(20) != 0);

    minSize1 = static_cast<float>(integer(22));
    minSize2 = static_cast<float>(integer(23));
    hitHandler = value(24).AsString();
    collisionHandler = value(25).AsString();
    fixedCollisionHandler = value(26).AsString();
    cannonHitHandler = value(27).AsString();
    destructionHandler = value(28).AsString();

    // Fits the picture to the body just built; without this the scale would stay at the 1 by 1 of
    // Reset.
    UpdateTextureFrame();
    // A brick turned about a centre or led by a path gives up its free motion. Otherwise Update
    // would add the body's velocity to a position that is already set.
    if (rotationSpeed != 0.0f || !m_path.empty())
        SetFlags(flags & ~kMotionFlags);
    // Only a brick made while the level runs fades in. With the level not yet running appearTime
    // stays 0 and the brick shows in full from the start.
    if (World().IsLevelRunning())
        appearTime = static_cast<float>(Now() + kAppearTime);
    // Run once here so that a Draw before the first Update finds a position and a colour. It comes
    // after appearTime is set, or the first picture would skip the fade.
    UpdateColor();
    m_valid = true;
}

CBrick::~CBrick()
{
    // Break already does this for a broken brick; here it covers one deleted while still in the
    // draw list, which would leave a dangling pointer there.
    Engine().RemoveDrawable(this);
}

void CBrick::Reset()
{
    layer = kLayer;
    hitCounter = 20;
    appearTime = 0.0f;
    m_textureScale = {1.0f, 1.0f};
    hidden = false;
    hitHandler.clear();
    collisionHandler.clear();
    fixedCollisionHandler.clear();
    cannonHitHandler.clear();
    destructionHandler.clear();
    name.clear();
    m_relative = false;
    m_loop = false;
    // -1 means that no path is running; Update then skips PathStep.
    m_pathIndex = -1;
    m_segmentTimeLeft = 0.0f;
    hitPoints = maxHitPoints = 1;
    shape = kNoShape;
    blinkPeriod = 0;
    blinkCountdown = 0;
    solid = true;
    bonusKind = 0;
    points = 3;
    flags = 0;
    rotationSpeed = 0.0f;
    destructionTime = 0.0f;
    m_body.reset();
    group = 0;

    // The colour pulse: one random channel (or each of the three) gets a
    // random depth, with a random period and phase.
    const CBrickSettings& s = Engine().bricks;
    // The draw lies in 0 to 0.999, so the maximum itself is not reached. With a range of 40 to 100
    // a draw of 500 gives 40 + 30 = 70. The result goes into eight bits, so the settings must stay
    // within 0 to 255.
    auto depth = [&s] {
        const float u = static_cast<float>(crt::Rand() % 1000) / 1000.0f;
        return static_cast<std::uint8_t>(
            s.minRange + static_cast<int>(u * static_cast<float>(s.maxRange - s.minRange)));
    };
    pulseDepth[0] = pulseDepth[1] = pulseDepth[2] = 0;
    if (s.components) {
        const int channel = crt::Rand() % 3;
        pulseDepth[channel] = depth();
    } else {
        for (std::uint8_t& d : pulseDepth)
            d = depth();
    }
    const float u = static_cast<float>(crt::Rand() % 1000) / 1000.0f;
    pulsePeriod = static_cast<int>(s.periodMin + u * (s.periodMax - s.periodMin));
    // The phase lies in 1 to 3000 and shifts the pulse in time, so that bricks with the same
    // period need not throb together.
    pulsePhase = crt::Rand() % 3000 + 1;
}

// The copy starts from Reset, so it has its own random pulse and no pending destruction or
// appearance fade. Effects are not copied, as they are given addresses inside their own brick. The
// caller gets a bare pointer and has to take ownership.
CBrick* CBrick::Clone() const
{
    auto* brick = new CBrick();
    for (const auto& texture : m_textures)
        if (texture)
            brick->m_textures.push_back(texture->Clone());
    brick->hitPoints = hitPoints;
    brick->maxHitPoints = maxHitPoints;
    brick->name = name;
    brick->shape = shape;
    brick->solid = solid.load();
    brick->blinkPeriod = blinkPeriod;
    brick->blinkCountdown = blinkCountdown;
    brick->points = points;
    brick->bonusKind = bonusKind;
    brick->flags = flags;
    brick->rotationSpeed = rotationSpeed;
    brick->rotationCentreX = rotationCentreX;
    brick->rotationCentreY = rotationCentreY;
    brick->m_textureScale = m_textureScale;
    brick->m_relative = m_relative;
    brick->m_loop = m_loop;
    brick->m_segmentTimeLeft = m_segmentTimeLeft;
    brick->m_pathIndex = m_pathIndex;
    brick->m_previous = m_previous;
    brick->m_target = m_target;
    brick->m_path = m_path;
    brick->minSize1 = minSize1;
    brick->minSize2 = minSize2;
    brick->fullSize1 = fullSize1;
    brick->fullSize2 = fullSize2;
    brick->colour = colour;
    brick->m_drawPosition = m_drawPosition;
    // The body is copied through its concrete class, since a copy through the base would lose the
    // sizes. Both bricks then have a body of their own.
    if (m_body) {
        if (shape == kCircle) {
            auto body = std::make_unique<CCircleBody>();
            body->CopyFrom(static_cast<const CCircleBody&>(*m_body));
            brick->m_body = std::move(body);
        } else if (shape == kRectangle) {
            auto body = std::make_unique<CRectBody>();
            body->CopyFrom(static_cast<const CRectBody&>(*m_body));
            brick->m_body = std::move(body);
        } else if (shape == kTriangle) {
            auto body = std::make_unique<CTriangleBody>();
            body->CopyFrom(static_cast<const CTriangleBody&>(*m_body));
            brick->m_body = std::move(body);
        }
    }
    brick->m_valid = m_valid && brick->m_body != nullptr;
    return brick;
}

// Strips the motion flags while the brick turns about a centre, then carries the limits over to
// the polygon. kFixed outweighs kMoves and kRotates. Without a body only the flag word is stored,
// so the constructor calls this after making one.
void CBrick::SetFlags(std::uint32_t value)
{
    if (rotationSpeed != 0.0f)
        value &= ~kMotionFlags;
    flags = value;
    if (!m_body)
        return;
    if (!(value & kMoves) || (value & kFixed))
        m_body->polygon.flags |= kMotionNoLinear;
    if (!(value & kRotates) || (value & kFixed))
        m_body->polygon.flags |= kMotionNoAngular;
}

// Asks for destruction and leaves the breaking to Update. A brick that is dead or already has a
// deadline ignores the call, so a second hit cannot move the time. An indestructible brick gives
// way to kByDamage only.
void CBrick::Destroy(int type)
{
    if (dead || destructionTime != 0.0f || ((flags & kIndestructible) && type != kByDamage))
        return;
    destructionTime = static_cast<float>(Now());
    // kExplodes makes Break set off an explosion instead of pieces, and kFireKilled keeps
    // UpdateColor from giving the brick the bomb look in the meantime.
    if (type == kByFire)
        SetFlags(flags | kExplodes | kFireKilled);
    // A brick that can move stays on the field 100 ms longer, unless it is to go at once.
    if (type != kAtOnce && (flags & kMotionFlags))
        destructionTime += 100.0f;
    if (hitPoints < 0)
        hitPoints = 0;
}

// The value -1000 means "keep what is set" for each argument: (-1000, 200, 90) leaves the centre's
// x, sets its y to 200 and the speed to about 1.57 radians per second. A speed of 0 ends the
// turning but does not bring the motion flags back.
void CBrick::RotateNearPoint(float x, float y, float degreesPerSecond)
{
    if (x != -1000.0f)
        rotationCentreX = x;
    if (y != -1000.0f)
        rotationCentreY = y;
    if (degreesPerSecond != -1000.0f)
        rotationSpeed = degreesPerSecond * kPathDegreesToRadians;
    // Passing the same flags again looks idle, but SetFlags now sees a speed and strips the motion
    // flags.
    if (rotationSpeed != 0.0f)
        SetFlags(flags);
}

// Keeps at most one star: if there is one already, only the kind changes. The kind is stored even
// without a body, when no star can be made.
void CBrick::SetBonusEffect(int kind)
{
    if (kind == 0) {
        RemoveEffect("Bonus Effect");
    } else if (!HasEffect("Bonus Effect") && m_body) {
        float radius = 0.0f;
        if (shape == kCircle)
            radius = static_cast<const CCircleBody&>(*m_body).GetRadius() / 2.0f;
        else if (shape == kRectangle)
            radius = static_cast<const CRectBody&>(*m_body).GetSmallerSize() / 2.0f;
        else if (shape == kTriangle)
            radius = static_cast<const CTriangleBody&>(*m_body).GetRadius() / 3.0f;
        // The star is given the addresses of the draw position and the body's angle, not their
        // values, so m_body must not be replaced while the effect exists.
        AddEffect(EffectLinks().createBonusEffect(&m_drawPosition, &m_body->polygon.angle, radius));
    }
    bonusKind = kind;
}

CVector2 CBrick::GetPosition() const
{
    return m_body ? m_body->polygon.position : CVector2{};
}

float CBrick::BodyAngle() const
{
    return m_body ? m_body->polygon.angle : 0.0f;
}

void CBrick::GetExtents(int& width, int& height) const
{
    width = height = 0;
    if (!m_body)
        return;
    if (shape == kCircle) {
        const float r = static_cast<const CCircleBody&>(*m_body).GetRadius();
        width = height = static_cast<int>(2.0f * r);
    } else if (shape == kRectangle) {
        const auto& body = static_cast<const CRectBody&>(*m_body);
        width = static_cast<int>(body.GetLargerSize());
        height = static_cast<int>(body.GetSmallerSize());
    } else if (shape == kTriangle) {
        // The measures of an equilateral triangle with r from centre to corner: the side is the
        // root of 3 times r, the height 1.5 r. For r = 20 that is 34 by 30 after the cut to whole
        // numbers.
        const float r = static_cast<const CTriangleBody&>(*m_body).GetRadius();
        width = static_cast<int>(std::sqrt(3.0f) * r);
        height = static_cast<int>(1.5f * r);
    }
}

// Script handlers receive these by position, so the order is fixed: handle, x, y, angle, both
// velocities, angular velocity, hit points. The hit points are the doubled ones. Without a body
// the pose and the velocities go out as 0.
void CBrick::AppendScriptArgs(std::vector<CVariable>& args) const
{
    const CRigidPolygon* p = m_body ? &m_body->polygon : nullptr;
    args.emplace_back().SetInt(handle);
    args.emplace_back().SetFloat(p ? p->position.x : 0.0f);
    args.emplace_back().SetFloat(p ? p->position.y : 0.0f);
    args.emplace_back().SetFloat(p ? p->angle : 0.0f);
    args.emplace_back().SetFloat(p ? p->velocity.x : 0.0f);
    args.emplace_back().SetFloat(p ? p->velocity.y : 0.0f);
    args.emplace_back().SetFloat(p ? p->angularVelocity : 0.0f);
    args.emplace_back().SetInt(hitPoints);
}

int CBrick::CurrentTextureIndex() const
{
    const int n = static_cast<int>(m_textures.size());
    if (n == 0)
        return -1;
    // Two stored hit points share one picture: 6 and 5 give index 2, 4 and 3 give 1, 2 and 1 give
    // 0. With more hit points than pictures the last one is shown, and negative results end at 0.
    int i = (flags & kTextureFollowsHp) ? (hitPoints - 1) / 2 : 0;
    if (i >= n)
        i = n - 1;
    if (i < 0)
        i = 0;
    return i;
}

CTexture* CBrick::CurrentTexture() const
{
    const int i = CurrentTextureIndex();
    // Null has two causes: the brick has no textures, or the one at this index was not found.
    return i < 0 ? nullptr : m_textures[static_cast<std::size_t>(i)].get();
}

// Must follow every change of the body's size, or the picture keeps its old scale. A 60 wide brick
// with a 30 wide frame gets a factor of 2. Without a usable picture the scale stays as it was.
void CBrick::UpdateTextureFrame()
{
    CTexture* texture = CurrentTexture();
    if (!texture || texture->FrameWidth() <= 0 || texture->Height() <= 0)
        return;
    int width = 0;
    int height = 0;
    GetExtents(width, height);
    m_textureScale = {static_cast<float>(width) / texture->FrameWidth(),
                      static_cast<float>(height) / texture->Height()};
}

// Brings size, shadow and picture scale into line with hitPoints as they stand; it does not lower
// them itself. At 0 it does nothing, as such a brick is on its way out.
void CBrick::OnDamage()
{
    if (hitPoints <= 0 || !m_body)
        return;
    if (flags & kShrinks) {
        // The size runs in a straight line from minimum to full. With a full size of 40, a minimum
        // of 20 and 3 of 6 hit points left, e is 0.5 and the new size 30.
        const float e = static_cast<float>(hitPoints) / static_cast<float>(maxHitPoints);
        const float s1 = minSize1 + (fullSize1 - minSize1) * e;
        const float s2 = minSize2 + (fullSize2 - minSize2) * e;
        ResizeBody(s1, s2);
        UpdateTextureFrame();
    }
    // The new hit points may have chosen another picture, so the shadow takes over that one's
    // outline.
    if (auto* shadow = dynamic_cast<CShadowEffect*>(FindEffect("Shadow Effect"))) {
        if (CTexture* texture = CurrentTexture())
            shadow->UseSilhouette(texture->Entry(), static_cast<int>(texture->CentreX()),
                                  static_cast<int>(texture->CentreY()));
    }
    // An indestructible brick that is not fixed still wears out: hitCounter starts at 20, so the
    // twentieth call sets the deadline. This is done here directly because Destroy turns most
    // types away for such a brick.
    if ((flags & kIndestructible) && !(flags & kFixed)) {
        if (--hitCounter <= 0 && !dead && destructionTime == 0.0f) {
            destructionTime = static_cast<float>(Now());
            if (flags & kMotionFlags)
                destructionTime += 100.0f;
            if (hitPoints < 0)
                hitPoints = 0;
        }
    }
}

void CBrick::StartFade()
{
    if (hitPoints <= 0 || !(flags & kTextureFollowsHp) || !m_body)
        return;
    // The picture is the one for the hit points at the moment of the call, so it matters whether
    // the caller lowers them before or after. Unlike CurrentTextureIndex, an index beyond the list
    // is not pulled back; there is simply no fade.
    const int i = (hitPoints - 1) / 2;
    if (i < 0 || i >= static_cast<int>(m_textures.size()) ||
        !m_textures[static_cast<std::size_t>(i)])
        return;
    // The old fade goes first, so that quick hits do not pile up several under the one name Draw
    // looks for.
    RemoveEffect("Fade Effect");
    const bool natural = (flags & kFadeNaturalSize) != 0;
    AddEffect(EffectLinks().createFadeEffect(
        m_textures[static_cast<std::size_t>(i)].get(), &m_drawPosition, &m_body->polygon.angle,
        natural ? nullptr : &m_textureScale, colour, !natural));
}

// Builds the alpha first, from solidity, blink and fade-in, and then masks the three colour
// channels into it. The masks can only clear bits, so the alpha survives them and a hidden brick
// stays at 0.
void CBrick::UpdateColor()
{
    const int t = static_cast<int>(Now());
    std::uint32_t c = solid ? 0xFFFFFFFFu : 0x80FFFFFFu;
    if (hidden) {
        c = 0;
    } else {
        // Only the last second before a switch is blended, so that the brick glides into its other
        // state. With 500 ms left a solid brick has alpha 191 on its way down to 128, a passable
        // one 186 on its way up to 250.
        if (blinkPeriod != 0 && blinkCountdown < 1000) {
            const float part = static_cast<float>(blinkCountdown % 1000) / 1000.0f * 127.0f;
            const float alpha = solid ? part + 128.0f : 250.0f - part;
            const auto a = static_cast<std::uint32_t>(std::clamp(static_cast<int>(alpha), 0, 255));
            c = a << 24 | 0x00FFFFFFu;
        }
        // Scales the alpha found so far, so a passable brick fades in to its own half strength.
        // With 125 ms left an alpha of 255 becomes 127.
        if (appearTime > static_cast<float>(t)) {
            const float a = static_cast<float>(c >> 24);
            const float shown = a - a * (appearTime - static_cast<float>(t)) / 250.3f;
            c = static_cast<std::uint32_t>(std::clamp(static_cast<int>(shown), 0, 255)) << 24 |
                0x00FFFFFFu;
        } else if (appearTime != 0.0f) {
            appearTime = 0.0f;
        }
    }
    // Taken afresh from the body each time, so that the wobble below does not add up from step to
    // step.
    m_drawPosition = GetPosition();
    // A period of 0 from the settings would divide by zero in the remainder below.
    const int period = pulsePeriod > 0 ? pulsePeriod : 1;
    const float s = std::sin(static_cast<float>((t + pulsePhase) % period) /
                             static_cast<float>(period) * 6.283f);
    if ((flags & kExplodes) && !(flags & kFireKilled)) {
        // The bomb look: green and blue throb, and the picture wobbles.
        const auto g = static_cast<std::uint32_t>(static_cast<int>(s * 64.0f + 191.0f)) & 0xFFu;
        // Alpha and red stay untouched, while green and blue share g, which runs from 127 to 255.
        c &= 0xFFFF0000u | g << 8 | g;
        // The picture circles the body's position at a distance of 2, once a second. The body
        // itself does not move, so collisions are not affected.
        const float w = static_cast<float>((t + pulsePhase) % 1000) / 1000.0f * 6.283f;
        m_drawPosition.x += 2.0f * std::sin(w);
        m_drawPosition.y += 2.0f * std::cos(w);
    } else {
        std::uint32_t channels[3];
        // Each channel swings below 254 by its pulse depth: a depth of 100 gives 154 to 254, a
        // depth of 0 a steady 254.
        for (int i = 0; i < 3; ++i) {
            const int half = pulseDepth[i] / 2;
            channels[i] =
                static_cast<std::uint32_t>(static_cast<int>(s * half + (254 - half))) & 0xFFu;
        }
        c &= 0xFF000000u | channels[0] << 16 | channels[1] << 8 | channels[2];
    }
    colour = c;
}

void CBrick::Update(double ms)
{
    if (dead || !m_body)
        return;
    const float dt = static_cast<float>(ms / 1000.0);
    CRigidPolygon& body = m_body->polygon;
    // Lifts very light bricks to 0.8; a mass of exactly 0 is left alone.
    if (body.mass != 0.0f && body.mass < 0.8f)
        body.SetMass(0.8f);

    const platform::Rect field = World().GetPlayfieldRect();
    const float x = body.position.x;
    const float y = body.position.y;
    // The lower border counts for every brick, even an indestructible one, and lies 60 above the
    // field's bottom. The other three borders lie 10 outside the field and break only destructible
    // bricks.
    if (y > static_cast<float>(field.bottom) - 60.0f) {
        Break();
        return;
    }
    if (!(flags & kIndestructible) &&
        (y < static_cast<float>(field.top) - 10.0f || x < static_cast<float>(field.left) - 10.0f ||
         x > static_cast<float>(field.right) + 10.0f)) {
        Break();
        return;
    }
    // 0 stands for "no destruction asked for", hence the first test. After Break the step ends,
    // since the brick is dead and out of the draw list.
    if (destructionTime != 0.0f && destructionTime <= Now()) {
        Break();
        return;
    }

    if (blinkPeriod != 0) {
        // The countdown starts at 0, so the first step already switches solid. With a period of 3
        // and a step of 16 ms it goes to -16 and then to 2984; adding instead of setting keeps the
        // overrun from stretching the rhythm.
        blinkCountdown = static_cast<int>(blinkCountdown - ms);
        if (blinkCountdown <= 0) {
            blinkCountdown += blinkPeriod * 1000;
            solid = !solid;
        }
    }

    if (m_pathIndex != -1) {
        // Keeps a setter from exchanging the points while PathStep reads them by index.
        CScopedLock lock(m_pathLock);
        PathStep(ms);
    }

    // A step of no time (the world standing still at a level end) moves
    // nothing about the centre and would divide by it.
    if (rotationSpeed != 0.0f && dt > 0.0f) {
        // At 90 degrees per second and a step of 20 ms a is about 0.0314, so a brick 100 to the
        // right of the centre lands at about (99.95, 3.14) from it.
        const float a = rotationSpeed * dt;
        const float rx = body.position.x - rotationCentreX;
        const float ry = body.position.y - rotationCentreY;
        const float nx = rotationCentreX + rx * std::cos(a) - ry * std::sin(a);
        const float ny = rotationCentreY + rx * std::sin(a) + ry * std::cos(a);
        m_body->SetAngle(body.angle - a);
        // The position is set outright below; the velocity is for what the brick meets. It has to
        // be computed before body.position changes, and SetFlags has stripped kMoves, so the free
        // motion does not apply it again.
        body.velocity = {(nx - body.position.x) / dt / 1.5f, (ny - body.position.y) / dt / 1.5f};
        body.angularVelocity = rotationSpeed / 1.5f;
        body.position = {nx, ny};
    }

    if ((flags & kRotates) && body.angularVelocity != 0.0f) {
        float w = body.angularVelocity;
        m_body->SetAngle(body.angle + w * dt);
        if (w > kPi)
            w = kPi;
        float length = 0.0f;
        if (shape == kCircle)
            length = static_cast<const CCircleBody&>(*m_body).GetRadius();
        else if (shape == kRectangle) {
            const auto& r = static_cast<const CRectBody&>(*m_body);
            length = std::sqrt(r.GetLargerSize() * r.GetLargerSize() +
                               r.GetSmallerSize() * r.GetSmallerSize());
        } else if (shape == kTriangle)
            length = static_cast<const CTriangleBody&>(*m_body).GetRadius();
        if (length > 0.0f) {
            // The friction works against the spin and weakens with size. With a length of 20 and a
            // step of 20 ms it takes 0.08, so a spin of 1 becomes 0.92. A spin smaller than the
            // loss stops instead of reversing.
            const float d = (w < 0.0f ? 40.0f : -40.0f) * dt / (length / 2.0f);
            w = std::fabs(d) > std::fabs(w) ? 0.0f : w + d;
        } else {
            w = 0.0f;
        }
        body.angularVelocity = w;
    }

    if ((flags & kMoves) && (body.velocity.x != 0.0f || body.velocity.y != 0.0f)) {
        body.position += body.velocity * dt;
        const float v =
            std::sqrt(body.velocity.x * body.velocity.x + body.velocity.y * body.velocity.y);
        if (v > 700.0f)
            body.velocity *= 700.0f / v;
        // Friction takes 50 units/s every second from the speed before the
        // clamp, as the game always did.
        const float k = 50.0f * dt;
        // A speed of 1400 at a step of 20 ms is first halved to 700 and then multiplied by
        // 1399/1400. A brick slower than k stops dead, since v - k would turn it round.
        if (v < k)
            body.velocity = {0.0f, 0.0f};
        else
            body.velocity *= (v - k) / v;
    }

    // After all movement, because this copies the body's position into m_drawPosition. The effects
    // come last and so find the new values.
    UpdateColor();
    UpdateEffects(ms);
}

void CBrick::Draw()
{
    CTexture* texture = CurrentTexture();
    if (texture)
        texture->Draw(static_cast<int>(m_drawPosition.x), static_cast<int>(m_drawPosition.y),
                      BodyAngle(), &m_textureScale, colour, nullptr, false);
    // The fade and the star are drawn by their brick, not by the draw list.
    if (auto* fade = dynamic_cast<CDrawable*>(FindEffect("Fade Effect")))
        fade->Draw();
    if (auto* star = dynamic_cast<CDrawable*>(FindEffect("Bonus Effect")))
        star->Draw();
}

// Carries out the destruction, once only: dead guards against a second call. It does not delete
// the brick.
void CBrick::Break()
{
    if (dead)
        return;
    if (!destructionHandler.empty()) {
        std::vector<CVariable> args;
        // The arguments are collected before anything is changed, so the handler gets the pose and
        // hit points the brick had at the end.
        AppendScriptArgs(args);
        CZrtEngine::Instance().PostCall(destructionHandler, nullptr, args);
    }
    solid = false;
    const CVector2 position = GetPosition();
    if (flags & kExplodes) {
        World().AddEffect(EffectLinks().createExplosion(position.x, position.y, 56.5f, true));
    } else {
        // As the current picture, but a brick on its last hit point breaks
        // into pieces of the first one.
        int index = CurrentTextureIndex();
        if (index >= 0 && hitPoints <= 1)
            index = 0;
        CTexture* texture =
            index >= 0 ? m_textures[static_cast<std::size_t>(index)].get() : nullptr;
        if (texture) {
            int width = 0;
            int height = 0;
            GetExtents(width, height);
            EffectLinks().createBrickPieces(position.x, position.y, width, height, texture,
                                            BodyAngle());
            CLightManager& light = CLightManager::Instance();
            auto* shadow = dynamic_cast<CShadowEffect*>(FindEffect("Shadow Effect"));
            if (light.IsOn() && shadow) {
                // A point light enlarges the shadow, so its pieces grow too: a factor of 0.25
                // turns a width of 60 into 75.
                if (light.GetType() == CLightManager::kPoint) {
                    const float f = light.PointFactor() + 1.0f;
                    width = static_cast<int>(static_cast<float>(width) * f);
                    height = static_cast<int>(static_cast<float>(height) * f);
                }
                EffectLinks().createShadowPieces(shadow->Image(), width, height, BodyAngle());
            }
        }
    }
    if (bonusKind != 0) {
        World().AddBonus(new CBonus(bonusKind, position.x, position.y));
        // Cleared so that the bonus is given out only once.
        bonusKind = 0;
    }
    Engine().RemoveDrawable(this);
    destructionTime = 0.0f;
    dead = true;
}

// Replaces a shadow that is already there, so it can be called again. Fixed bricks get none. The
// shadow is given addresses of the brick's position, angle, colour and scale, and so depends on
// the brick and its body staying in place.
void CBrick::AddShadow()
{
    if ((flags & kFixed) || !m_body)
        return;
    RemoveEffect("Shadow Effect");
    auto* shadow = new CShadowEffect(CShadowPoint::Of(m_drawPosition),
                                     CShadowPoint::Of(m_body->polygon.position),
                                     &m_body->polygon.angle, &colour, &m_textureScale, this);
    CLightManager& light = CLightManager::Instance();
    // All pictures are asked for, not just the current one, because OnDamage can switch the shadow
    // to any of them later.
    for (const auto& texture : m_textures)
        if (texture)
            light.GetShadowTexture(texture->Entry());
    if (CTexture* texture = CurrentTexture())
        shadow->UseSilhouette(texture->Entry(), static_cast<int>(texture->CentreX()),
                              static_cast<int>(texture->CentreY()));
    AddEffect(shadow);
}

void CBrick::OnDefBrick(const std::string&) {}

// Paths.

void CBrick::SizeIntoPoint(PathPoint& point) const
{
    if (!m_body)
        return;
    // Only the fields of the brick's own shape are written; the others keep what the caller's
    // point held.
    if (shape == kCircle) {
        point.radius = static_cast<const CCircleBody&>(*m_body).GetRadius();
    } else if (shape == kRectangle) {
        const auto& r = static_cast<const CRectBody&>(*m_body);
        point.side1 = r.GetLargerSize();
        point.side2 = r.GetSmallerSize();
    } else if (shape == kTriangle) {
        point.triangleSize = static_cast<const CTriangleBody&>(*m_body).GetRadius();
    }
}

void CBrick::PoseIntoPoint(PathPoint& point) const
{
    if (!m_body)
        return;
    point.x = m_body->polygon.position.x;
    point.y = m_body->polygon.position.y;
    point.angle = m_body->polygon.angle;
    SizeIntoPoint(point);
}

// The second size matters for a rectangle only. The picture's scale is not touched, so the callers
// follow up with UpdateTextureFrame.
void CBrick::ResizeBody(float size1, float size2)
{
    if (!m_body)
        return;
    if (shape == kCircle)
        static_cast<CCircleBody&>(*m_body).SetRadius(size1);
    else if (shape == kRectangle)
        static_cast<CRectBody&>(*m_body).SetSize(size1, size2);
    else if (shape == kTriangle)
        static_cast<CTriangleBody&>(*m_body).SetRadius(size1);
}

// Target = the first point (relative: offset from the brick's pose and
// size), previous = where the brick stands, the first segment's time.
void CBrick::BeginPath(bool relative)
{
    // The caller must hold m_pathLock and have made sure that m_path is not empty, as front()
    // needs a point.
    m_pathIndex = 0;
    m_relative = relative;
    m_target = m_path.front();
    // With the brick at (100, 50) a first point of (20, 0) becomes a target of (120, 50); angle
    // and sizes are offset likewise.
    if (relative) {
        PathPoint here;
        PoseIntoPoint(here);
        m_target.x += here.x;
        m_target.y += here.y;
        m_target.angle += here.angle;
        m_target.side1 += here.side1;
        m_target.side2 += here.side2;
        m_target.triangleSize += here.triangleSize;
        m_target.radius += here.radius;
    }
    m_previous = PathPoint{};
    PoseIntoPoint(m_previous);
    // A first point without any time is allowed: the segment then ends in the first PathStep.
    m_segmentTimeLeft = m_target.moveTime + m_target.holdTime;
    // The first segment of a physical path moves the body as the later
    // ones do.
    if (flags & kPhysicalPath)
        SetPathVelocity();
}

// The velocity of the segment from the previous point to the target, with
// which a physical path brick meets balls and bricks; 0 for other bricks
// and for a point reached in no time.
void CBrick::SetPathVelocity()
{
    if (!m_body)
        return;
    CRigidPolygon& body = m_body->polygon;
    if ((flags & kPhysicalPath) && m_target.moveTime > 0.0f) {
        // PathStep places the brick itself; this velocity serves the contacts. 100 units in 2000
        // ms are 50 per second, of which two thirds, about 33.3, are handed on, the same share as
        // for turning about a centre.
        const float perSecond = 1000.0f / m_target.moveTime;
        body.velocity = {(m_target.x - m_previous.x) * perSecond * 0.6666667f,
                         (m_target.y - m_previous.y) * perSecond * 0.6666667f};
        body.angularVelocity = (m_target.angle - m_previous.angle) * perSecond / 1.5f;
    } else {
        body.velocity = {0.0f, 0.0f};
        body.angularVelocity = 0.0f;
    }
}

void CBrick::SetPath(const std::vector<PathPoint>& points, bool loop)
{
    // Held over flags, points and restart together, so that PathStep does not meet new points with
    // an old index.
    CScopedLock lock(m_pathLock);
    if (points.empty()) {
        // The running path goes on; only the flag says there is none.
        flags &= ~static_cast<std::uint32_t>(kHasPath);
        return;
    }
    SetFlags(flags | kHasPath);
    m_loop = loop;
    m_path = points;
    BeginPath(false);
}

void CBrick::SetRelPath(const std::vector<PathPoint>& points, bool loop)
{
    CScopedLock lock(m_pathLock);
    if (points.empty()) {
        SetFlags(flags & ~static_cast<std::uint32_t>(kHasPath));
        return;
    }
    SetFlags(flags | kHasPath);
    m_loop = loop;
    m_path = points;
    BeginPath(true);
}

void CBrick::SetPathFromFile(const std::string& fileName, bool loop)
{
    // The file system finds names only inside the game's folder and its
    // archives: absolute names and ".." never reach other files.
    std::unique_ptr<CMemoryFile> file = g_fileSystem.Open(fileName, -1);
    // A missing or empty file leaves the present path running.
    if (!file || file->Size() <= 0)
        return;
    std::vector<PathPoint> points;
    if (!ParseBrickPath(file->Data(), static_cast<std::size_t>(file->Size()), true, points)) {
        LogPrintf("- CBrick \"%s\": path file \"%s\" holds fewer points than it counts",
                  name.c_str(), fileName.c_str());
        return;
    }
    // The file is read and closed before the lock is taken, so Update does not wait for it.
    file.reset();
    CScopedLock lock(m_pathLock);
    if (points.empty()) {
        // A file without points is a path without points.
        flags &= ~static_cast<std::uint32_t>(kHasPath);
        return;
    }
    SetFlags(flags | kHasPath);
    m_loop = loop;
    m_path = std::move(points);
    BeginPath(false);
    // As in the constructor, the path takes over from the brick's free motion.
    SetFlags(flags & ~kMotionFlags);
}

void CBrick::StartPath()
{
    CScopedLock lock(m_pathLock);
    if (m_path.empty())
        return;
    // Starts again from where the brick stands now, not from where it first stood; a relative path
    // is therefore offset from the present pose.
    BeginPath(m_relative);
}

void CBrick::PathStep(double ms)
{
    if (!m_body)
        return;
    if (m_path.empty()) {
        m_pathIndex = -1;
        return;
    }
    CRigidPolygon& body = m_body->polygon;
    const bool physical = (flags & kPhysicalPath) != 0;
    m_segmentTimeLeft -= static_cast<float>(ms);
    // One step may finish several segments, and the overrun counts for the next one: with 10 ms
    // left a step of 16 gives -6, and a following segment of 100 starts with 94.
    while (m_segmentTimeLeft <= 0.0f) {
        // The next segment starts from the exact target, not from the last drawn position, so
        // interpolation leaves no gap.
        m_previous = m_target;
        if (++m_pathIndex >= static_cast<int>(m_path.size())) {
            if (!m_loop) {
                m_pathIndex = -1;
                break;
            }
            m_pathIndex = 0;
        }
        m_target = m_path[static_cast<std::size_t>(m_pathIndex)];
        if (m_relative) {
            PathPoint here;
            PoseIntoPoint(here);
            m_target.x += here.x;
            m_target.y += here.y;
            m_target.angle += here.angle;
            m_target.side1 += here.side1;
            m_target.side2 += here.side2;
            m_target.triangleSize += here.triangleSize;
            m_target.radius += here.radius;
        }
        // A segment of no length counts as 1 ms, so that a looping path of
        // empty points still moves on instead of looping here for ever.
        m_segmentTimeLeft += std::max(m_target.holdTime + m_target.moveTime, 1.0f);
        SetPathVelocity();
    }

    // A finished path puts the brick exactly on its last point, in place, angle and size, whatever
    // time the step had left over.
    if (m_pathIndex == -1) {
        body.position = {m_previous.x, m_previous.y};
        m_body->SetAngle(m_previous.angle);
        if (shape == kRectangle)
            ResizeBody(m_previous.side1, m_previous.side2);
        else
            ResizeBody(shape == kCircle ? m_previous.radius : m_previous.triangleSize, 0.0f);
        UpdateTextureFrame();
        return;
    }

    // A segment moves first and then holds. With 200 ms of moving and 100 of holding, 250 ms left
    // means 150 still to move and f = 0.75; with 80 left the value is negative and the brick rests
    // on the target.
    const float moving = m_segmentTimeLeft - m_target.holdTime;
    if (!physical || moving <= 0.0f) {
        body.velocity = {0.0f, 0.0f};
        body.angularVelocity = 0.0f;
    }
    // f runs from 1 at the start of a segment to 0 at the end of its move
    // time; a point reached in no time is reached at once.
    float f = m_target.moveTime > 0.0f ? moving / m_target.moveTime : 0.0f;
    if (f < 0.0f)
        f = 0.0f;
    if (f == 0.0f) {
        body.position = {m_target.x, m_target.y};
        m_body->SetAngle(m_target.angle);
    } else {
        // From x 100 to x 300 with f = 0.75 this gives 300 - 150 = 150, a quarter of the way.
        body.position = {m_target.x + f * (m_previous.x - m_target.x),
                         m_target.y + f * (m_previous.y - m_target.y)};
        m_body->SetAngle(m_target.angle + f * (m_previous.angle - m_target.angle));
    }

    auto changes = [f](float previous, float target, float current, float& s) {
        // s is set even when the answer is no, because a rectangle with one changing side is
        // resized with both values. Differences up to 0.1 do not count, which saves needless
        // resizing.
        s = target + f * (previous - target);
        return std::fabs(previous - target) > 0.1f && std::fabs(s - current) > 0.1f;
    };
    PathPoint now;
    SizeIntoPoint(now);
    float s1 = 0.0f;
    float s2 = 0.0f;
    bool resize = false;
    if (shape == kRectangle) {
        // Both calls are made before the results are combined; inside a single || the second could
        // be skipped and s2 would stay 0.
        const bool a = changes(m_previous.side1, m_target.side1, now.side1, s1);
        const bool b = changes(m_previous.side2, m_target.side2, now.side2, s2);
        resize = a || b;
    } else if (shape == kCircle) {
        resize = changes(m_previous.radius, m_target.radius, now.radius, s1);
    } else if (shape == kTriangle) {
        resize = changes(m_previous.triangleSize, m_target.triangleSize, now.triangleSize, s1);
    }
    if (resize)
        ResizeBody(s1, s2);
    UpdateTextureFrame();
}
