/*
 * Maps bonus kinds to names, sounds and pictures, moves a falling bonus and carries out its effect
 * when a board catches it. A new bonus puts itself on the draw list; Update then moves it until it
 * leaves the playfield or Apply runs. Both endings set the taken flag, after which Update does
 * nothing more. Apply changes the shared world, player and board state, and hands the
 * ball-multiplying kinds to CloneBalls, which respects a cap on the world's balls. The kind number
 * is the index into the table, so table and enum must keep the same order.
 */
#include "world/bonus.h"

#include "engine/audio_manager.h"
#include "engine/clock_source.h"
#include "engine/display.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "world/ball.h"
#include "world/board.h"
#include "world/body.h"
#include "world/droid.h"
#include "world/effect_links.h"
#include "world/light.h"
#include "world/player.h"
#include "world/world.h"
#include "zrt/crt.h"

#include <cmath>

namespace
{

struct KindInfo {
    const char* name;
    int sound;
};
// Indexed by kind; the names are the words of scripts and brick arrays.
const KindInfo kKinds[kBonusKinds + 1] = {
    {"", -1},
    {"slowball", 12},
    {"fastball", 11},
    {"smallball", 13},
    {"normalball", 14},
    {"fireball", 18},
    {"railball", 17},
    {"expandboard", 19},
    {"shrinkboard", 20},
    {"ballcatch", 25},
    {"extralife", 21},
    {"skull", 22},
    {"threeball", 15},
    {"nextlevel", 23},
    {"laser", 24},
    {"cannon", 26},
    {"superthreeball", 16},
    {"thousandpts", 31},
    {"randombonus", -1},
    {"trailbricks", 33},
    {"bonuscatch", 32},
    {"barrier", 34},
    {"droid", 35},
    {"madreflections", 36},
    {"eightball", 40},
    {"aimball", 41},
};

const std::string& KindName(int kind)
{
    // Built once on the first call and kept, so the returned reference stays valid for callers.
    // The index is not checked here: callers pass 0, which gives the empty name, or a kind they
    // have tested.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const KindInfo& k : kKinds)
            v.emplace_back(k.name);
        return v;
    }();
    return names[static_cast<std::size_t>(kind)];
}

bool ValidKind(int kind)
{
    return kind >= 1 && kind <= kBonusKinds;
}

// The velocity scaled so that its length changes by delta; a ball at rest
// stays at rest (it has no direction to keep).
void ChangeSpeed(CBall& ball, float delta)
{
    CVector2& v = ball.Body().polygon.velocity;
    const float speed = std::sqrt(v.x * v.x + v.y * v.y);
    if (speed <= 0.0f)
        return;
    // Scaling both components by one factor keeps the direction: a speed of 300 with a delta of
    // -65 gives 235 / 300, about 0.783.
    const float f = (speed + delta) / speed;
    v.x *= f;
    v.y *= f;
}

// A copy of the source in play, its velocity turned by a radians, added to
// the world and the draw list.
CBall* CloneTurned(const CBall& source, float a)
{
    CBall* clone = source.Clone();
    if (!clone)
        return nullptr;
    // Set explicitly, so that the clone moves on its own even if the source is not in play.
    clone->inPlay = true;
    const CVector2 v = source.Body().polygon.velocity;
    const float c = std::cos(a), s = std::sin(a);
    // The standard rotation of a vector: with a at 45 degrees, (100, 0) becomes about (70.7,
    // 70.7). The length is unchanged, so a clone is as fast as its source.
    clone->Body().polygon.velocity = CVector2(v.x * c - v.y * s, v.x * s + v.y * c);
    World().AddBall(clone);
    Engine().AddDrawable(clone);
    return clone;
}

bool BelowBallCap()
{
    // True up to 26 balls, so the clone made after a passed test can bring the world to exactly
    // 27. Test again before each further clone.
    return World().Balls().size() < static_cast<std::size_t>(CBonus::kMaxBalls);
}

} // namespace

int BonusKindFromName(const std::string& name)
{
    for (int k = 1; k <= kBonusKinds; ++k) {
        if (name == kKinds[k].name)
            return k;
    }
    return kBonusNone;
}

