#include "world/collision_passes.h"

#include "engine/audio_manager.h"
#include "engine/engine.h"
#include "world/ball.h"
#include "world/board.h"
#include "world/body.h"
#include "world/bonus.h"
#include "world/brick.h"
#include "world/collision.h"
#include "world/effect_links.h"
#include "world/player.h"
#include "world/world.h"
#include "zrt/crt.h"
#include "zrt/engine.h"
#include "zrt/variable.h"

#include <cmath>
#include <vector>

namespace
{

constexpr float kDegreesToRadians = 0.0174533f;
constexpr float kHalfPi = 1.5707963f;
constexpr int kNormalBall = 0;
constexpr int kFireBall = 1;
constexpr int kRailBall = 2;

// The spark system keeps its spread between emissions: a brick hit leaves
// the one the last board hit set.
float s_sparkSpread = 0.0f;

// The contact of the ball pass, kept for the life of the program.
CCollisionReport s_report;

void EmitSparks(std::uint32_t colour, const CVector2& velocity, float x, float y)
{
    const int count = crt::Rand() % 6 + 5;
    EffectLinks().emitSparks(colour, -velocity.x, -velocity.y, s_sparkSpread, count, x, y);
}

int HitSound(int hitPoints)
{
    if (hitPoints <= 0)
        return 6;
    if (hitPoints <= 2)
        return 48;
    if (hitPoints <= 4)
        return 49;
    if (hitPoints <= 6)
        return 50;
    return 51;
}

void PostHandler(const std::string& name, std::vector<CVariable>& args)
{
    CZrtEngine::Instance().PostCall(name, new CCollisionCallDone(), args);
}

// Posts the handler with the first brick's values, then the second's.
void PostPairHandler(const std::string& name, const CBrick& first, const CBrick& second)
{
    if (name.empty())
        return;
    std::vector<CVariable> args;
    first.AppendScriptArgs(args);
    second.AppendScriptArgs(args);
    PostHandler(name, args);
}

bool HitBrick(int ballNumber, CBall& ball, CBrick& brick)
{
    CBody* brickBody = brick.GetBody();
    CCircleBody& body = ball.Body();
    int flags = kCollideReportPoint;
    const bool fixed = (brick.flags & CBrick::kFixed) != 0;
    const bool mad = (World().worldFlags.load() & CWorld::kFlagMadReflections) != 0 && !fixed;
    if (mad)
        flags |= kCollideMad;
    if (ball.kind == kRailBall && !(brick.flags & CBrick::kIndestructible))
        flags |= kCollideNoReaim;

    const CVector2 velocity = body.polygon.velocity;
    if (!body.Collide(*brickBody, 0.0f, flags, &s_report))
        return false;

    const float px = s_report.point.x;
    const float py = s_report.point.y;
    if (brick.flags & CBrick::kSparks)
        EmitSparks(mad ? 0xFF80FF80u : 0xFFFFFFFFu, velocity, px, py);

    if (brick.flags & CBrick::kIndestructible) {
        AudioManager::Instance().PlaySound(fixed ? 52 : 30, px, py);
        brick.OnDamage();
        brick.StartFade();
    } else {
        if (ball.kind == kNormalBall) {
            const int left = brick.hitPoints - (ball.sizeClass / 2 + 1);
            if (left > 0) {
                brick.StartFade();
                brick.hitPoints = left;
                brick.OnDamage();
            } else {
                brick.hitPoints = left;
            }
        }
        if (ball.kind != kNormalBall || brick.hitPoints <= 0) {
            int type = ball.kind;
            if (ball.kind == kFireBall && ball.sizeClass == 0)
                type = CBrick::kAtOnce;
            brick.Destroy(type);
        }
        AudioManager::Instance().PlaySound(HitSound(brick.hitPoints), px, py);
    }

    if (!brick.hitHandler.empty()) {
        std::vector<CVariable> args;
        brick.AppendScriptArgs(args);
        const CRigidPolygon& p = body.polygon;
        args.emplace_back().SetInt(ballNumber);
        args.emplace_back().SetFloat(p.position.x);
        args.emplace_back().SetFloat(p.position.y);
        args.emplace_back().SetFloat(p.velocity.x);
        args.emplace_back().SetFloat(p.velocity.y);
        args.emplace_back().SetInt(ball.sizeClass);
        args.emplace_back().SetInt(ball.kind);
        PostHandler(brick.hitHandler, args);
    }
    return true;
}

void HitBoard(CBall& ball, CBoard& board)
{
    CCircleBody& body = ball.Body();
    CRigidPolygon& p = body.polygon;
    if (p.position.y > board.Y() || !body.TestOverlap(board.Body(), 0.0f) || p.velocity.y < 0.0f)
        return;
    board.OnHit();
    // The board keeps no maximum of held balls: a magnet holds every ball.
    if (g_mouseFireReleased.load() && board.weapon == CBoard::kMagnet && board.CatchBall(&ball)) {
        AudioManager::Instance().PlaySound(10, board.X(), board.Y());
        return;
    }
    if (board.side != CBoard::kBottom)
        return;
    const float a = 60.0f * kDegreesToRadians * (p.position.x - board.X()) / (board.Width() / 2.0f);
    const float theta = a + board.Body().polygon.angle;
    const float topY = board.Y() - CBoard::kHeight / 2.0f;
    s_sparkSpread = kHalfPi - a;
    EmitSparks(0xFFFFFFFFu, p.velocity, p.position.x, topY);
    board.Kick();
    const float speed = std::sqrt(p.velocity.x * p.velocity.x + p.velocity.y * p.velocity.y);
    p.velocity = CVector2(speed * std::sin(theta), -speed * std::cos(theta));
    AudioManager::Instance().PlaySound(5, p.position.x, topY);
}

// Path-driven bricks that the physics does not move take no part in the
// brick pass.
bool InBrickPass(const CBrick& b)
{
    return !((b.flags & CBrick::kHasPath) && !(b.flags & CBrick::kPhysicalPath));
}

bool Moving(const CBody& body)
{
    const CRigidPolygon& p = body.polygon;
    return p.velocity.x != 0.0f || p.velocity.y != 0.0f || p.angularVelocity != 0.0f;
}

// Bricks of a pass in list order, with their places, bound radii and motion
// flags in arrays of their own. The arrays keep their storage from step to
// step: no allocation once they have grown to the level's brick count.
struct Targets {
    std::vector<CBrick*> brick;
    std::vector<float> x, y, bound;
    std::vector<char> motion; // moves or rotates (flag 0x80 or 0x100)
    std::size_t count = 0;

