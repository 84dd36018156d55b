/*
 * Implements the trail, falling dust, aim ball, bonus star and fade effects, with their creators
 * at the end. Effects register with the engine for drawing and take themselves out in their
 * destructors; they signal their end by setting dead and do not delete themselves. Trails feed the
 * shared trail system under its lock, while each fall effect owns its particles. Trails and dust
 * are timed by the application clock, fades by game time, and the aim ball and star by the
 * milliseconds passed to Update. Bodies, positions and angles are held by pointer and must outlive
 * the effect.
 */
#include "effects/object_effects.h"

#include "effects/effect_systems.h"
#include "effects/particles.h"
#include "engine/clock_source.h"
#include "engine/engine.h"
#include "engine/texture.h"
#include "world/ball.h"
#include "world/board.h"
#include "world/body.h"
#include "world/bonus_logos.h"
#include "world/player.h"
#include "world/prototype.h"
#include "world/world.h"
#include "zrt/crt.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

namespace
{

// A clock to use in place of the engine's application clock; null means the engine's. It is not
// owned here, so it must live as long as it is set.
std::atomic<const CClock*> g_applicationClock{nullptr};

constexpr int kAimBallSlot = 6;

// Gives each effect a texture object of its own. An undeclared name gives null, and the Draw
// methods then draw nothing.
std::unique_ptr<CTexture> CloneDeclared(const char* name)
{
    CTexture* texture = Engine().FindTexture(name);
    return texture ? texture->Clone() : nullptr;
}

float BodyRadius(const CBody* body)
{
    if (auto* circle = dynamic_cast<const CCircleBody*>(body))
        return circle->GetRadius();
    return body->boundRadius;
}

platform::Color Argb(unsigned a, unsigned r, unsigned g, unsigned b)
{
    return (a & 0xFFu) << 24 | (r & 0xFFu) << 16 | (g & 0xFFu) << 8 | (b & 0xFFu);
}

} // namespace

double EffectGameTime()
{
    return ObjectGameTime();
}

double EffectApplicationTime()
{
    const CClock* clock = g_applicationClock.load();
    return clock ? clock->GetTime() : ApplicationClock().GetTime();
}

void SetEffectApplicationClock(const CClock* clock)
{
    g_applicationClock = clock;
}

// A radius of 12 over 15 ms gives (6 + 2) * 1 = 8 particles. Above ten balls the count is scaled
// by (27 - balls) / 12: 15 balls keep 8, 21 give 4, and from 27 on the minimum of 1 applies.
int TrailParticleCount(float radius, int elapsedMs, int balls)
{
    int count =
        static_cast<int>((radius * 6.0f / 12.0f + 2.0f) * (static_cast<float>(elapsedMs) / 15.0f));
    if (balls > 10)
        count = std::max(1, static_cast<int>((27.0f - static_cast<float>(balls)) / 12.0f *
                                             static_cast<float>(count)));
    return count;
}

// ---- Trail

CTrailEffect::CTrailEffect(CBody* body, const int* kind, const std::uint32_t* colour)
    : CEffect("Trail Effect"), m_body(body), m_kind(kind), m_colour(colour),
      m_lastEmission(static_cast<int>(EffectApplicationTime()))
{
    layer = kLayer;
    if (m_body) {
        m_lastX = m_body->polygon.position.x;
        m_lastY = m_body->polygon.position.y;
    }
    Engine().AddDrawable(this);
}

CTrailEffect::~CTrailEffect()
{
    Engine().RemoveDrawable(this);
}

