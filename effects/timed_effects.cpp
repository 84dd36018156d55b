/*
 * Runs four effects that change a board, ball, brick or falling bonuses and, apart from the bonus
 * catch, end themselves on game time or a count. Constructors apply the change at once and
 * destructors take back logos, flags and brick settings, so removing an effect early also cleans
 * up. Update compares EffectGameTime with stored times and sets dead when finished. A trail effect
 * clones bricks behind its ball and gives each one a lifetime effect.
 */
#include "effects/timed_effects.h"

#include "effects/effect_systems.h"
#include "effects/object_effects.h"
#include "effects/particles.h"
#include "engine/engine.h"
#include "world/ball.h"
#include "world/board.h"
#include "world/body.h"
#include "world/bonus.h"
#include "world/bonus_logos.h"
#include "world/brick.h"
#include "world/episodes.h"
#include "world/player.h"
#include "world/prototype.h"
#include "world/world.h"
#include "zrt/crt.h"

#include <atomic>
#include <cmath>
#include <new>

namespace
{

constexpr int kMadReflectionsSlot = 5;
constexpr int kBonusCatchSlot = 9;
constexpr int kDeflectionBit = 0x1;

} // namespace

// ---- Mad reflections

CMadReflectionsEffect::CMadReflectionsEffect()
    : CEffect("Mad Reflections Effect"), m_end(EffectGameTime() + kDuration)
{
    // An older effect's destructor hides the same slot and clears the same flag, so it has to go
    // before they are set below.
    if (CBoard* board = World().GetBoard(0))
        board->RemoveEffect("Mad Reflections Effect");
    CBonusLogos::Instance().ShowSlot(kMadReflectionsSlot);
    CBonusLogos::Instance().SetTime(kMadReflectionsSlot, static_cast<int>(kDuration));
    World().worldFlags |= kDeflectionBit;
}

CMadReflectionsEffect::~CMadReflectionsEffect()
{
    CBonusLogos::Instance().HideSlot(kMadReflectionsSlot);
    World().worldFlags &= ~kDeflectionBit;
}

void CMadReflectionsEffect::Update(double)
{
    const float now = static_cast<float>(EffectGameTime());
    if (now > m_end) {
        // Only the logo goes here; the deflection bit stays set until the destructor runs.
        CBonusLogos::Instance().HideSlot(kMadReflectionsSlot);
        dead = true;
        return;
    }
    CBonusLogos::Instance().SetTime(kMadReflectionsSlot, static_cast<int>(m_end - now));
}

// ---- Trail bricks

int DrawTrailBrickBonusKind()
{
    // Draws 1 to 25 and starts over on a rejected value, so kind 19 never comes out and some kinds
    // are rare. The accepted shares add up to about 17.5, so an unrestricted kind has a chance of
    // about 5.7 percent, kinds 5 and 6 about 1.9 each, and kind 13 about 0.2.
    for (;;) {
        const int r = crt::Rand() % 25 + 1;
        if (r == 19)
            continue;
        if (r == 13 && crt::Rand() % 25 != 0)
            continue;
        if ((r == 12 || r == 16 || r == 25) && crt::Rand() % 7 != 0)
            continue;
        if ((r == 10 || r == 11) && crt::Rand() % 5 != 0)
            continue;
        if ((r == 5 || r == 6) && crt::Rand() % 3 != 0)
            continue;
        return r;
    }
}

CTrailBricksEffect::CTrailBricksEffect(CBall* ball, CEffect* other)
    : CEffect("Trail Bricks Effect"), m_ball(ball), m_nextDrop(EffectGameTime() + kInterval),
      m_lastUpdate(EffectGameTime())
{
    // Taken over before the ball's old effect goes: other may be that one.
    if (other && other->name == name) {
        if (auto* source = dynamic_cast<CTrailBricksEffect*>(other)) {
            // The schedule and the remaining drops carry on from the other effect. m_lastUpdate
            // starts at the present, so time before this effect existed is not added as a pause.
            m_nextDrop = source->m_nextDrop;
            m_dropsLeft = source->m_dropsLeft;
        }
    }
    if (m_ball)
        m_ball->RemoveEffect("Trail Bricks Effect");
}

