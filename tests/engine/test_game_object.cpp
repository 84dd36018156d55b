// The effect list of game objects: ownership, lookups by name, deferred death.
#include "engine/game_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Shared by all tests in this file, so each test clears it before it creates probes.
std::vector<std::string> g_events;

// The name passed to CEffect is what lookups compare; the id appears only in g_events and tells
// apart two probes of the same name.
struct Probe : CEffect {
    Probe(std::string n, std::string tag) : CEffect(std::move(n)), id(std::move(tag)) {}
    ~Probe() override { g_events.push_back("delete " + id); }
    void Update(double ms) override
    {
        g_events.push_back("update " + id + " " + std::to_string(static_cast<int>(ms)));
        // Only marks the probe. Deleting it is left to the object that owns it, in a later
        // UpdateEffects.
        if (dieInUpdate)
            dead = true;
    }
    std::string id;
    bool dieInUpdate = false;
};

struct Object : CGameObject {
    void Draw() override {}
};

TEST(GameObject, RemoveFindAndHasTakeTheFirstMatchByExactName)
{
    g_events.clear();
    Object o;
    o.AddEffect(nullptr); // ignored
    EXPECT_EQ(o.EffectCount(), 0u);
    // The object owns both probes once they are added. These pointers serve only for comparison
    // and dangle after the removals below.
    auto* first = new Probe("Fade Effect", "first");
    auto* second = new Probe("Fade Effect", "second");
    o.AddEffect(first);
    o.AddEffect(new Probe("Trail Effect", "trail"));
    o.AddEffect(second);

    EXPECT_EQ(o.FindEffect("Fade Effect"), first);
    EXPECT_EQ(o.FindEffect("fade effect"), nullptr) << "case matters";
    EXPECT_EQ(o.FindEffect("Fade"), nullptr) << "whole names only";
    EXPECT_FALSE(o.HasEffect("Fade Effect "));

    // The list is first, trail, second. The first call deletes first, the next one deletes second,
    // and the third finds no match left and returns false.
    EXPECT_TRUE(o.RemoveEffect("Fade Effect"));
    EXPECT_TRUE(o.RemoveEffect("Fade Effect"));
    EXPECT_FALSE(o.RemoveEffect("Fade Effect"));
    // Checked while the object still exists, so the deletions come from RemoveEffect itself and
    // not from the destructor.
    EXPECT_EQ((std::vector<std::string>{"delete first", "delete second"}), g_events);
    EXPECT_TRUE(o.HasEffect("Trail Effect"));
}

TEST(GameObject, DeadEffectsStayFoundUntilTheNextUpdate)
{
    g_events.clear();
    {
        Object o;
        o.UpdateEffects(13.0); // empty list: nothing happens
        EXPECT_TRUE(g_events.empty());

        auto* dying = new Probe("Laser Effect", "laser");
        dying->dieInUpdate = true;
        o.AddEffect(dying);
        o.AddEffect(new Probe("Cannon Effect", "cannon"));

        // The laser marks itself dead during this pass, yet the cannon behind it still gets its
        // update.
        o.UpdateEffects(13.0);
        EXPECT_EQ(o.FindEffect("Laser Effect"), dying) << "dead but not deleted yet";
        // An effect added dead goes at the next update like one that died.
        auto* later = new Probe("Aim", "aim");
        later->dead = true;
        o.AddEffect(later);
        // One walk in list order does both jobs: the laser is deleted without another update, the
        // cannon is updated with 7, then aim is deleted without ever being updated. From here on
        // dying and later dangle, so the checks go by name.
        o.UpdateEffects(7.0);
        EXPECT_FALSE(o.HasEffect("Laser Effect"));
        EXPECT_FALSE(o.HasEffect("Aim"));
        // Destruction deletes the rest in list order.
        o.AddEffect(new Probe("", "tail"));
    }
    const std::vector<std::string> expected = {
        "update laser 13", "update cannon 13", "delete laser", "update cannon 7",
        "delete aim",      "delete cannon",    "delete tail",
    };
    EXPECT_EQ(expected, g_events);
}

// An effect that is also a drawable, in either base order, must be deletable
// through its effect side.
struct EffectFirst : CEffect, CDrawable {
    EffectFirst() : CEffect("Fall Effect") {}
    ~EffectFirst() override { g_events.push_back("effect-first gone"); }
    void Update(double) override {}
    void Draw() override {}
};
// CEffect is the second base here, so its pointer normally differs from the start of the object.
// Deleting through it works only because the destructor is virtual.
struct DrawableFirst : CDrawable, CEffect {
    DrawableFirst() : CEffect("Cannon Effect") {}
    ~DrawableFirst() override { g_events.push_back("drawable-first gone"); }
    void Update(double) override {}
    void Draw() override {}
};

TEST(GameObject, OwnsEffectsOfBothBaseOrders)
{
    g_events.clear();
    {
        Object o;
        o.AddEffect(new EffectFirst);
        o.AddEffect(new DrawableFirst);
        // A cast sideways from the effect base to its sibling, which works because the complete
        // object derives from both.
        EXPECT_NE(dynamic_cast<CDrawable*>(o.FindEffect("Cannon Effect")), nullptr);
    }
    EXPECT_EQ((std::vector<std::string>{"effect-first gone", "drawable-first gone"}), g_events);
}

} // namespace