void CTrailEffect::Update(double)
{
    if (!m_kind || !m_body || dead)
        return;
    const double now = EffectApplicationTime();
    // Leaves the last emission time alone, so short frames add up until 15 ms have passed.
    if (now - m_lastEmission < 15.0)
        return;
    CTrailParticles* trails = TrailParticles();
    if (!trails)
        return;
    const float radius = BodyRadius(m_body);
    const int n = static_cast<int>(now);
    // Caps the time made up for at 100 ms, so a pause does not end in a burst; a radius of 12 then
    // gives at most 53 particles with up to ten balls.
    if (n - m_lastEmission > 100)
        m_lastEmission = n - 100;
    const int count =
        TrailParticleCount(radius, n - m_lastEmission, static_cast<int>(World().Balls().size()));
    const CVector2& position = m_body->polygon.position;
    // The body may have moved between construction and the first emission, so the trail starts
    // from where it is now.
    if (m_first) {
        m_first = false;
        m_lastX = position.x;
        m_lastY = position.y;
    }
    {
        // The system is shared by all trails, so its settings and the Emit that uses them have to
        // stay under one lock.
        CScopedLock guard(trails->Lock());
        trails->lifeMin = trails->lifeMax = 400.0f;
        trails->fire = false;
        // The colour's alpha serves as brightness: 128 turns the 75 of kind 0 into 37. Without a
        // colour, as from CreateTrailEffect, brightness is full.
        const float f = m_colour ? static_cast<float>(*m_colour >> 24) / 255.0f : 1.0f;
        switch (*m_kind) {
        case 0: {
            const unsigned v = static_cast<unsigned>(f * 75.0f);
            trails->colour = Argb(255, v, v, v);
            break;
        }
        case 1: {
            const unsigned v = static_cast<unsigned>(f * 120.0f);
            trails->colour = Argb(255, v, v, 0);
            trails->fire = true;
            break;
        }
        case 2: {
            const unsigned v = static_cast<unsigned>(f * 120.0f);
            trails->colour = Argb(255, 0, v, v);
            break;
        }
        default:
            break;
        }
        trails->spreadBase = radius;
        // Emits at the position of the previous emission, so the particles appear behind the
        // moving body; the current position is stored for next time.
        trails->Emit(count, m_lastX, m_lastY, 0.0f);
        trails->fire = false;
    }
    m_lastEmission = n;
    m_lastX = position.x;
    m_lastY = position.y;
}

// ---- Fall

CFallEffect::CFallEffect(CBody* body, std::uint32_t colour)
    : CEffect("Fall Effect"), m_body(body), m_lastEmission(EffectApplicationTime())
{
    layer = kLayer;
    CTexture* texture = Engine().FindTexture("fallparticle_texture");
    m_particles =
        std::make_unique<CFallParticles>(texture ? texture->Entry() : nullptr, 10.0f, kLayer);
    // This effect draws the particles from its own Draw, so they must not be in the engine's list
    // as well.
    Engine().RemoveDrawable(m_particles.get());
    const CClock* clock = g_applicationClock.load();
    if (clock)
        m_particles->SetClock(clock);
    CScopedLock guard(m_particles->Lock());
    m_particles->colour = colour;
    m_particles->vxMin = 0.0f;
    m_particles->vyMin = 10.0f;
    m_particles->vzMin = 1.0f;
    m_particles->vxMax = 0.0f;
    m_particles->vyMax = 40.0f;
    m_particles->vzMax = 1.0f;
    Engine().AddDrawable(this);
}

CFallEffect::~CFallEffect()
{
    // Leaves the draw list before the particles are freed, because Draw uses them without a check.
    Engine().RemoveDrawable(this);
    m_particles.reset();
}

void CFallEffect::Update(double)
{
    CScopedLock guard(m_particles->Lock());
    m_particles->Update();
}