void CTrailBricksEffect::Update(double)
{
    const double now = EffectGameTime();
    // While the ball is out of play the drop time moves along with the clock: next 5000, last 4000
    // and now 4100 give 5100, still 1000 away.
    if (m_ball && !m_ball->inPlay)
        m_nextDrop += now - m_lastUpdate;
    m_lastUpdate = now;
    if (m_dropsLeft <= 0 || World().IsLevelCleared()) {
        dead = true;
        return;
    }
    if (now < m_nextDrop)
        return;
    Drop();
    // Counted from now, so a long frame causes one drop and no catching up. A drop that yields no
    // brick still uses one up.
    m_nextDrop = now + kInterval;
    --m_dropsLeft;
}

void CTrailBricksEffect::Drop()
{
    if (!m_ball)
        return;
    const std::string brickName = CEpisodeList::Instance().GetBonusBrick(Player().episode.load());
    CBrick* prototype = brickName.empty() ? nullptr : FindBrickPrototype(brickName);
    CBrick* brick = prototype ? prototype->Clone() : nullptr;
    if (!brick || !brick->GetBody()) {
        delete brick;
        return;
    }
    const CRigidPolygon& ball = m_ball->Body().polygon;
    CBody& body = *brick->GetBody();
    body.polygon.position = ball.position;
    brick->SetBonusEffect(DrawTrailBrickBonusKind());
    body.SetAngle(0.0f);
    // Gives minus the angle of the ball's direction: velocity (1, 1) gives about -0.785, and (-1,
    // 1) gives 3.1415 + 0.785. With no horizontal speed the angle stays 0, which avoids the
    // division.
    if ((brick->flags & CBrick::kRotates) && ball.velocity.x != 0.0f)
        body.SetAngle((ball.velocity.x > 0.0f ? 0.0f : 3.1415f) -
                      std::atan(ball.velocity.y / ball.velocity.x));
    // AddBrick takes the brick over, so after a refusal the pointer must not be used; drawing and
    // effects come only after it succeeds.
    if (World().AddBrick(brick) < 0)
        return; // refused and deleted there
    Engine().AddDrawable(brick);
    brick->AddEffect(new (std::nothrow) CBrickLifetimeEffect(brick, 1000.0));
    brick->StartPath();
    brick->Update(0.0);

    CStandardParticles* burst = StandardParticles();
    if (!burst)
        return;
    // Life, colour and velocity are settings of the shared particle system that Emit works from,
    // so the lock is held over the whole burst.
    CScopedLock guard(burst->Lock());
    burst->lifeMin = burst->lifeMax = 500.0f;
    const int count = 20 + crt::Rand() % 10;
    for (int i = 0; i < count; ++i) {
        const unsigned r = 50u + static_cast<unsigned>(crt::Rand() % 200);
        const unsigned g = 50u + static_cast<unsigned>(crt::Rand() % 200);
        const unsigned b = 50u + static_cast<unsigned>(crt::Rand() % 200);
        burst->colour = 0xFF000000u | r << 16 | g << 8 | b;
        burst->vx = static_cast<float>(crt::Rand() % 200 - 100);
        burst->vy = static_cast<float>(crt::Rand() % 200 - 100);
        burst->vz = 0.0f;
        burst->Emit(1, ball.position.x, ball.position.y, 0.0f);
    }
}

// ---- Brick lifetime

CBrickLifetimeEffect::CBrickLifetimeEffect(CBrick* brick, double ms)
    : m_brick(brick), m_end(EffectGameTime() + ms)
{
    if (!m_brick)
        return;
    m_brick->solid = false;
    // For the 1000 ms used by Drop this gives a period of 1001 and a countdown of 1000.
    m_brick->blinkPeriod = static_cast<int>(ms / 1000.0 + 1000.0);
    m_brick->blinkCountdown = static_cast<int>(ms);
}