    template <class Keep> void Gather(const std::vector<CBrick*>& bricks, Keep keep)
    {
        if (brick.size() < bricks.size()) {
            brick.resize(bricks.size());
            x.resize(bricks.size());
            y.resize(bricks.size());
            bound.resize(bricks.size());
            motion.resize(bricks.size());
        }
        count = 0;
        for (CBrick* b : bricks) {
            if (b->dead || !b->GetBody() || !keep(*b))
                continue;
            brick[count] = b;
            motion[count] = (b->flags & (CBrick::kMoves | CBrick::kRotates)) != 0;
            Refresh(count);
            ++count;
        }
    }
    void Refresh(std::size_t i)
    {
        const CBody& body = *brick[i]->GetBody();
        x[i] = body.polygon.position.x;
        y[i] = body.polygon.position.y;
        bound[i] = body.boundRadius;
    }
};

Targets& BrickTargets()
{
    static Targets targets;
    return targets;
}

Targets& PairTargets()
{
    static Targets targets;
    return targets;
}

} // namespace

void CollideBallsWithBricks()
{
    const std::vector<CBall*>& balls = World().Balls();
    const std::vector<CBrick*>& bricks = World().Bricks();
    // The bricks a ball may hit, gathered once per pass with the values of
    // the box rejection side by side: the pass tests every ball against
    // every brick. Nothing in the pass kills a brick or makes one solid; a
    // hit moves only its own brick, whose place is read again after it.
    Targets& targets = BrickTargets();
    targets.Gather(bricks, [](const CBrick& b) { return b.solid.load(); });
    for (std::size_t i = 0; i < balls.size(); ++i) {
        CBall* ball = balls[i];
        if (ball->dead || !ball->inPlay)
            continue;
        const CRigidPolygon& p = ball->Body().polygon;
        const float bound = ball->Body().boundRadius;
        for (std::size_t j = 0; j < targets.count; ++j) {
            const float reach = bound + targets.bound[j];
            if (std::fabs(p.position.y - targets.y[j]) > reach ||
                std::fabs(p.position.x - targets.x[j]) > reach)
                continue;
            if (HitBrick(static_cast<int>(i), *ball, *targets.brick[j])) {
                targets.Refresh(j);
                break;
            }
        }
    }
}