void CFallEffect::Draw()
{
    if (m_body) {
        float w = 0.0f;
        float h = 0.0f;
        if (auto* rect = dynamic_cast<const CRectBody*>(m_body)) {
            w = rect->GetLargerSize();
            h = rect->GetSmallerSize();
        }
        // Boards wider than about 330 would give no step or a negative
        // period; such a board emits as the widest sane one does.
        const float g = std::max(10.0f - (w - 93.0f) / 26.0f, 0.8f);
        const float bx = m_body->polygon.position.x;
        const float by = m_body->polygon.position.y;
        double acc = EffectApplicationTime() - m_lastEmission;
        // A wider board means a smaller g and more frequent dust: a width of 93 gives g = 10 and
        // 26 ms, a width of 223 gives g = 5 and 13 ms.
        const double period = 2.6 * g;
        if (acc >= period) {
            const int step = std::max(1, static_cast<int>(1.3f * g));
            // Advances by whole steps and keeps the remainder. With g = 5 the step is 6, so 40 ms
            // move the time on by 36 and leave 4 for later, while the count is 40 / 13 = 3.
            m_lastEmission += static_cast<double>(step) * (static_cast<int>(acc) / step);
            // Limits one draw to six particles a side. The time above was advanced by the full
            // wait, so the excess after a long pause is dropped.
            acc = std::min(acc, 15.6 * g);
            const int count = static_cast<int>(acc / period);
            CScopedLock guard(m_particles->Lock());
            CFallParticles& p = *m_particles;
            p.lifeMin = 300.0f;
            p.lifeMax = (11.0f - g) * 100.0f + 300.0f;
            p.yMin = p.yMax = by + h / 2.0f - 3.0f;
            // Dust falls from two strips, 11% to 33% of the width in from each end. A board 100
            // wide at x = 400 uses 361 to 383 and 417 to 439.
            p.xMin = bx - w / 2.0f + 0.11f * w;
            p.xMax = bx - w / 2.0f + 0.33f * w;
            p.Emit(count, 100.0f, 100.0f, 1.0f);
            p.xMin = bx + w / 2.0f - 0.33f * w;
            p.xMax = bx + w / 2.0f - 0.11f * w;
            p.Emit(count, 100.0f, 100.0f, 1.0f);
        }
    }
    m_particles->Draw();
}

// ---- Aim ball

CAimBallEffect::CAimBallEffect()
    : CEffect("AimBallEffect"), m_spin(static_cast<float>(crt::Rand() % 1000) / 1000.0f * 6.283f),
      m_texture(CloneDeclared("aimball_texture"))
{
    layer = kLayer;
    const platform::Rect field = World().GetPlayfieldRect();
    m_aimX = static_cast<float>(field.left + field.right) / 2.0f;
    m_aimY = static_cast<float>(field.top + field.bottom) / 2.0f;
    // Removing the old effect comes before ShowSlot because its destructor hides the same logo
    // slot. The result tells Alpha to skip the fade-in when one aim ball follows another.
    if (CBoard* board = World().GetBoard(0))
        m_replaced = board->RemoveEffect("AimBallEffect");
    CBonusLogos::Instance().ShowSlot(kAimBallSlot);
    CBonusLogos::Instance().SetTime(kAimBallSlot, static_cast<int>(kDuration));
    Engine().AddDrawable(this);
}

CAimBallEffect::~CAimBallEffect()
{
    Engine().RemoveDrawable(this);
    CBonusLogos::Instance().HideSlot(kAimBallSlot);
}