CBrickLifetimeEffect::~CBrickLifetimeEffect()
{
    // The brick clears its effects before its own fields die.
    if (!m_brick)
        return;
    m_brick->solid = true;
    m_brick->blinkPeriod = 0;
    m_brick->blinkCountdown = 0;
}

void CBrickLifetimeEffect::Update(double)
{
    if (EffectGameTime() < m_end)
        return;
    // The brick turns solid again when the time is up; nothing here removes it.
    dead = true;
    if (m_brick) {
        m_brick->solid = true;
        m_brick->blinkPeriod = 0;
    }
}

// ---- Bonus catch

bool BonusCatchSteers(int kind)
{
    // A kind not listed, including a new one, keeps its own horizontal velocity.
    switch (kind) {
    case 4:
    case 5:
    case 6:
    case 7:
    case 9:
    case 10:
    case 12:
    case 14:
    case 15:
    case 16:
    case 17:
    case 20:
    case 21:
    case 22:
    case 24:
        return true;
    default:
        return false;
    }
}

float BonusCatchVelocity(float dx, float dy, float vy)
{
    const float toward = dx > 0.0f ? 400.0f : -400.0f;
    // A bonus level with the board (or not falling) would divide by zero:
    // it goes straight toward the board at the most.
    if (std::fabs(dy) < 1e-3f || vy == 0.0f)
        return dx == 0.0f ? 0.0f : toward;
    // The time to reach the board's level is |dy| / vy: dx 100, dy 200 and vy 100 take 2 seconds,
    // so vx is 50. With dx 900 it would be 450 and is held to 400.
    const float vx = dx / (std::fabs(dy) / vy);
    return std::fabs(vx) > 400.0f ? toward : vx;
}

CBonusCatchEffect::CBonusCatchEffect(CBoard* board)
    : CEffect("Bonus Catch Effect"), m_board(board), m_stamp(EffectGameTime() + 10000.0)
{
    // Removed first, because the older effect's destructor hides the slot shown below.
    if (m_board)
        m_board->RemoveEffect("Bonus Catch Effect");
    CBonusLogos::Instance().ShowSlot(kBonusCatchSlot);
    CBonusLogos::Instance().SetCount(kBonusCatchSlot, 12);
}

CBonusCatchEffect::~CBonusCatchEffect()
{
    CBonusLogos::Instance().HideSlot(kBonusCatchSlot);
}

void CBonusCatchEffect::Update(double)
{
    if (!m_board)
        return;
    for (CBonus* bonus : World().Bonuses()) {
        if (bonus->taken || !BonusCatchSteers(bonus->kind))
            continue;
        CRigidPolygon& p = bonus->Body().polygon;
        const float dx = m_board->X() - p.position.x;
        const float dy = p.position.y - m_board->Y();
        // Worked out again at each update, so the bonus keeps heading for a moving board; its fall
        // is unchanged.
        p.velocity.x = BonusCatchVelocity(dx, dy, p.velocity.y);
    }
}

// ---- Creators

CEffect* CreateMadReflectionsEffect()
{
    // Null if memory runs out, in which case no constructor has run and nothing has changed; the
    // creators below behave the same.
    return new (std::nothrow) CMadReflectionsEffect();
}

CEffect* CreateTrailBricksEffect(CBall* ball, CEffect* other)
{
    return new (std::nothrow) CTrailBricksEffect(ball, other);
}

CEffect* CreateBrickLifetimeEffect(CBrick* brick, double ms)
{
    return new (std::nothrow) CBrickLifetimeEffect(brick, ms);
}

CEffect* CreateBonusCatchEffect(CBoard* board)
{
    return new (std::nothrow) CBonusCatchEffect(board);
}
