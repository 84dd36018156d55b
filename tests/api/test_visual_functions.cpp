// Script functions of visuals and fonts, called from scripts.
#include "api_fixture.h"

#include "api/visual_register.h"
#include "engine/engine.h"
#include "engine/visual.h"
#include "engine/visual_manager.h"
#include "engine/visual_text.h"

#include <algorithm>

using namespace api_test;

namespace
{

using Records = std::vector<std::string>;

// Compares addresses only and reads nothing from the drawable, which lets the RegisterVisual test
// ask about a visual that is already deleted.
bool Listed(CDrawable* d)
{
    const auto live = Engine().DrawList().Live();
    return std::find(live.begin(), live.end(), d) != live.end();
}

class VisualFunctions : public ApiTest
{
  protected:
    // The tests expect their first visual to have handle 1, so no visual may outlive the test that
    // made it.
    void TearDown() override
    {
        CVisualManager::Instance().DestroyAll();
        ApiTest::TearDown();
    }
    Visual* Find(int handle) { return CVisualManager::Instance().Find(handle); }
};

TEST_F(VisualFunctions, CreateTextTakesItsDefaultsAlsoForVoidArguments)
{
    EXPECT_EQ(Script("rec(CreateText(\"a\"));"), (Records{"int:-1"}));
    EXPECT_EQ(CVisualManager::Instance().Count(), 0);

    ASSERT_EQ(Script("rec(CreateText(\"a\", 0));"), (Records{"int:1"}));
    Visual* plain = Find(1);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetType(), 1);
    EXPECT_EQ(plain->colour, 0xFFFFFFFFu);
    EXPECT_EQ(plain->x, 0.0f);
    EXPECT_EQ(plain->y, 0.0f);
    EXPECT_EQ(plain->layer, 0);
    EXPECT_FALSE(Listed(plain)) << "made without the show flag, it is not drawn";

    // Void counts as "not given": colour stays white and y stays 0, while 5.5 and 7 still land in
    // x and layer. The last two arguments are the show flag and the digit font.
    ASSERT_EQ(Script("void v; rec(CreateText(\"12\", 0, v, 5.5, v, 7, 1, 1));"),
              (Records{"int:2"}));
    auto* shown = static_cast<VisualText*>(Find(2));
    EXPECT_EQ(shown->colour, 0xFFFFFFFFu);
    EXPECT_EQ(shown->x, 5.5f);
    EXPECT_EQ(shown->y, 0.0f);
    EXPECT_EQ(shown->layer, 7);
    EXPECT_TRUE(shown->IsDigitFont());
    EXPECT_TRUE(Listed(shown));

    // A text that is not a string fails the statement and makes nothing.
    EXPECT_EQ(Script("rec(1); CreateText(5, 0); rec(2);"), (Records{"int:1"}));
    EXPECT_EQ(Script("rec(1); CreateImage(5); rec(2);"), (Records{"int:1"}));
    EXPECT_EQ(CVisualManager::Instance().Count(), 2);
}

TEST_F(VisualFunctions, CreateImagePlacesAVoidCoordinateAtZero)
{
    ASSERT_EQ(Script("void v; rec(CreateImage(\"undeclared\", v, 100, 3, 1));"),
              (Records{"int:1"}));
    Visual* image = Find(1);
    EXPECT_EQ(image->GetType(), 2);
    EXPECT_EQ(image->x, 0.0f);
    EXPECT_EQ(image->y, 100.0f);
    EXPECT_EQ(image->layer, 3);
    EXPECT_TRUE(Listed(image));
}

// Every case starts from a new visual at 10, 20, so a coordinate that was left out or void shows
// up as its old value: "h, v, 300" ends at 10, 300.
TEST_F(VisualFunctions, SetVisualPosKeepsAbsentAndVoidCoordinates)
{
    struct Case {
        const char* args;
        float x, y;
    } cases[] = {
        {"h, 5", 5, 20},
        {"h, v, 300", 10, 300},
        {"h, 7, v", 7, 20},
        {"h, 1, 2", 1, 2},
    };
    for (const Case& c : cases) {
        Script(std::string("void v; int h = CreateImage(\"x\", 10, 20); SetVisualPos(") + c.args +
               ");");
        // Nothing is destroyed inside the loop, so the newest visual's handle equals the number of
        // visuals.
        Visual* image = Find(CVisualManager::Instance().Count());
        ASSERT_NE(image, nullptr) << c.args;
        EXPECT_EQ(image->x, c.x) << c.args;
        EXPECT_EQ(image->y, c.y) << c.args;
    }
}

TEST_F(VisualFunctions, GettersGiveTheirPresetForUnknownHandlesAndFloatsForVisuals)
{
    // The presets differ in type: integer 0 for a position or colour, float 0 for a scale, and
    // void for the moving state and the image name. A script that must tell a missing visual from
    // one at 0 can go by the type.
    EXPECT_EQ(Script("rec(GetVisualX(9), GetVisualY(9), GetVisualXScale(9), GetVisualColor(9), "
                     "IsVisualCyclingColor(9), IsVisualMoving(9), GetVisualImage(9));"),
              (Records{"int:0 int:0 float:0 int:0 int:0 void void"}));
    // Passing void to SetVisualColor keeps the colour. The comparison runs inside the script, so
    // the test does not depend on how RGBA packs its four numbers.
    EXPECT_EQ(Script("int h = CreateImage(\"x\", 12.5, 3); SetVisualScale(h, 2, 0.5); "
                     "SetVisualColor(h, RGBA(1, 2, 3, 128)); void v; SetVisualColor(h, v); "
                     "rec(GetVisualX(h), GetVisualY(h), GetVisualXScale(h), GetVisualYScale(h), "
                     "GetVisualColor(h) == RGBA(1, 2, 3, 128), GetVisualImage(h));"),
              (Records{"float:12.5 float:3 float:2 float:0.5 int:1 string:"}))
        << "an undeclared picture has no texture name";
}