void CAimBallEffect::Update(double ms)
{
    m_remaining -= static_cast<float>(ms);
    CBoard* board = World().GetBoard(0);
    // Time running out, a cleared level, the skull flag or a missing board ends the effect; the
    // logo goes at once, without waiting for the destructor.
    if (m_remaining <= 0.0f || World().IsLevelCleared() || Player().skullFlag.load() || !board) {
        CBonusLogos::Instance().HideSlot(kAimBallSlot);
        dead = true;
        return;
    }
    CBonusLogos::Instance().SetTime(kAimBallSlot, static_cast<int>(m_remaining));
    m_spin += static_cast<float>(ms / 1000.0 * 6.283);
    m_aimX = board->X();
    m_aimY += static_cast<float>(World().pointerDy);
    const platform::Rect field = World().GetPlayfieldRect();
    // The lower limit is applied first and the upper one last, so on a very short field the top
    // margin wins.
    m_aimY = std::min(m_aimY, static_cast<float>(field.bottom - 70));
    m_aimY = std::max(m_aimY, static_cast<float>(field.top + 30));
    // About half a turn per second: a 16 ms step turns a ball by 0.05 radians, or nearly 3
    // degrees.
    const float turn = static_cast<float>(ms / 1000.0 * 3.1415);
    for (CBall* ball : World().Balls()) {
        if (ball->dead || !ball->inPlay)
            continue;
        CRigidPolygon& body = ball->Body().polygon;
        // A copy, because velocity.x is overwritten before velocity.y is computed from the old x.
        const CVector2 d = body.velocity;
        const float ux = m_aimX - body.position.x;
        const float uy = m_aimY - body.position.y;
        // The sign of the cross product tells which side the target is on. A ball moving along (1,
        // 0) with the target at (0, 1) gets 1, so it turns towards positive y. The rotation
        // changes direction but not speed.
        const float w = d.x * uy - d.y * ux < 0.0f ? -turn : turn;
        const float c = std::cos(w);
        const float s = std::sin(w);
        body.velocity.x = d.x * c - d.y * s;
        body.velocity.y = d.y * c + d.x * s;
    }
}

int CAimBallEffect::Alpha() const
{
    int alpha = 255;
    if (!m_replaced && m_remaining >= 8000.0f)
        alpha = static_cast<int>((kDuration - m_remaining) * 255.0f / 1000.0f);
    // Fades out over the last 1000 ms: 500 left gives 126. The range check matters because a
    // negative value would turn into a high alpha when Draw casts it to unsigned, -2 becoming 254.
    if (m_remaining <= 1000.0f) {
        alpha = static_cast<int>(m_remaining * 254.0f / 1001.0f);
        if (alpha < 0 || alpha > 255)
            alpha = 0;
    }
    return alpha;
}

void CAimBallEffect::Draw()
{
    if (!m_texture)
        return;
    const std::uint32_t colour = static_cast<std::uint32_t>(Alpha()) << 24 | 0x00FFFFFFu;
    m_texture->Draw(static_cast<int>(m_aimX), static_cast<int>(m_aimY), m_spin, nullptr, colour,
                    nullptr, false);
}

// ---- Bonus star

CBonusEffect::CBonusEffect(const CVector2* position, const float* angle, float radius)
    : CEffect("Bonus Effect"), m_position(position), m_angle(angle), m_radius(radius),
      m_texture(CloneDeclared("star_texture"))
{
    RandomizeStar();
}

CBonusEffect::~CBonusEffect()
{
    Engine().RemoveDrawable(this);
}

void CBonusEffect::Update(double ms)
{
    m_starAngle += static_cast<float>(ms * 0.1 / 1000.0);
}

void CBonusEffect::RandomizeStar()
{
    const float pi = 4.0f * std::atan(1.0f);
    const float a = static_cast<float>(crt::Rand() % 1000) * 360.0f / 1000.0f * pi / 180.0f;
    // Both distances are drawn separately but stay below the radius and share one angle, so the
    // star lands inside the circle.
    m_offsetX = static_cast<float>(crt::Rand() % 1000) * m_radius * std::cos(a) / 1000.0f;
    m_offsetY = static_cast<float>(crt::Rand() % 1000) * m_radius * std::sin(a) / 1000.0f;
    // Remembers the brick's angle at this moment, so Draw can tell how far it has turned since.
    m_baseAngle = m_angle ? *m_angle : 0.0f;
    m_starAngle = static_cast<float>(crt::Rand() % 1000) * pi * 2.0f / 1000.0f;
    // Gives a uniform scale from 0.5 to just under 0.8.
    m_scale.x = m_scale.y = static_cast<float>(crt::Rand() % 100) / 100.0f * 0.3f + 0.5f;
    switch (crt::Rand() % 4) {
    case 0:
        m_colour = Argb(255, 255, 180, 180);
        break;
    case 1:
        m_colour = Argb(255, 180, 255, 180);
        break;
    case 2:
        m_colour = Argb(255, 180, 180, 255);
        break;
    default:
        m_colour = 0xFFFFFFFFu;
        break;
    }
    m_wrapped = false;
}

