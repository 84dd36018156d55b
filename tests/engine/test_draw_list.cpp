// The draw list: order by layer, moves on re-add, deferred unlinking.
#include "engine/draw_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

std::string g_drawn;

struct Named : CDrawable {
    Named(char n, int l) : name(n) { layer = l; }
    void Draw() override
    {
        g_drawn += name;
        if (onDraw)
            onDraw();
    }
    char name;
    std::function<void()> onDraw;
};

std::string Frame(CDrawList& list)
{
    g_drawn.clear();
    list.Walk();
    return g_drawn;
}

TEST(DrawList, OrdersByLayerThenAddition)
{
    struct Case {
        const char* what;
        std::vector<std::pair<char, int>> adds;
        const char* drawn;
    };
    const Case cases[] = {
        {"lower layer first, equal layers by addition", {{'A', 20}, {'B', 10}, {'C', 20}}, "BAC"},
        {"negative layers sort below zero", {{'A', 0}, {'B', -5}, {'C', 100000}}, "BAC"},
        {"equal layers keep addition order", {{'A', 5}, {'B', 5}, {'C', 5}}, "ABC"},
        {"empty list draws nothing", {}, ""},
    };
    for (const Case& c : cases) {
        CDrawList list;
        std::vector<std::unique_ptr<Named>> items;
        for (auto [n, l] : c.adds) {
            items.push_back(std::make_unique<Named>(n, l));
            EXPECT_TRUE(list.Add(items.back().get()));
        }
        EXPECT_EQ(Frame(list), c.drawn) << c.what;
    }
}

TEST(DrawList, ReAddMovesAndRemovalMarksUntilTheNextWalk)
{
    CDrawList list;
    Named a('A', 10), b('B', 20), c('C', 30);
    list.Add(&a);
    list.Add(&b);
    list.Add(&c);

    // Re-adding with a new layer moves the drawable: drawn once, at its new place.
    a.layer = 40;
    list.Add(&a);
    EXPECT_EQ(list.Count(), 4u); // the old entry lingers, marked
    EXPECT_EQ(Frame(list), "BCA");
    EXPECT_EQ(list.Count(), 3u); // unlinked by the walk

    // Removing marks only; the entry goes at the next walk.
    EXPECT_TRUE(list.Remove(&b));
    EXPECT_FALSE(list.Remove(&b)) << "a second removal finds no live entry";
    EXPECT_EQ(list.Count(), 3u);
    EXPECT_EQ(Frame(list), "CA");
    EXPECT_EQ(list.Count(), 2u);

    // Removed and added again before the frame: drawn once.
    list.Remove(&c);
    list.Add(&c);
    EXPECT_EQ(Frame(list), "CA");

    // Removing what is not listed changes nothing.
    Named stranger('X', 0);
    EXPECT_FALSE(list.Remove(&stranger));

    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(Frame(list), "");
}

TEST(DrawList, DrawMayAddAndRemoveDuringTheWalk)
{
    CDrawList list;
    Named a('A', 10), b('B', 20), c('C', 30), behind('L', 25), before('F', 5);
    list.Add(&a);
    list.Add(&b);
    list.Add(&c);
    // A removes B (before its turn: not drawn), adds one behind it (drawn
    // this frame) and one in front (next frame); C removes itself.
    a.onDraw = [&] {
        list.Remove(&b);
        list.Add(&behind);
        list.Add(&before);
    };
    c.onDraw = [&] { list.Remove(&c); };
    EXPECT_EQ(Frame(list), "ALC");
    a.onDraw = nullptr;
    EXPECT_EQ(Frame(list), "FAL");

    // A marked entry is never touched again: the drawable may already be gone.
    auto doomed = std::make_unique<Named>('D', 15);
    list.Add(doomed.get());
    list.Remove(doomed.get());
    doomed.reset();
    EXPECT_EQ(Frame(list), "FAL");
}

} // namespace