const std::string& BonusNameFromKind(int kind)
{
    return KindName(ValidKind(kind) ? kind : 0);
}

int BonusCatchSound(int kind)
{
    return ValidKind(kind) ? kKinds[kind].sound : -1;
}

CBonus::CBonus(int bonusKind, float x, float y) : m_body(std::make_unique<CCircleBody>())
{
    kind = bonusKind;
    SetKindTexture(kind);
    CRigidPolygon& p = m_body->polygon;
    p.position = CVector2(x, y);
    p.velocity = CVector2(0.0f, static_cast<float>(100 + crt::Rand() % 100));
    m_body->SetRadius(kRadius);
    p.SetMass(1.0f);
    layer = kLayer;
    Engine().AddDrawable(this);
    AudioManager::Instance().PlaySound(27, x, y);
    // Draw subtracts this from the same application clock to get the age for the fade.
    m_birthTime = static_cast<float>(ApplicationClock().GetTime());
}

CBonus::~CBonus()
{
    // Effects may read the body, which goes before the base's own clearing.
    ClearEffects();
    Engine().RemoveDrawable(this);
}

void CBonus::SetKindTexture(int textureKind)
{
    // The old picture goes first, so a failed lookup leaves none and Draw returns early instead of
    // showing the wrong kind.
    m_texture.reset();
    if (!ValidKind(textureKind)) {
        LogPrintf("- Wrong bonus type %i: cannot set texture", textureKind);
        return;
    }
    CTexture* t = Engine().FindTexture("bonus_" + KindName(textureKind));
    if (!t) {
        LogPrintf("- Bonus %i: missing texture", kind);
        return;
    }
    // The bonus owns a clone, so dropping its picture does not touch the engine's texture.
    m_texture = t->Clone();
}

void CBonus::Update(double ms)
{
    if (taken)
        return;
    CRigidPolygon& p = m_body->polygon;
    // Milliseconds become seconds because velocities are in pixels per second: 20 ms at 150 px/s
    // moves the bonus 3 px.
    const float f = static_cast<float>(ms * 0.001);
    p.position.x += p.velocity.x * f;
    p.position.y += p.velocity.y * f;
    const platform::Rect field = World().GetPlayfieldRect();
    const float x = p.position.x, y = p.position.y, r = m_body->GetRadius();
    // The whole circle must be outside before the bonus counts as gone: with radius 22 and a field
    // bottom at 700, y has to pass 722. Until then part of the picture may still be visible.
    if (x + r < static_cast<float>(field.left) || x - r > static_cast<float>(field.right))
        taken = true;
    else if (y + r < static_cast<float>(field.top) || y - r > static_cast<float>(field.bottom))
        taken = true;
    UpdateEffects(ms);
}

int CBonus::FadeInAlpha(double age)
{
    if (age >= 150.0)
        return 255;
    // The ramp starts at 53 so that a new bonus is faintly visible at once; an age of 75 ms gives
    // 100 + 53 = 153. Ages from 150 ms on have returned already. A clearly negative age, as after
    // a clock reset, falls out of range and shows fully: -75 ms gives -47, hence 255.
    const int alpha = static_cast<int>(age / 150.0 * 200.0 + 53.0);
    return alpha < 0 || alpha > 255 ? 255 : alpha;
}

void CBonus::Draw()
{
    if (!m_texture)
        return;
    const int alpha = FadeInAlpha(ApplicationClock().GetTime() - m_birthTime);
    const CRigidPolygon& p = m_body->polygon;
    const std::uint32_t colour = static_cast<std::uint32_t>(alpha) << 24 | 0xFFFFFFu;
    m_texture->Draw(static_cast<int>(p.position.x), static_cast<int>(p.position.y), p.angle,
                    nullptr, colour, nullptr, false);
}

