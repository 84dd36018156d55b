// Mad reflections, trail bricks, a dropped brick's lifetime and bonus
// catching on a clock and a generator the test sets.
#include "tests/effects/object_effects_fixture.h"

#include "effects/timed_effects.h"
#include "engine/declarations.h"
#include "world/body.h"
#include "world/bonus.h"
#include "world/episodes.h"
#include "world/player.h"

#include <cmath>

namespace
{

using effects_test::GameEffectsTest;
using effects_test::Owner;

// The lifetime counts from the second AddEffect. It comes 5000 ms after the first, so the effect
// is still alive 20000 ms after the first one was added. The flag bit and logo slot 5 are shared
// state, so removing the older effect must not leave them cleared while the newer one runs.
TEST_F(GameEffectsTest, ASecondMadReflectionsRestartsTheTimeAndKeepsTheBitSet)
{
    Board().AddEffect(new CMadReflectionsEffect());
    EXPECT_EQ(World().worldFlags.load() & 1, 1);
    EXPECT_TRUE(CBonusLogos::Instance().GetSlot(5).shown);
    clock.now += 5000.0;
    Board().UpdateEffects(13.0);
    Board().AddEffect(new CMadReflectionsEffect());
    EXPECT_EQ(Board().EffectCount(), 1u) << "the older one is gone";
    EXPECT_EQ(World().worldFlags.load() & 1, 1);
    EXPECT_TRUE(CBonusLogos::Instance().GetSlot(5).shown);
    clock.now += 15000.0;
    Board().UpdateEffects(13.0);
    EXPECT_EQ(Board().EffectCount(), 1u) << "15000 ms from the second";
    EXPECT_EQ(World().worldFlags.load() & 1, 1);
    // The limit is strict: at exactly 15000 ms the effect lives, at 15001 it expires. Removal then
    // takes two updates, one that marks it dead and one that drops it from the list.
    clock.now += 1.0;
    Board().UpdateEffects(13.0); // dies
    Board().UpdateEffects(13.0); // deleted
    EXPECT_EQ(Board().EffectCount(), 0u);
    EXPECT_EQ(World().worldFlags.load() & 1, 0);
    EXPECT_FALSE(CBonusLogos::Instance().GetSlot(5).shown);
}

TEST_F(GameEffectsTest, TrailBricksDropEvery500MsOfFlightAndCarryOverToAClone)
{
    // No bonus brick declared: the drops pass without bricks.
    CBall* ball = Ball(300.0f, 400.0f, 0.0f, -200.0f);
    ball->AddEffect(new CTrailBricksEffect(ball, nullptr));
    auto* trail = dynamic_cast<CTrailBricksEffect*>(ball->FindEffect("Trail Bricks Effect"));
    ASSERT_NE(trail, nullptr);
    const double start = clock.now;
    EXPECT_EQ(trail->NextDrop(), start + 500.0);

    // Held by the board for 300 ms: the drop moves by as much.
    clock.now += 100.0;
    // This update while in play comes first so that only the 300 ms of holding count. The drop
    // moves from 500 to 800, not to 900.
    trail->Update(13.0);
    ball->inPlay = false;
    clock.now += 300.0;
    trail->Update(13.0);
    ball->inPlay = true;
    EXPECT_EQ(trail->NextDrop(), start + 800.0);
    clock.now = start + 800.0;
    trail->Update(13.0);
    // The first drop leaves three, so a fresh effect starts with four.
    EXPECT_EQ(trail->DropsLeft(), 3);
    clock.now += 500.0;
    trail->Update(13.0);
    EXPECT_EQ(trail->DropsLeft(), 2);
    // The second drop fell at start + 1300, so the third is due at start + 1800. The clock now
    // stands at start + 1680, which leaves the 120 ms checked below.
    clock.now += 380.0;

    // A clone carries on: two left, the next due in 120 ms. The ball's own
    // effect as the source is read before it is replaced.
    CBall* clone = Ball(310.0f, 400.0f, 0.0f, -200.0f);
    clone->AddEffect(new CTrailBricksEffect(clone, trail));
    auto* copy = dynamic_cast<CTrailBricksEffect*>(clone->FindEffect("Trail Bricks Effect"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->DropsLeft(), 2);
    EXPECT_EQ(copy->NextDrop() - clock.now, 120.0);
    // From here on `trail` dangles and only `again` may be used. The new effect has to copy the
    // drops left and the due time before the old one goes.
    auto* again = new CTrailBricksEffect(ball, trail); // deletes trail
    ball->AddEffect(again);
    EXPECT_EQ(ball->EffectCount(), 1u);
    EXPECT_EQ(again->DropsLeft(), 2);

    // Only 120 ms remained, so a step of 500 ms passes the due time on both rounds and uses up the
    // last two drops.
    for (int i = 0; i < 2; ++i) {
        clock.now += 500.0;
        again->Update(13.0);
    }
    EXPECT_EQ(again->DropsLeft(), 0);
    // Using the last drop does not end the effect; the next update finds none left and marks it
    // dead.
    EXPECT_FALSE(again->dead);
    again->Update(13.0);
    EXPECT_TRUE(again->dead);
    EXPECT_TRUE(World().Bricks().empty());
    EXPECT_EQ(StandardParticles()->Count(), 0);
}

TEST_F(GameEffectsTest, ATrailBrickDropIsTheEpisodesBonusBrickWithABurst)
{
    Engine().dataVersion = 110;
    Write("eps.txt", "episode name e bonus_brick tb_brick end_episode\n");
    // The list is shared by the whole process. Clearing it first makes the episode in the file
    // number 0, the index used below.
    CEpisodeList::Instance().Clear();
    {
        CCommandLoader loader("eps.txt", -1);
    }
    ASSERT_EQ(CEpisodeList::Instance().GetBonusBrick(0), "tb_brick");
    std::unique_ptr<CBrick> prototype(world_test::MakeBrick(0.0f, 0.0f));
    // The name has to match the episode's bonus_brick entry, and it is set before the prototype is
    // moved away.
    prototype->name = "tb_brick";
    ASSERT_TRUE(AddBrickPrototype(std::move(prototype)));
    Player().episode = 0;

    CBall* ball = Ball(300.0f, 400.0f, 0.0f, -200.0f);
    // Kept on the stack and not added to the ball, so only the explicit Update below can cause a
    // drop.
    CTrailBricksEffect trail(ball, nullptr);
    clock.now += 500.0;
    trail.Update(13.0);
    ASSERT_EQ(World().Bricks().size(), 1u);
    CBrick* brick = World().Bricks().front();
    EXPECT_EQ(brick->GetPosition().x, 300.0f);
    EXPECT_EQ(brick->GetPosition().y, 400.0f);
    EXPECT_FALSE(brick->solid.load()) << "intangible for its first second";
    EXPECT_NE(brick->bonusKind, 19);
    const int burst = StandardParticles()->Count();
    EXPECT_GE(burst, 20);
    EXPECT_LT(burst, 30);

    // The episode list, the world and the prototypes outlive this test, so they are emptied for
    // the tests that follow.
    CEpisodeList::Instance().Clear();
    world_test::EmptyWorld();
    BrickPrototypes().clear();
}

TEST(TrailBrickKind, NeverTrailBricksAndRareKindsStayRare)
{
    int counts[26] = {};
    // A fixed seed makes the counts the same on each run, so the comparisons below cannot fail by
    // chance.
    crt::Srand(12345);
    for (int i = 0; i < 5000; ++i) {
        const int k = DrawTrailBrickBonusKind();
        // The range is asserted before k is used as an index; a value above 25 would write past
        // the end of counts.
        ASSERT_GE(k, 1);
        ASSERT_LE(k, 25);
        ++counts[k];
    }
    EXPECT_EQ(counts[19], 0);
    // The bounds are looser than the odds in the messages. With 200 draws of kind 1, odds of 1 in
    // 25 give about 8 of kind 13, against a limit of 40.
    EXPECT_LT(counts[13], counts[1] / 5) << "next level 1 in 25";
    EXPECT_LT(counts[25], counts[1] / 3) << "aim ball 1 in 7";
    EXPECT_LT(counts[10], counts[1] / 2) << "extra life 1 in 5";
    EXPECT_LT(counts[5], counts[1]) << "fire ball 1 in 3";
}

TEST_F(GameEffectsTest, BrickLifetimeKeepsTheBrickIntangibleUntilItsEnd)
{
    CBrick* brick = Brick(300.0f, 300.0f);
    brick->AddEffect(new CBrickLifetimeEffect(brick, 1000.0));
    EXPECT_FALSE(brick->solid.load());
    // The period is one more than the countdown, which starts at the full lifetime.
    EXPECT_EQ(brick->blinkPeriod, 1001);
    EXPECT_EQ(brick->blinkCountdown, 1000);
    clock.now += 999.0;
    brick->UpdateEffects(13.0);
    EXPECT_FALSE(brick->solid.load());
    clock.now += 1.0;
    // Here the end is inclusive: at exactly 1000 ms the brick turns solid and its blinking is
    // switched off.
    brick->UpdateEffects(13.0);
    EXPECT_TRUE(brick->solid.load());
    EXPECT_EQ(brick->blinkPeriod, 0);
}

// Records, when it dies, whether its owner was still a whole brick (not
// already down to its game-object base, its brick members gone).
class OwnerProbe final : public CEffect
{
  public:
    OwnerProbe(CGameObject* owner, bool& bodyAlive) : m_owner(owner), m_bodyAlive(bodyAlive) {}
    ~OwnerProbe() override
    {
        // Once the CBrick destructor has finished, the object's dynamic type is only its base and
        // this cast gives null. That is how the probe notices effects being cleared too late.
        auto* brick = dynamic_cast<CBrick*>(m_owner);
        m_bodyAlive = brick && brick->GetBody() != nullptr;
    }
    void Update(double) override {}

  private:
    CGameObject* m_owner;
    // A reference to the test's own variable, because the probe is gone by the time the result is
    // read.
    bool& m_bodyAlive;
};

TEST_F(GameEffectsTest, ABrickDeletedWithinItsLifetimeClearsItsEffectsFirst)
{
    auto* brick = world_test::MakeBrick(300.0f, 300.0f);
    // Starts false, so the test also fails if the probe is never destroyed.
    bool bodyAlive = false;
    brick->AddEffect(new CBrickLifetimeEffect(brick, 1000.0));
    brick->AddEffect(new OwnerProbe(brick, bodyAlive));
    delete brick; // the lifetime effect writes to the brick as it goes
    EXPECT_TRUE(bodyAlive);
}

TEST(BonusCatch, SteeredVelocityReachesTheBoardAndStaysWithin400)
{
    struct Row {
        float dx, dy, vy, vx;
    };
    // The speed is dx divided by the time to fall, |dy| / vy. In the first row 200 / 100 gives 2
    // s, and 100 / 2 gives 50. In the third, 0.1 s would need 10000, so it is capped at 400. With
    // dy at 0 the time is 0: a sideways distance still gives the cap, and no distance gives 0.
    const Row rows[] = {
        {100.0f, -200.0f, 100.0f, 50.0f}, // there when it gets down
        {-60.0f, -300.0f, 150.0f, -30.0f},
        {1000.0f, -10.0f, 100.0f, 400.0f}, // capped toward the board
        {-1000.0f, -10.0f, 100.0f, -400.0f},
        {5.0f, 0.0f, 100.0f, 400.0f}, // level with the board
        {0.0f, 0.0f, 100.0f, 0.0f},   // on it: no NaN
    };
    for (const Row& r : rows) {
        const float vx = BonusCatchVelocity(r.dx, r.dy, r.vy);
        EXPECT_FALSE(std::isnan(vx));
        EXPECT_FLOAT_EQ(vx, r.vx) << r.dx << " " << r.dy;
    }
    const int steered[] = {4, 5, 6, 7, 9, 10, 12, 14, 15, 16, 17, 20, 21, 22, 24};
    // Kinds 0 and 26 lie just outside the range of 1 to 25 that trail bricks draw from, and must
    // not steer.
    for (int kind = 0; kind <= 26; ++kind)
        EXPECT_EQ(BonusCatchSteers(kind),
                  std::find(std::begin(steered), std::end(steered), kind) != std::end(steered))
            << kind;
}

TEST_F(GameEffectsTest, BonusCatchSteersFallingBonusesButNeverTheSkull)
{
    // Kind 4 is in the steered list above and kind 11 is not. Both start at the same place and
    // speed, so the kind alone makes the difference.
    auto* ball = new CBonus(4, 200.0f, 300.0f);
    auto* skull = new CBonus(11, 200.0f, 300.0f);
    ball->Body().polygon.velocity = {0.0f, 100.0f};
    skull->Body().polygon.velocity = {0.0f, 100.0f};
    World().AddBonus(ball);
    World().AddBonus(skull);
    Board().AddEffect(new CBonusCatchEffect(&Board()));
    EXPECT_TRUE(CBonusLogos::Instance().GetSlot(9).shown);
    Board().AddEffect(new CBonusCatchEffect(&Board()));
    EXPECT_EQ(Board().EffectCount(), 1u);
    Board().UpdateEffects(13.0);
    // Negative while the bonus is above the board, since y grows downward; hence the fabs in the
    // expected speed.
    const float dy = 300.0f - Board().Y();
    EXPECT_FLOAT_EQ(ball->Body().polygon.velocity.x,
                    (Board().X() - 200.0f) * 100.0f / std::fabs(dy));
    EXPECT_EQ(skull->Body().polygon.velocity.x, 0.0f);
    Board().ClearEffects();
    EXPECT_FALSE(CBonusLogos::Instance().GetSlot(9).shown);
}

} // namespace