void CBonusEffect::Draw()
{
    if (!m_texture)
        return;
    // The star moves only when the animation returns to frame 0 after having left it.
    // RandomizeStar clears the flag, so staying on frame 0 does not move it again.
    if (m_texture->CurrentFrame() != 0)
        m_wrapped = true;
    else if (m_wrapped)
        RandomizeStar();
    const float brickAngle = m_angle ? *m_angle : 0.0f;
    // Turns the offset by the change in the brick's angle since placement, so the star moves with
    // the brick; with no change c is 1 and s is 0.
    const float c = std::cos(m_baseAngle - brickAngle);
    const float s = std::sin(m_baseAngle - brickAngle);
    const float px = m_position ? m_position->x : 0.0f;
    const float py = m_position ? m_position->y : 0.0f;
    const float x = px + c * m_offsetX - s * m_offsetY;
    const float y = py + s * m_offsetX + c * m_offsetY;
    m_texture->Draw(static_cast<int>(x), static_cast<int>(y), m_starAngle, &m_scale, m_colour,
                    nullptr, false);
}

// ---- Fade

CFadeEffect::CFadeEffect(const CTexture* texture, const CVector2* position, const float* angle,
                         const platform::Vec2* scale, std::uint32_t colour, bool useScale)
    : CEffect("Fade Effect"), m_start(EffectGameTime()),
      m_texture(texture ? texture->Clone() : nullptr), m_position(position), m_angle(angle),
      m_scale(scale), m_colour(colour), m_useScale(useScale)
{
    layer = kLayer;
}

CFadeEffect::~CFadeEffect()
{
    Engine().RemoveDrawable(this);
}

int CFadeEffect::AlphaAt(double elapsed) const
{
    // Without the cap, a late draw would give a negative alpha. An alpha of 200 is down to 100 at
    // half the duration.
    elapsed = std::min(elapsed, kDuration);
    const int a0 = static_cast<int>(m_colour >> 24);
    return a0 - static_cast<int>(a0 * elapsed / kDuration);
}

void CFadeEffect::Draw()
{
    const double elapsed = EffectGameTime() - m_start;
    // The end is detected here in Draw, and before the texture check, so a fade without a picture
    // still finishes.
    if (elapsed >= kDuration)
        dead = true;
    if (!m_texture)
        return;
    const std::uint32_t colour =
        static_cast<std::uint32_t>(AlphaAt(elapsed)) << 24 | (m_colour & 0x00FFFFFFu);
    m_texture->Draw(m_position ? static_cast<int>(m_position->x) : 0,
                    m_position ? static_cast<int>(m_position->y) : 0, m_angle ? *m_angle : 0.0f,
                    m_useScale ? m_scale : nullptr, colour, nullptr, false);
}

// ---- Creators

CEffect* CreateTrailEffect(CBody* body, const int* kind)
{
    // The nothrow form returns null when there is no memory for the object, so callers of these
    // creators must check; exceptions thrown inside a constructor still pass through.
    return new (std::nothrow) CTrailEffect(body, kind, nullptr);
}

CEffect* CreateBonusEffect(const CVector2* position, const float* angle, float radius)
{
    return new (std::nothrow) CBonusEffect(position, angle, radius);
}

CEffect* CreateFadeEffect(const CTexture* texture, const CVector2* position, const float* angle,
                          const platform::Vec2* scale, std::uint32_t colour, bool useScale)
{
    return new (std::nothrow) CFadeEffect(texture, position, angle, scale, colour, useScale);
}

CEffect* CreateFallEffect(CBody* body, std::uint32_t colour)
{
    return new (std::nothrow) CFallEffect(body, colour);
}

CEffect* CreateAimBallEffect()
{
    return new (std::nothrow) CAimBallEffect();
}