// Adds turned copies of balls to the world, testing the cap before each copy. When the cap cuts a
// bonus short, the player gets milestone 2 and the copies made so far stay.
void CBonus::CloneBalls(int cloneKind)
{
    const std::vector<CBall*>& balls = World().Balls();
    if (balls.empty())
        return;
    constexpr float kQuarter = 3.14159265f / 4.0f;
    switch (cloneKind) {
    case kBonusThreeBall: {
        CBall* first = balls.front();
        // Both copies turn from the first ball's own velocity, which gives a fan of three
        // directions 45 degrees apart.
        for (float a : {kQuarter, -kQuarter}) {
            if (!BelowBallCap()) {
                Player().OnMilestone(2);
                return;
            }
            CloneTurned(*first, a);
        }
        return;
    }
    case kBonusSuperThreeBall: {
        // The count is fixed before cloning, because each clone enlarges the list being walked and
        // the loop would otherwise chase its own additions. Indexing the list afresh also avoids
        // iterators, which growth of the vector can invalidate. With room under the cap, 4 balls
        // become 12.
        const std::size_t n = balls.size();
        for (std::size_t i = 0; i < n; ++i) {
            CBall* source = World().Balls()[i];
            for (float a : {kQuarter, -kQuarter}) {
                if (!BelowBallCap()) {
                    Player().OnMilestone(2);
                    return;
                }
                CloneTurned(*source, a);
            }
        }
        return;
    }
    case kBonusEightBall: {
        // With the cap reached already nothing happens, not even the milestone.
        if (!BelowBallCap())
            return;
        const CBall* source = balls.front();
        // Each clone is the source of the next, so the turns add up to 45, 90 and so on to 315
        // degrees. With the first ball that makes eight evenly spread directions. A failed clone
        // is null and ends the chain.
        for (int i = 0; i < 7 && source; ++i) {
            if (!BelowBallCap()) {
                Player().OnMilestone(2);
                return;
            }
            source = CloneTurned(*source, kQuarter);
        }
        return;
    }
    default:
        return;
    }
}

int CBonus::DrawRandomKind()
{
    // Draws again until a kind is accepted. Of the 25 kinds, 21 pass at once, extralife and skull
    // pass one time in three and nextlevel one in a hundred, a total weight of about 21.68. An
    // ordinary kind thus comes up in about 4.6 % of results, extralife in 1.5 % and nextlevel in
    // 0.05 %. The second random number is drawn just for the restricted kinds.
    for (;;) {
        const int k = crt::Rand() % kBonusKinds + 1;
        if (k == kBonusRandom)
            continue;
        if (k == kBonusNextLevel && crt::Rand() % 100 != 0)
            continue;
        if ((k == kBonusExtraLife || k == kBonusSkull) && crt::Rand() % 3 != 0)
            continue;
        return k;
    }
}

