// The software cursor and ShowCursor.
#include "api_fixture.h"

#include "api/api_links.h"
#include "engine/engine.h"
#include "engine/subsystem_links.h"
#include "engine/texture.h"
#include "engine/visual.h"
#include "frontend/cursor.h"

#include <algorithm>
#include <iterator>

using namespace api_test;

namespace
{

class Cursor : public ApiTest
{
  protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        // Textures declared to the engine stay there from test to test, so a static initialiser
        // declares these two once for the whole run.
        static const bool declared = [] {
            ::Engine().RegisterTexture(new CTexture("test_cursor_a", "cursor_a.png"));
            ::Engine().RegisterTexture(new CTexture("test_cursor_b", "cursor_b.png"));
            return true;
        }();
        (void)declared;
        // The cursor is a single shared object and may still hold the picture of the test before.
        CCursor::Instance().ClearTexture();
    }
    std::string Shown()
    {
        CTexture* t = CCursor::Instance().Texture();
        return t ? t->Name() : "none";
    }
};

TEST_F(Cursor, ShowCursorSetsKeepsAndClearsThePointer)
{
    // The steps build on each other. An unknown name, or no name, keeps the picture shown before;
    // any first argument but 0 shows the named one; 0 clears it, even when a name follows.
    struct Step {
        const char* call;
        const char* shown;
    } steps[] = {
        {"ShowCursor()", "none"},
        {"ShowCursor(1, \"unknown\")", "none"},
        {"ShowCursor(1, \"test_cursor_a\")", "test_cursor_a"},
        {"ShowCursor(1)", "test_cursor_a"},
        {"ShowCursor(1, \"unknown\")", "test_cursor_a"},
        {"ShowCursor(5, \"test_cursor_b\", 99)", "test_cursor_b"},
        {"ShowCursor(0)", "none"},
        {"ShowCursor(0, \"test_cursor_a\")", "none"},
    };
    for (const Step& s : steps) {
        Script(std::string(s.call) + ";");
        EXPECT_EQ(Shown(), s.shown) << s.call;
    }
}

TEST_F(Cursor, EachTextureIsAFreshCopyAndShutdownTakesItAway)
{
    CCursor& cursor = CCursor::Instance();
    cursor.SetTexture("test_cursor_a");
    CTexture* first = cursor.Texture();
    ASSERT_NE(first, nullptr);
    // The cursor holds its own copy, so clearing it cannot take the declared texture from the
    // engine.
    EXPECT_NE(first, ::Engine().FindTexture("test_cursor_a")) << "the declared texture stays apart";
    cursor.SetTexture("test_cursor_a");
    EXPECT_NE(cursor.Texture(), nullptr);

    // The engine reaches the cursor only through this table of links, so the links have to be
    // installed before the call.
    InstallApiLinks();
    SubsystemLinks().deleteCursorTexture();
    EXPECT_EQ(cursor.Texture(), nullptr);
}

TEST_F(Cursor, DrawsAboveEveryLowerLayerAndBelowLaterDrawablesOfItsOwn)
{
    CCursor& cursor = CCursor::Instance();
    EXPECT_EQ(cursor.layer, 100000);
    VisualImage below("x", 0, 0, 99999);
    VisualImage above("x", 0, 0, 100000);
    ::Engine().AddDrawable(&above);
    ::Engine().AddDrawable(&below);
    const auto live = ::Engine().DrawList().Live();
    auto at = [&](CDrawable* d) {
        return static_cast<long>(
            std::distance(live.begin(), std::find(live.begin(), live.end(), d)));
    };
    // A drawable that is not in the list gets the list's size as its position, so this shows first
    // that the cursor is there.
    ASSERT_LT(at(&cursor), static_cast<long>(live.size()));
    EXPECT_LT(at(&below), at(&cursor));
    EXPECT_LT(at(&cursor), at(&above));
}

} // namespace