TEST_F(VisualFunctions, PictureAndTextFunctionsPassOverAVisualOfTheOtherKind)
{
    // A digit-font text only stores its text, so no font is needed.
    EXPECT_EQ(
        Script("void v; int t = CreateText(\"a\", 0, v, v, v, v, v, 1); SetVisualAngle(t, 1.5); "
               "rec(GetVisualAngle(t), GetVisualImage(t));"
               "int i = CreateImage(\"x\"); SetVisualAngle(i, 1.5); SetVisualText(i, \"b\");"
               "rec(GetVisualAngle(i)); SetVisualText(t, 5); SetVisualImage(i, 5); rec(1);"),
        (Records{"void void", "float:1.5", "int:1"}));
    EXPECT_EQ(static_cast<VisualText*>(Find(1))->Text(), "a");
}

TEST_F(VisualFunctions, GetVisualSizeAssignsIntoTheScriptsVariables)
{
    // The results take the type of the script's variable: w stays a float and ht an integer. An
    // unknown handle still writes, so the 4s in a and b become 0.
    EXPECT_EQ(
        Script("int h = CreateImage(\"x\"); float w = 3.5; int ht = 9; GetVisualSize(h, w, ht);"
               "rec(w, ht); int a = 4; int b = 4; GetVisualSize(77, a, b); rec(a, b);"),
        (Records{"float:0 int:0", "int:0 int:0"}));
    // A void variable cannot take an assignment: the run-time reports it.
    Script("void w; void h; GetVisualSize(1, w, h); rec(w);");
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages[0].find("unknown binary op"), std::string::npos) << messages[0];
}

TEST_F(VisualFunctions, ShowHideAndDestroyEveryHandleGiven)
{
    Script("int a = CreateImage(\"x\"); int b = CreateImage(\"x\"); int c = CreateImage(\"x\");"
           "int d = CreateImage(\"x\"); ShowVisual(a); ShowVisual(d); HideVisual(d);");
    EXPECT_TRUE(Listed(Find(1)));
    EXPECT_FALSE(Listed(Find(4)));
    // A call without handles does nothing, and the unknown handle 55 must not stop the list: 2 and
    // 3 after it are destroyed too, which leaves only 4.
    Script("DestroyVisual(); DestroyVisual(1, 55, 2, 3);");
    EXPECT_EQ(CVisualManager::Instance().Count(), 1);
    EXPECT_NE(Find(4), nullptr);
}

TEST_F(VisualFunctions, CycleRepeatsOnlyWithAFifthArgument)
{
    Script("int h = CreateImage(\"x\"); CycleVisualColor(h, 0, 255, 500); ");
    EXPECT_TRUE(Find(1)->cycling);
    EXPECT_FALSE(Find(1)->alphaRepeat);
    // Visuals belong to the manager, not to the script that made them, so a second script can go
    // on using handle 1. The slide that follows the cycle leaves alphaRepeat set.
    Script("CycleVisualColor(1, 0, 255, 500, 1); SlideVisualAlpha(1, 255, 0, 100);"
           "MoveVisual(1, 0, 0, 10, 10, 1000); rec(IsVisualMoving(1));");
    EXPECT_TRUE(Find(1)->alphaRepeat);
    EXPECT_EQ(records, (Records{"int:1"}));
}

// A visual the manager cannot take leaves no drawable behind.
class CountedVisual : public VisualImage
{
  public:
    // The destructor writes through the pointer, so the flag must outlive the visual.
    explicit CountedVisual(bool* gone) : VisualImage("x", 0, 0, 0), m_gone(gone) {}
    ~CountedVisual() override { *m_gone = true; }

  private:
    bool* m_gone;
};

TEST(RegisterVisual, AVisualThatCannotBeRegisteredIsDeletedAndLeavesTheDrawList)
{
    bool gone = false;
    auto* visual = new CountedVisual(&gone);
    // The callback stands in for a manager that refuses the visual by returning 0. RegisterVisual
    // then has to delete it, since the caller gets no handle to free it by. The show flag is true
    // so that a drawable left in the draw list would be noticed.
    EXPECT_EQ(RegisterVisual(visual, true, [](Visual*) { return 0; }), 0);
    EXPECT_TRUE(gone);
    EXPECT_FALSE(Listed(visual));
}

TEST_F(VisualFunctions, FontsRefuseNamesOutsideTheDataFolder)
{
    EXPECT_EQ(Script("rec(LoadFonts(\"/etc/fonts/x.ttf\"), LoadFonts(\"../x.ttf\"), "
                     "LoadFonts(\"no_such_font.ttf\"), UnloadFonts(\"no_such_font.ttf\"), "
                     "DeleteFont(12345));"),
              (Records{"int:0 int:0 int:0 int:0 int:0"}));
    // A face the system cannot match may still give a fallback font: either
    // way the id is -1 or one that DeleteFont frees.
    EXPECT_EQ(Script("int f = CreateFont(\"no such face\", 20, 400);"
                     "if (f == -1) { rec(1); } else { rec(DeleteFont(f)); }"),
              (Records{"int:1"}));
}

} // namespace