void CollideBallsWithBoards()
{
    if (Player().skullFlag.load())
        return;
    const std::vector<CBall*>& balls = World().Balls();
    for (std::size_t i = 0; i < balls.size(); ++i) {
        CBall* ball = balls[i];
        for (int side = 0; side < CWorld::kSides; ++side) {
            if (ball->dead || !ball->inPlay)
                break;
            CBoard* board = World().GetBoard(side);
            if (board && !board->dead)
                HitBoard(*ball, *board);
        }
    }
}

void CollideBonusesWithBoard()
{
    const std::vector<CBonus*>& bonuses = World().Bonuses();
    if (Player().skullFlag.load() || bonuses.empty())
        return;
    for (std::size_t i = 0; i < bonuses.size(); ++i) {
        CBoard* board = World().GetBoard(CBoard::kBottom);
        if (!board || board->dead || Player().skullFlag.load())
            return;
        CBonus* bonus = bonuses[i];
        if (!bonus->taken && bonus->Body().TestOverlap(board->Body(), 0.0f))
            bonus->Apply(board->side);
    }
}

void CollideBricksWithBricks()
{
    // Gathered in list order with what the pair tests read, so that the
    // pairs are walked over compact arrays; a collision moves the two
    // bricks, whose places are read again after it.
    Targets& t = PairTargets();
    t.Gather(World().Bricks(), InBrickPass);
    bool anyMotion = false;
    for (std::size_t i = 0; i < t.count; ++i)
        anyMotion = anyMotion || t.motion[i];
    if (!anyMotion)
        return;
    for (std::size_t i = 0; i < t.count; ++i) {
        for (std::size_t k = i + 1; k < t.count; ++k) {
            if (!(t.motion[i] || t.motion[k]))
                continue;
            const float reach = t.bound[i] + t.bound[k];
            if (std::fabs(t.y[i] - t.y[k]) > reach || std::fabs(t.x[i] - t.x[k]) > reach)
                continue;
            CBrick* c = t.brick[i];
            CBrick* h = t.brick[k];
            CBody& cb = *c->GetBody();
            CBody& hb = *h->GetBody();
            if (!Moving(cb) && !Moving(hb))
                continue;
            if (!cb.Collide(hb, 0.0f, 0, nullptr))
                continue;
            t.Refresh(i);
            t.Refresh(k);
            if (h->flags & CBrick::kFixed) {
                PostPairHandler(c->fixedCollisionHandler, *c, *h);
            } else if (c->flags & CBrick::kFixed) {
                PostPairHandler(h->fixedCollisionHandler, *h, *c);
            } else {
                PostPairHandler(c->collisionHandler, *c, *h);
                PostPairHandler(h->collisionHandler, *h, *c);
            }
        }
    }
}

void PhysicsStep()
{
    CollideBallsWithBricks();
    CollideBallsWithBoards();
    CollideBonusesWithBoard();
    if (!World().Bricks().empty())
        CollideBricksWithBricks();
}
