// Particle systems: colours over a life, emitters, aging on a clock the test
// sets, batching through the ring, and additive point sprites on screen.
#include "tests/effects/effects_fixture.h"

#include "engine/texture.h"
#include "zrt/crt.h"

#include <cmath>
#include <functional>
#include <memory>

namespace
{

using effects_test::EffectsTest;
using platform::Color;

// Fade multiplies all four channels by 1 − age/life and cuts the result: half way 0xFF becomes
// 0x7F and 0x80 becomes 0x40. Fire keeps alpha and blue, takes red down at the same rate and green
// twice as fast.
TEST(ParticleColours, FadeAndFireRampsOverALife)
{
    struct Row {
        const char* what;
        bool fire;
        Color start;
        double age;
        float life;
        Color expected;
    };
    // A quarter into a fire life red is 255 · 0.75 = 191 (0xBF) and green 128 · 0.5 = 64 (0x40).
    // An age beyond the life counts as the end, and so does a life of 0, which must not be divided
    // by.
    const Row rows[] = {
        {"fade at birth", false, 0xFF8040C0u, 0, 400, 0xFF8040C0u},
        {"fade half way", false, 0xFF8040C0u, 200, 400, 0x7F402060u},
        {"fade at the end", false, 0xFF8040C0u, 400, 400, 0x00000000u},
        {"fade past the end", false, 0xFF8040C0u, 900, 400, 0x00000000u},
        {"fade with no life is over", false, 0xFF8040C0u, 0, 0, 0x00000000u},
        {"fire at birth", true, 0xFFFF8020u, 0, 400, 0xFFFF8020u},
        {"fire a quarter in: green half gone", true, 0xFFFF8020u, 100, 400, 0xFFBF4020u},
        {"fire half way: green gone", true, 0xFFFF8020u, 200, 400, 0xFF7F0020u},
        {"fire at the end keeps blue", true, 0xFFFF8020u, 400, 400, 0xFF000020u},
        {"fire with no life is over", true, 0xFFFF8020u, 0, 0, 0xFF000020u},
    };
    for (const Row& r : rows) {
        const Color got =
            r.fire ? FireColour(r.start, r.age, r.life) : FadeColour(r.start, r.age, r.life);
        EXPECT_EQ(got, r.expected) << r.what;
    }
}

// One system under test, made on the fixture's clock and told how to emit.
struct SystemCase {
    const char* what;
    float life;
    // Moves per second of the first particle.
    float vx, vy;
    // Chooses the ramp the half-life colour is compared with.
    bool fire;
    // Returns either one of the shared systems, which the test must not delete, or a new one that
    // it must.
    std::function<CDrawable*(const CClock*)> make;
    std::function<void(CDrawable*, int)> emit;
    std::function<int(CDrawable*)> count;
    // Returns a copy, so the particle as born can still be compared after later updates have
    // changed or dropped the original.
    std::function<CParticle(CDrawable*)> first;
};

// The cast is unchecked: the callbacks of a case must name the type its make returns.
template <class S> S* As(CDrawable* d)
{
    return static_cast<S*>(d);
}

// Sparks have a particle type of their own. Copying the common fields lets one set of checks serve
// all systems; fire stays false from the zero initialisation.
CParticle FromSpark(const CSparkParticle& s)
{
    CParticle p{};
    p.x = s.x;
    p.y = s.y;
    p.vx = s.vx;
    p.vy = s.vy;
    p.colour = s.colour;
    p.startColour = s.startColour;
    p.life = s.life;
    p.birth = s.birth;
    return p;
}

// The systems run through the same life: three particles born at 5000, compared at half life,
// still there half a millisecond before the end and gone at the end.
TEST_F(EffectsTest, EverySystemEmitsAgesFadesAndDiesOnItsClock)
{
    // The velocities are what the particles should really do, not what the emitter is told: sparks
    // are given −500 and fly at a sixth of it. Over half their life, 0.2 s, that is about −16.7
    // pixels.
    const std::vector<SystemCase> cases = {
        {"sparks", 400, 0, -500.0f / 6, false,
         [](const CClock*) -> CDrawable* { return SparkParticles(); },
         [](CDrawable* d, int n) {
             auto* s = As<CSparkParticles>(d);
             s->colour = 0xFF806040u;
             // Next to no spread, so the sparks fly straight up and the expected move has no
             // random part.
             s->spread = 0.0001f;
             s->dx = 0;
             // Set afresh before the emission because Emit overwrites the direction with its
             // sixth.
             s->dy = -500;
             s->Emit(n, 100, 100, 0);
         },
         [](CDrawable* d) { return As<CSparkParticles>(d)->Count(); },
         [](CDrawable* d) { return FromSpark(As<CSparkParticles>(d)->Particles().front()); }},
        {"trail", 400, 0, 0, false, [](const CClock*) -> CDrawable* { return TrailParticles(); },
         [](CDrawable* d, int n) {
             auto* t = As<CTrailParticles>(d);
             t->colour = 0xFF806040u;
             t->fire = false;
             t->spreadBase = 4;
             // Equal limits take the chance out of the life, so the time of death is known
             // exactly.
             t->lifeMin = t->lifeMax = 400;
             t->Emit(n, 100, 100, 0);
         },
         [](CDrawable* d) { return As<CTrailParticles>(d)->Count(); },
         [](CDrawable* d) { return As<CTrailParticles>(d)->Particles().front(); }},
        {"fire trail", 400, 0, 0, true,
         [](const CClock*) -> CDrawable* { return TrailParticles(); },
         [](CDrawable* d, int n) {
             auto* t = As<CTrailParticles>(d);
             t->colour = 0xFF806040u;
             // The same shared system as in the row before. Its particles have all died by then,
             // so the count of three still holds.
             t->fire = true;
             t->spreadBase = 4;
             t->lifeMin = t->lifeMax = 400;
             t->Emit(n, 100, 100, 0);
         },
         [](CDrawable* d) { return As<CTrailParticles>(d)->Count(); },
         [](CDrawable* d) { return As<CTrailParticles>(d)->Particles().front(); }},
        {"standard", 500, 40, -20, false,
         [](const CClock*) -> CDrawable* { return StandardParticles(); },
         [](CDrawable* d, int n) {
             auto* s = As<CStandardParticles>(d);
             s->colour = 0xFF806040u;
             s->vx = 40;
             s->vy = -20;
             s->lifeMin = s->lifeMax = 500;
             s->Emit(n, 100, 100, 0);
         },
         [](CDrawable* d) { return As<CStandardParticles>(d)->Count(); },
         [](CDrawable* d) { return As<CStandardParticles>(d)->Particles().front(); }},
        {"fall", 300, 10, 30, false,
         [](const CClock* c) -> CDrawable* {
             // The fall system is not one of the shared ones: it needs the clock set here and is
             // deleted at the end of its turn.
             auto* f = new CFallParticles(nullptr);
             f->SetClock(c);
             return f;
         },
         [](CDrawable* d, int n) {
             auto* f = As<CFallParticles>(d);
             f->colour = 0xFF806040u;
             f->xMin = f->xMax = 100;
             f->yMin = f->yMax = 100;
             // With both limits equal the move is exact: in 0.15 s, 10 · 0.15 = 1.5 across and 30
             // · 0.15 = 4.5 down.
             f->vxMin = f->vxMax = 10;
             f->vyMin = f->vyMax = 30;
             f->lifeMin = f->lifeMax = 300;
             f->Emit(n, 0, 0, 0);
         },
         [](CDrawable* d) { return As<CFallParticles>(d)->Count(); },
         [](CDrawable* d) { return As<CFallParticles>(d)->Particles().front(); }},
    };
    for (const SystemCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every turn starts from the same time, which sets the clock back from the end of the turn
        // before.
        clock.now = 5000.0;
        CDrawable* system = c.make(&clock);
        // The updates are called on the concrete types. Whatever is not recognised is taken for a
        // fall system by an unchecked cast, so a new kind of system needs a branch of its own
        // here.
        auto update = [&] {
            if (auto* s = dynamic_cast<CSparkParticles*>(system))
                s->Update();
            else if (auto* t = dynamic_cast<CTrailParticles*>(system))
                t->Update();
            else if (auto* st = dynamic_cast<CStandardParticles*>(system))
                st->Update();
            else
                As<CFallParticles>(system)->Update();
        };
        // Brings the system to 5000 while nothing is in flight, so the next step covers the half
        // life and no earlier time.
        update();
        c.emit(system, 3);
        ASSERT_EQ(c.count(system), 3);
        const CParticle born = c.first(system);
        EXPECT_DOUBLE_EQ(born.birth, 5000.0);
        EXPECT_FLOAT_EQ(born.life, c.life);

        clock.now = 5000.0 + c.life / 2;
        update();
        ASSERT_EQ(c.count(system), 3);
        const CParticle half = c.first(system);
        const Color expected = c.fire ? FireColour(0xFF806040u, c.life / 2, c.life)
                                      : FadeColour(0xFF806040u, c.life / 2, c.life);
        EXPECT_EQ(half.colour, expected);
        // Half the life in seconds: life/2 milliseconds divided by 1000, so 500 ms gives 0.25 s
        // and the standard particles move by 10 and −5.
        const float dt = c.life / 2000;
        EXPECT_NEAR(half.x - born.x, c.vx * dt, 0.01f);
        EXPECT_NEAR(half.y - born.y, c.vy * dt, 0.01f);

        // Dead when its age equals its life, and dropped by the same update.
        clock.now = 5000.0 + c.life - 0.5;
        update();
        EXPECT_EQ(c.count(system), 3);
        clock.now = 5000.0 + c.life;
        update();
        EXPECT_EQ(c.count(system), 0);
        if (auto* f = dynamic_cast<CFallParticles*>(system))
            delete f;
    }
}

TEST_F(EffectsTest, SparksTakeASixthOfTheirDirectionWithinTheSpread)
{
    crt::Srand(7);
    CSparkParticles& sparks = *SparkParticles();
    sparks.dx = 0;
    sparks.dy = -500;
    sparks.colour = 0xFFFFFFFFu;
    sparks.Emit(50, 200, 200, 0);
    // Emit leaves the sixth in dx and dy: −500/6 = −83.333. A caller that wants the same speed
    // again has to set the direction again.
    EXPECT_FLOAT_EQ(sparks.dx, 0.0f);
    EXPECT_NEAR(sparks.dy, -83.333f, 0.001f);
    const float tenDegrees = 3.14159265f / 18;
    for (const CSparkParticle& p : sparks.Particles()) {
        // The spread turns the direction and leaves the speed alone, so all fifty are equally
        // fast. The angle is measured from straight up and may be ten degrees to either side.
        EXPECT_NEAR(std::hypot(p.vx, p.vy), 83.333f, 0.01f);
        EXPECT_LE(std::fabs(std::atan2(p.vx, -p.vy)), tenDegrees + 1e-5f);
        EXPECT_LE(std::fabs(p.x - 200), 2.0f);
        EXPECT_LE(std::fabs(p.y - 200), 2.0f);
        EXPECT_FLOAT_EQ(p.life, 400.0f);
    }
}

TEST_F(EffectsTest, TrailParticlesLieOnOneTurnWithinTheSpread)
{
    crt::Srand(11);
    CTrailParticles& trail = *TrailParticles();
    trail.spreadBase = 10;
    trail.lifeMin = 300;
    trail.lifeMax = 500;
    trail.Emit(4, 50, 60, 0);
    // The radius is 6.6, so the distances run from 0.4 · 6.6 = 2.64 to 1.4 · 6.6 = 9.24.
    const float r = 10 * 0.66f;
    float previous = 0;
    int i = 0;
    for (const CParticle& p : trail.Particles()) {
        const float dx = p.x - 50, dy = p.y - 60;
        const float distance = std::hypot(dx, dy);
        EXPECT_GE(distance, 0.4f * r - 1e-4f);
        EXPECT_LE(distance, 1.4f * r + 1e-4f);
        const float angle = std::atan2(dy, dx);
        if (i++ > 0) {
            float step = angle - previous;
            // atan2 jumps from pi to −pi. From 2.5 the next particle lies at 4.0725, reported as
            // −2.2107; the difference of −4.7107 plus a full turn is 1.5725 again.
            while (step < 0)
                step += 6.2831853f;
            // The emitter's turn is 6.29 and not exactly two pi. A quarter of the difference is
            // about 0.0017, more than the tolerance allows.
            EXPECT_NEAR(step, 6.29f / 4, 1e-3f);
        }
        previous = angle;
        EXPECT_GE(p.life, 300.0f);
        // Lives are whole milliseconds, with the upper limit left out.
        EXPECT_LT(p.life, 500.0f);
        EXPECT_EQ(p.life, std::trunc(p.life));
        EXPECT_EQ(p.vx, 0.0f);
    }
    // A single particle still lands at a random angle, not always at 0.
    std::vector<float> angles;
    // The angle is random, so one emission proves nothing; the check fails just when all four come
    // out the same.
    for (int k = 0; k < 4; ++k) {
        trail.Empty();
        trail.Emit(1, 0, 0, 0);
        const CParticle& p = trail.Particles().front();
        angles.push_back(std::atan2(p.y, p.x));
    }
    EXPECT_FALSE(angles[0] == angles[1] && angles[1] == angles[2] && angles[2] == angles[3]);
}

TEST_F(EffectsTest, ParticlesAgeToTheMillisecondAfterDaysOfRunning)
{
    // 83 hours in: a float clock would step by 32 ms here.
    clock.now = 3.0e8 + 0.25;
    CTrailParticles& trail = *TrailParticles();
    trail.SetClock(&clock);
    trail.colour = 0xFFFFFFFFu;
    trail.lifeMin = trail.lifeMax = 400;
    trail.Emit(1, 10, 10, 0);
    clock.now += 15.0;
    trail.Update();
    ASSERT_EQ(trail.Count(), 1);
    // 15 of 400 ms leaves 255 · 0.9625 = 245. A time rounded to 32 ms steps would miss this
    // colour.
    EXPECT_EQ(trail.Particles().front().colour, FadeColour(0xFFFFFFFFu, 15.0, 400));
    clock.now += 385.0;
    trail.Update();
    EXPECT_EQ(trail.Count(), 0);
}

TEST_F(EffectsTest, BatchesRunRoundTheRingWithinAFrame)
{
    CSparkParticles& sparks = *SparkParticles();
    sparks.colour = 0xFF010101u;
    // More than two batches: 512 + 512 + 276, so one Render has to go round three times.
    sparks.Emit(1300, 20, 20, 0);
    CTrailParticles& trail = *TrailParticles();
    trail.colour = 0xFF010101u;
    trail.lifeMin = trail.lifeMax = 400;
    trail.Emit(2500, 20, 20, 0);
    // Before the first Render the offset stands at the end of the ring, so the first batch starts
    // by wrapping to 0. After that it holds the start of the latest batch, not the next free
    // place.
    EXPECT_EQ(sparks.RingOffset(), 2048u);
    BeginFrame();
    sparks.Render(&Dev());
    // Three batches of 512 from the wrapped start: 0, 512, 1024.
    EXPECT_EQ(sparks.RingOffset(), 1024u);
    sparks.Render(&Dev());
    // On from there: 1536, then round to 0 and 512.
    EXPECT_EQ(sparks.RingOffset(), 512u);
    // The trail's one batch is the whole ring: always at 0.
    trail.Render(&Dev());
    EXPECT_EQ(trail.RingOffset(), 0u);
    EndFrame();
    EXPECT_TRUE(sparks.HasBuffer());
    EXPECT_FALSE(StandardParticles()->HasBuffer()) << "a system never drawn makes no buffer";
}

TEST_F(EffectsTest, PointSpritesAddUpAndIgnoreAStalePicture)
{
    CStandardParticles& burst = *StandardParticles();
    burst.colour = 0xFF400000u;
    // The clock does not move before the draw, so the points have age 0 and their full colours.
    burst.lifeMin = burst.lifeMax = 1000;
    // Two on one spot at 7.5 pixels, one alone.
    burst.Emit(2, 100.0f, 100.0f, 0.0f);
    burst.colour = 0xFF004000u;
    burst.Emit(1, 200.0f, 100.0f, 0.0f);
    // A green picture left on the stage by an earlier drawing: without a
    // picture of their own the points must not take it.
    CTextureEntry* green = Picture(4, 4, 0xFF00FF00u);
    ASSERT_NE(green, nullptr);
    float us, vs;
    BeginFrame();
    // Bound by hand to play the earlier drawing. The two scales come back through us and vs and
    // are not needed here.
    Dev().SetTexture(0, green->GetTextureForDraw(us, vs));
    std::uint32_t srcBefore = 0, destBefore = 0;
    Dev().GetRenderState(platform::RenderState::SrcBlend, srcBefore);
    Dev().GetRenderState(platform::RenderState::DestBlend, destBefore);
    burst.Draw();
    // Blending is back as it was: additive only inside the draw.
    std::uint32_t src = 0, dest = 0, sprite = 1;
    Dev().GetRenderState(platform::RenderState::SrcBlend, src);
    Dev().GetRenderState(platform::RenderState::DestBlend, dest);
    Dev().GetRenderState(platform::RenderState::PointSpriteEnable, sprite);
    EXPECT_EQ(src, srcBefore);
    EXPECT_EQ(dest, destBefore);
    EXPECT_EQ(sprite, 0u);
    EndFrame();
    // Red is 0x20 + 2 · 0x40 = 0xA0, and the single green point 0x20 + 0x40 = 0x60. A point at 100
    // covers 96.25 to 103.75, which takes in 96 and 103 but not 105.
    const Probe probes[] = {
        {100, 100, 0xA02020u, "two red points add to the background"},
        {103, 100, 0xA02020u, "a 7.5 pixel point reaches 3 pixels right"},
        {96, 97, 0xA02020u, "and 3 up and left"},
        {105, 100, 0x202020u, "but not 5"},
        {200, 100, 0x206020u, "the green point adds once"},
        {150, 100, 0x202020u, "nothing between"},
    };
    ExpectPixels(probes);
}

TEST_F(EffectsTest, PicturesComeFromTheDeclarationsAndAMissingOneLeavesNone)
{
    // The file and its declaration come before SetParticleTextures, which looks the names up at
    // the time of the call.
    Write("spark.ppm", engine_draw_test::Ppm(2, 2, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}));
    CTexture::OnDefTex("name spark_texture file spark.ppm");
    SetParticleTextures();
    ASSERT_NE(Engine().FindTexture("spark_texture"), nullptr);
    EXPECT_EQ(SparkParticles()->Texture(), Engine().FindTexture("spark_texture")->Entry());
    // Checked just when no such picture is declared, because a declared one would rightly be
    // taken.
    if (!Engine().FindTexture("trail_texture"))
        EXPECT_EQ(TrailParticles()->Texture(), nullptr);
}

} // namespace