// Carries out the catch in a fixed order: settle the kind, announce it, run its effect, then score
// and retire the bonus. The side matters just for the expand and shrink pair; weapons and board
// effects go to the bottom board whichever board made the catch.
int CBonus::Apply(int side)
{
    CWorld& world = World();
    // Settled before anything reads the kind, so sound, name picture, effect and score all belong
    // to the drawn kind.
    if (kind == kBonusRandom)
        kind = DrawRandomKind();
    const bool cleared = world.IsLevelCleared();
    const int sound = BonusCatchSound(kind);
    // A nextlevel caught after the level is cleared has no effect left, so it stays silent, though
    // its name still appears and it still scores.
    if (sound >= 0 && !(kind == kBonusNextLevel && cleared))
        AudioManager::Instance().PlaySound(sound);
    if (ValidKind(kind))
        CDisplay::Instance().Show("bonus_" + KindName(kind) + "_name_tex", 3000.0, 5);

    CBoard* bottom = world.GetBoard(CBoard::kBottom);
    const std::vector<CBall*>& balls = world.Balls();
    switch (kind) {
    case kBonusSlowBall:
    case kBonusFastBall:
        for (CBall* b : balls)
            ChangeSpeed(*b, kind == kBonusSlowBall ? -65.0f : 65.0f);
        break;
    case kBonusSmallBall:
        for (CBall* b : balls)
            if (b->sizeClass > 0)
                b->SetSize(b->sizeClass - 1);
        break;
    case kBonusNormalBall:
        for (CBall* b : balls)
            if (b->sizeClass < 4)
                b->SetSize(b->sizeClass + 1);
        break;
    case kBonusFireBall:
    case kBonusRailBall:
        for (CBall* b : balls)
            b->SetKind(kind == kBonusFireBall ? 1 : 2);
        break;
    case kBonusExpandBoard:
    case kBonusShrinkBoard: {
        // A side board grows the left and right pair; the bottom or top one
        // the bottom and top pair, so the droid follows the bottom board.
        const bool sideways = side == CBoard::kRight || side == CBoard::kLeft;
        const int pair[2] = {sideways ? CBoard::kLeft : CBoard::kBottom,
                             sideways ? CBoard::kRight : CBoard::kTop};
        for (int s : pair) {
            if (CBoard* board = world.GetBoard(s)) {
                if (kind == kBonusExpandBoard)
                    board->Grow();
                else
                    board->Shrink();
            }
        }
        break;
    }
    case kBonusBallCatch:
    case kBonusLaser:
    case kBonusCannon:
        if (bottom)
            bottom->SetWeapon(kind == kBonusBallCatch ? CBoard::kMagnet
                              : kind == kBonusLaser   ? CBoard::kLaser
                                                      : CBoard::kCannon);
        break;
    case kBonusExtraLife:
        ++Player().lives;
        break;
    case kBonusSkull:
        // Ignored once the level is cleared, so a late skull cannot spoil a won level.
        if (!cleared) {
            Player().SetSkullFlag();
            for (int s = 0; s < CWorld::kSides; ++s) {
                if (CBoard* board = world.GetBoard(s)) {
                    board->ClearEffects();
                    // Held balls are launched before the top board is marked dead, because a
                    // board's destructor marks the balls it still holds for deletion.
                    board->ReleaseBalls();
                }
            }
            if (CBoard* top = world.GetBoard(CBoard::kTop))
                top->dead = true;
        }
        break;
    case kBonusThreeBall:
    case kBonusSuperThreeBall:
    case kBonusEightBall:
        CloneBalls(kind);
        break;
    case kBonusNextLevel:
        if (!cleared) {
            world.endedByRequest = true;
            world.levelCleared = true;
        }
        break;
    case kBonusThousandPts:
        Player().AddScore(1000);
        break;
    case kBonusTrailBricks:
        // The effect is made anew for each ball, so no two balls share one.
        for (CBall* b : balls)
            b->AddEffect(EffectLinks().createTrailBricksEffect(b, nullptr));
        break;
    case kBonusBonusCatch:
        if (bottom)
            bottom->AddEffect(EffectLinks().createBonusCatchEffect(bottom));
        break;
    case kBonusBarrier:
        world.AddBarrier();
        break;
    case kBonusDroid:
        if (bottom) {
            CBoard* top = world.GetBoard(CBoard::kTop);
            // The cast gives null both for an empty slot and for an ordinary board, so the next
            // branch tests the slot itself before making a droid.
            if (CDroid* droid = dynamic_cast<CDroid*>(top)) {
                droid->Restart();
            } else if (!top) {
                CDroid* made = new CDroid(*bottom);
                world.SetBoard(CBoard::kTop, made);
                if (CLightManager::Instance().IsOn())
                    made->AddShadow();
            }
            // An ordinary board in the top slot stays: only a droid restarts.
        }
        break;
    case kBonusMadReflections:
        if (bottom)
            bottom->AddEffect(EffectLinks().createMadReflectionsEffect());
        break;
    case kBonusAimBall:
        // Unlike madreflections, aimball is not handed out once the level is cleared.
        if (bottom && !cleared)
            bottom->AddEffect(EffectLinks().createAimBallEffect());
        break;
    default:
        LogPrintf("- Wrong bonus type %i: cannot apply bonus", kind);
        break;
    }

    // Thousandpts has paid its 1000 above and gets no extra 10. An unknown kind was just logged,
    // yet still scores and counts as caught.
    if (kind != kBonusThousandPts)
        Player().AddScore(10);
    const int caught = ++Player().bonusesCaught;
    // Clearing the kind comes last, since the switch and the score test above still read it.
    kind = kBonusNone;
    taken = true;
    return caught;
}
