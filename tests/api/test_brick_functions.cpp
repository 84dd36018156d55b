// Script functions of balls, bricks, groups and bonuses, called from scripts
// against the one world.
#include "api_fixture.h"

#include "api/families.h"

#include "engine/engine.h"
#include "engine/file_system.h"
#include "tests/world/world_fixture.h"
#include "world/bonus.h"
#include "world/brick_path.h"
#include "world/prototype.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <string>
#include <thread>

using namespace api_test;

namespace
{

using Records = std::vector<std::string>;

// What a brick array holds beyond the defaults of a small movable
// rectangle of one hit point.
struct BrickSpec {
    std::string name = "b";
    float x = 100.0f;
    float y = 100.0f;
    int group = 0;
    int flags = 0;
    std::string bonus = "";
    int shape = 2;
    float size1 = 40.0f;
};

// Three decimals are kept, so 120.5 becomes "120.500" and 100 becomes "100.000". The decimal point
// makes the number a float in the script, where std::to_string of an int gives an int.
std::string Number(float v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// Script statements that build the brick array `var` as level scripts do.
std::string BrickArray(const std::string& var, const BrickSpec& s)
{
    // Each += appends one element, and the order of the statements is the layout that CreateBrick
    // reads, so a line moved here shifts each value after it. The result has 29 elements. The
    // helper array `var`_none stays empty and fills the two places that take an array.
    const std::string add = var + " += ";
    std::string text = "array " + var + "; array " + var + "_none; ";
    text += add + "\"" + s.name + "\"; " + add + var + "_none; ";
    text += add + std::to_string(s.shape) + "; ";
    for (int v : {1, 1, 5, 0, s.flags}) // hit points, maximum, points, blink, flags
        text += add + std::to_string(v) + "; ";
    text += add + "\"" + s.bonus + "\"; ";
    for (float v : {s.size1, 20.0f, s.x, s.y, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f})
        text += add + Number(v) + "; "; // sizes, place, angle, mass, rotation
    text += add + std::to_string(s.group) + "; " + add + var + "_none; ";
    for (int i = 0; i < 4; ++i) // loop, relative, minimum sizes
        text += add + "0; ";
    for (int i = 0; i < 5; ++i) // handlers
        text += add + "\"\"; ";
    return text;
}

// A brick made through CreateBrick; its handle is in the int `var`.
std::string MakeBrick(const std::string& var, const BrickSpec& s = {})
{
    // The variables `var`, `var`_a and `var`_a_none are all declared in the script, so two bricks
    // made in one script need different names. The script text can go on after the last semicolon
    // and use the handle at once.
    return BrickArray(var + "_a", s) + "int " + var + " = CreateBrick(" + var + "_a); ";
}

// Compares pointers, not names, so two bricks both called "b" are still told apart.
bool IsDrawn(CDrawable* d)
{
    const auto live = ::Engine().DrawList().Live();
    return std::find(live.begin(), live.end(), d) != live.end();
}

class BrickFunctions : public ApiTest
{
  protected:
    // The world, the prototypes and the file system are globals shared by the tests of the
    // process, so they are reset before each test. The base folder is the temporary one, with its
    // closing slash added here, so a plain name such as "two.pth" in a script finds a file written
    // by the test.
    void SetUp() override
    {
        ApiTest::SetUp();
        world_test::EmptyWorld();
        BrickPrototypes().clear();
        g_fileSystem.SetBaseDir(folder.path + "/");
        g_fileSystem.SetCurrentDir("");
    }
    void TearDown() override
    {
        world_test::EmptyWorld();
        BrickPrototypes().clear();
        ApiTest::TearDown();
    }
    // The index counts from 0 in order of creation, while script handles count from 1: in a fresh
    // world the brick of handle 1 is Brick(0). An index past the end throws from at() and fails
    // the test.
    static CBrick* Brick(size_t i) { return World().Bricks().at(i); }
    static CRigidPolygon& Polygon(size_t i) { return Brick(i)->GetBody()->polygon; }

    engine_test::LogCapture log;
    // Members are built before SetUp runs, so the folder's path is ready when SetUp hands it to
    // the file system.
    engine_test::TempFolder folder;
};

// With these functions the game set is whole: every name of the order is
// registered once, beside the built-ins.
TEST_F(BrickFunctions, TheGameSetHoldsAllItsNamesInOrder)
{
    // The names are compared as ordered lists, so a missing name, a doubled one or two swapped
    // ones each fail the test.
    const std::vector<std::string> names = CFunctionSet::CreateGameInstance()->Names();
    EXPECT_EQ(names,
              std::vector<std::string>(GameFunctionOrder().begin(), GameFunctionOrder().end()));
    EXPECT_NE(Engine().FindSystemFunction("arsize"), nullptr);
    EXPECT_EQ(Script("rec(EnumAllBricks(), strlen(\"ab\"));"), (Records{"int:0 int:2"}));
}

TEST_F(BrickFunctions, CreateBrickAddsToTheWorldAndDrawListOrReplacesAPrototype)
{
    // Handles are given out from 1, so h is 1 and k is 2. The handle k + 1 = 3 has not been given
    // yet, which is why IsBrickExist answers 0 for it.
    EXPECT_EQ(Script(MakeBrick("h") + MakeBrick("k", {.x = 200}) +
                     "rec(h, k, EnumAllBricks(), IsBrickExist(h), IsBrickExist(k + 1));"),
              (Records{"int:1 int:2 int:2 int:1 int:0"}));
    ASSERT_EQ(World().Bricks().size(), 2u);
    EXPECT_TRUE(IsDrawn(Brick(0)));
    EXPECT_FLOAT_EQ(Polygon(1).position.x, 200.0f);

    // Two prototypes of one name and one of another: the later of the same
    // name replaces the earlier; none is in the world or drawn.
    EXPECT_EQ(Script(BrickArray("p", {.name = "proto", .size1 = 10}) +
                     BrickArray("q", {.name = "proto", .size1 = 30}) +
                     BrickArray("o", {.name = "other"}) +
                     "rec(CreateBrick(p, 1), CreateBrick(o, 1), CreateBrick(q, 7), "
                     "EnumAllBricks());"),
              (Records{"int:-1 int:-1 int:-1 int:2"}));
    // The calls run in the order p, o, q. After p and o the list is proto, other; q then takes
    // away the old proto and goes to the end, which leaves other, proto. The flag 7 passed with q
    // shows that a prototype flag need not be exactly 1.
    ASSERT_EQ(BrickPrototypes().size(), 2u);
    EXPECT_EQ(BrickPrototypes()[0]->name, "other");
    EXPECT_EQ(BrickPrototypes()[1]->name, "proto");
    // Both prototypes have the same name, so the size tells which one stayed: 30 belongs to q, 10
    // would be p.
    EXPECT_FLOAT_EQ(BrickPrototypes()[1]->fullSize1, 30.0f);
    EXPECT_FALSE(IsDrawn(BrickPrototypes()[1].get()));
    // A prototype flag of 0 makes a world brick.
    EXPECT_EQ(Script(BrickArray("z", {}) + "rec(CreateBrick(z, 0));"), (Records{"int:3"}));

    // Content the brick refuses (a short array, a shape of 0) makes nothing.
    EXPECT_EQ(Script("array s; s += \"short\"; rec(CreateBrick(s), CreateBrick(s, 1));" +
                     BrickArray("w", {.shape = 0}) + "rec(CreateBrick(w));"),
              (Records{"int:-1 int:-1", "int:-1"}));
    // The three are h, k and z. As z got handle 3, straight after k, the prototypes made in
    // between used up no handles.
    EXPECT_EQ(World().Bricks().size(), 3u);
    EXPECT_EQ(BrickPrototypes().size(), 2u);
}

TEST_F(BrickFunctions, CreateBrickWithANumberFailsTheStatement)
{
    // The failed argument check ends the script process, so rec is never reached and no record is
    // made, not even the old value 9. The error report lands in `messages`.
    EXPECT_EQ(Script("int h = 9; h = CreateBrick(5); rec(h);"), (Records{}));
    EXPECT_FALSE(messages.empty());
    EXPECT_TRUE(World().Bricks().empty());
}

// Below the minimum count nothing happens and the result is the preset or
// stays as it was; a handle, index or group that names nothing gives the
// "not found" value.
TEST_F(BrickFunctions, TooFewArgumentsAndUnknownHandlesGiveThePresetOrNotFoundValue)
{
    // The first rows leave out arguments and the later ones name things that do not exist. "void"
    // means that the function left its result untouched, while "int:-1", "int:0" or "string:" is a
    // preset that stands even when the call does nothing else.
    struct Case {
        const char* call;
        const char* result;
    } cases[] = {
        {"CreateBrick()", "int:-1"},
        {"GetBrickFlags()", "int:0"},
        {"GetBrickBonus()", "string:"},
        {"GetBrickVel()", "void"},
        {"GetBrickPos()", "void"},
        {"GetBrickPhi()", "void"},
        {"GetBallPos()", "void"},
        {"IsBrickExist()", "void"},
        {"GetBrickHandleByPos(100)", "void"},
        {"CreateBonus(\"laser\", 100)", "void"},
        {"SetBrickPos(h, 1)", "void"},
        {"MoveGroup(0, 5)", "void"},
        {"LoadBrickPathFromFileFunction(h)", "void"},
        {"GetBrickVel(99)", "array:[float:0,float:0]"},
        {"GetBrickPos(99)", "array:[float:0,float:0]"},
        {"GetBrickPhi(99)", "float:0"},
        {"GetBrickMass(99)", "float:0"},
        {"GetBrickOmega(99)", "float:0"},
        {"GetBrickFlags(99)", "int:0"},
        {"GetBrickBonus(99)", "string:"},
        {"IsBrickExist(99)", "int:0"},
        {"SetBrickPos(99, 1, 2)", "void"},
        {"GetBrickHandleByPos(500, 500)", "int:-1"},
        {"GetBallPos(-1)", "array:[int:-100,int:-100]"},
        {"GetBallPos(0)", "array:[int:-100,int:-100]"},
        {"EnumBalls()", "int:0"},
    };
    for (const Case& c : cases) {
        // A real brick stands at (100, 100) in each case. The calls can then name h with too few
        // arguments, and a lookup that wrongly fell back on an existing brick would show in the
        // result or in the brick's place.
        EXPECT_EQ(Script(MakeBrick("h", {.x = 100, .y = 100}) + "rec(" + c.call + ");"),
                  (Records{c.result}))
            << c.call;
        EXPECT_TRUE(messages.empty()) << c.call;
        ASSERT_EQ(World().Bricks().size(), 1u) << c.call;
        EXPECT_EQ(Polygon(0).position, CVector2(100.0f, 100.0f)) << c.call;
        EXPECT_TRUE(World().Bonuses().empty()) << c.call;
        // The next case makes its own brick and expects exactly one in the world, so this one has
        // to go first.
        world_test::EmptyWorld();
    }
}

TEST_F(BrickFunctions, SettersAndGettersOfOneBrick)
{
    // The rows trace small sums: the speed (3, -4) plus (1.5, 1) gives (4.5, -3), and a spin of 2
    // plus 0.5 gives 2.5. A mass of -3 is stored as 0. With flags of 8 the brick is still counted
    // by EnumAllBricks but no longer among those needed to win.
    struct Case {
        const char* statements;
        const char* records;
    } cases[] = {
        {"SetBrickVel(h, 3, -4); ApplyBrickVel(h, 1.5, 1); rec(GetBrickVel(h));",
         "array:[float:4.5,float:-3]"},
        {"SetBrickPos(h, 250.5, 300); rec(GetBrickPos(h));", "array:[float:250.5,float:300]"},
        // Radians as given and read.
        {"SetBrickPhi(h, 2); rec(GetBrickPhi(h));", "float:2"},
        {"SetBrickOmega(h, 2); ApplyBrickOmega(h, 0.5); rec(GetBrickOmega(h));", "float:2.5"},
        {"SetBrickMass(h, 2.5); rec(GetBrickMass(h)); SetBrickMass(h, -3); rec(GetBrickMass(h));",
         "float:2.5 float:0"},
        {"SetBrickFlags(h, 8); rec(GetBrickFlags(h), EnumNeedToWinBricks(), EnumAllBricks());",
         "int:8 int:0 int:1"},
        // A name that is no bonus takes the bonus away.
        {"SetBrickBonus(h, \"laser\"); rec(GetBrickBonus(h)); SetBrickBonus(h, \"lazer\"); "
         "rec(GetBrickBonus(h));",
         "string:laser string:"},
        // A reference is read through.
        {"float x = 7; ref p = x; SetBrickPos(h, p, p); rec(GetBrickPos(h));",
         "array:[float:7,float:7]"},
    };
    for (const Case& c : cases) {
        // Some rows call rec more than once, and each call makes its own record. Joining them with
        // spaces lets one string hold the expected results of a row.
        std::string joined;
        for (const std::string& r : Script(MakeBrick("h") + c.statements))
            joined += (joined.empty() ? "" : " ") + r;
        EXPECT_EQ(joined, c.records) << c.statements;
        EXPECT_TRUE(messages.empty()) << c.statements;
        world_test::EmptyWorld();
    }
    // The angle sets the orientation matrix with it.
    Script(MakeBrick("h") + "SetBrickPhi(h, 90);");
    // The 90 is taken as radians and stored as it is. The cosine of 90 radians is about -0.448,
    // while a conversion from degrees would have given a matrix entry near 0.
    EXPECT_FLOAT_EQ(Polygon(0).angle, 90.0f);
    EXPECT_FLOAT_EQ(Polygon(0).orientation.m00, std::cos(90.0f));
}

// The centre and speed in degrees per second; -1000 keeps a value.
TEST_F(BrickFunctions, RotateBrickNearPointKeepsWhatMinusAThousandNames)
{
    // The first call sets the centre (300, 200) and the speed 90. The second changes only the
    // speed, to 45, and the third only x, to 10. What remains is the centre (10, 200) and 45
    // degrees per second.
    Script(MakeBrick("h") + "RotateBrickNearPoint(h, 300, 200, 90); "
                            "RotateBrickNearPoint(h, -1000, -1000, 45); "
                            "RotateBrickNearPoint(h, 10, -1000, -1000);");
    EXPECT_FLOAT_EQ(Brick(0)->rotationCentreX, 10.0f);
    EXPECT_FLOAT_EQ(Brick(0)->rotationCentreY, 200.0f);
    // The field holds radians per second: 45 degrees are about 0.785.
    EXPECT_FLOAT_EQ(Brick(0)->rotationSpeed, 45.0f * 0.017453292f);
}

TEST_F(BrickFunctions, GetBrickHandleByPosFindsTheFirstBrickWithinTwentyBothWays)
{
    // The bricks overlap in their search ranges: x from 80 to 120 finds a, and x from 90 to 130
    // finds b. Both have y from 80 to 120.
    Script(MakeBrick("a", {.x = 100, .y = 100}) + MakeBrick("b", {.x = 110, .y = 100}));
    // The point (100, 100) is near both bricks and gives the first, handle 1. At x = 120.5 the
    // distance to a is 20.5, too far, and to b 10.5, so the answer is 2. A distance of exactly 20
    // still counts, as (130, 80) shows; 20.5 in either direction is out.
    struct Case {
        float x, y;
        int handle;
    } cases[] = {
        {100, 100, 1}, {120, 120, 1},     {80, 80, 1},       {120.5f, 100, 2},
        {130, 80, 2},  {100, 120.5f, -1}, {130.5f, 100, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Script("rec(GetBrickHandleByPos(" + Number(c.x) + ", " + Number(c.y) + "));"),
                  (Records{"int:" + std::to_string(c.handle)}))
            << c.x << ", " << c.y;
    }
}

TEST_F(BrickFunctions, ShowAndHideTakeTheBrickOnAndOffTheDrawListAndCollisions)
{
    // The brick h is hidden by its handle, k and m through their group 3, so both forms are
    // checked by the same loop. Hidden bricks stay in the world's list, which keeps the indices 0
    // to 2 valid.
    Script(MakeBrick("h") + MakeBrick("k", {.group = 3}) + MakeBrick("m", {.group = 3}) +
           "HideBrick(h); HideGroup(3);");
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(Brick(i)->hidden) << i;
        EXPECT_FALSE(Brick(i)->solid) << i;
        EXPECT_FALSE(IsDrawn(Brick(i))) << i;
    }
    // This is a new script, where the variable h of the first one is gone, so the brick is named
    // by its handle 1. The world itself carries over from script to script.
    Script("ShowBrick(1); ShowGroup(3);");
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(Brick(i)->hidden) << i;
        EXPECT_TRUE(Brick(i)->solid) << i;
        EXPECT_TRUE(IsDrawn(Brick(i))) << i;
    }
}

TEST_F(BrickFunctions, DestroyingSparesIndestructibleBricks)
{
    // The bricks a and b are destroyed by handle, c and d through group 2, with one ordinary and
    // one indestructible brick in each pair.
    Script(MakeBrick("a") + MakeBrick("b", {.flags = CBrick::kIndestructible}) +
           MakeBrick("c", {.group = 2}) +
           MakeBrick("d", {.group = 2, .flags = CBrick::kIndestructible}) +
           "DestroyBrick(a); DestroyBrick(b); DestroyGroup(2);");
    // Destroying sets a time on the brick and does not take it out of the list at once, so all
    // four can still be reached by index. A time of 0 means that no destruction has begun.
    EXPECT_NE(Brick(0)->destructionTime, 0.0f);
    EXPECT_EQ(Brick(1)->destructionTime, 0.0f);
    EXPECT_NE(Brick(2)->destructionTime, 0.0f);
    EXPECT_EQ(Brick(3)->destructionTime, 0.0f);
}

TEST_F(BrickFunctions, GroupFunctionsActOnEveryBrickOfTheGroupOnly)
{
    // Each setter is followed by its adding form, so the results are sums: x 100 + 10 and 300 +
    // 10, y 100 - 5, speed (1, 2) + (1, 1) = (2, 3), spin 1 + 0.25. Group 77 has no bricks, and
    // the call for it changes nothing.
    Script(MakeBrick("a", {.x = 100, .group = 4}) + MakeBrick("b", {.x = 200, .group = 5}) +
           MakeBrick("c", {.x = 300, .group = 4}) +
           "MoveGroup(4, 10, -5); SetGroupVel(4, 1, 2); ApplyGroupVel(4, 1, 1); "
           "SetGroupOmega(4, 1); ApplyGroupOmega(4, 0.25); SetGroupFlags(4, 8); "
           "SetGroupPhi(4, 90); SetGroupPhi(77, 10);");
    for (size_t i : {0u, 2u}) {
        EXPECT_EQ(Polygon(i).position, CVector2(i == 0 ? 110.0f : 310.0f, 95.0f)) << i;
        EXPECT_EQ(Polygon(i).velocity, CVector2(2.0f, 3.0f)) << i;
        EXPECT_FLOAT_EQ(Polygon(i).angularVelocity, 1.25f) << i;
        EXPECT_EQ(Brick(i)->flags, 8u) << i;
        // Degrees, where the brick form takes radians.
        EXPECT_FLOAT_EQ(Polygon(i).angle, 90.0f * 0.017453292f) << i;
    }
    // The brick b lies in group 5, between the two others in the list, and must keep all its
    // starting values.
    EXPECT_EQ(Polygon(1).position, CVector2(200.0f, 100.0f));
    EXPECT_EQ(Polygon(1).velocity, CVector2(0.0f, 0.0f));
    EXPECT_EQ(Polygon(1).angle, 0.0f);
    EXPECT_EQ(Brick(1)->flags, 0u);
}

// Path points: x, y and sizes as floats, the angle from degrees, both
// times read as ints; an element that is not nine values is left out.
TEST_F(BrickFunctions, PathPointsAreConvertedElementByElement)
{
    // The list pts gets three elements: p with nine values, an array of one value and the plain
    // number 4. Only p becomes a point, so each path below has the length 1.
    const std::string points =
        "array pts; array p; p += 10.5; p += 20; p += 90; p += 1500.9; p += 250.2; p += 30; "
        "p += 15; p += 0; p += 0; pts += p; array bad; bad += 1; pts += bad; pts += 4; ";
    // The last call passes the number 5 where the list of points belongs. It leaves a with the
    // path it already had, which the loop below sees as a path that is not relative.
    Script(MakeBrick("a", {.flags = CBrick::kMoves}) + MakeBrick("g", {.group = 6}) +
           MakeBrick("k", {.group = 6}) + points +
           "SetBrickPath(a, pts, 1); SetGroupRelPath(6, pts, 0); SetBrickRelPath(a, 5, 1);");
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(Brick(i)->Path().size(), 1u) << i;
        const PathPoint& p = Brick(i)->Path()[0];
        EXPECT_FLOAT_EQ(p.x, 10.5f);
        EXPECT_FLOAT_EQ(p.y, 20.0f);
        EXPECT_FLOAT_EQ(p.angle, 90.0f * 0.017453292f);
        // The fraction is cut off and not rounded: 1500.9 becomes 1500, although the field itself
        // is a float.
        EXPECT_EQ(p.moveTime, 1500.0f);
        EXPECT_EQ(p.holdTime, 250.0f);
        EXPECT_FLOAT_EQ(p.side1, 30.0f);
        EXPECT_FLOAT_EQ(p.side2, 15.0f);
        // Only a got its path from the absolute form. The last argument of the calls is the loop
        // flag, 1 for a and 0 for the group.
        EXPECT_EQ(Brick(i)->PathRelative(), i != 0) << i;
        EXPECT_EQ(Brick(i)->PathLoops(), i == 0) << i;
    }
    // The number in the message is the index of the element in the list, counted from 0, so 1 is
    // the array `bad`.
    EXPECT_TRUE(log.HasPrefix("- Path point 1 needs nine values"));
}

TEST_F(BrickFunctions, PathFilesIntoScriptArraysAndOntoBricks)
{
    // The nine values stand in the order in which a script array holds them: place, angle, move
    // time, hold time, two sides and two more. The angles are in degrees here.
    const std::vector<PathPoint> two = {{1, 2, 45, 100, 50, 7, 8, 9, 10},
                                        {3, 4, -90, 200, 0, 0, 0, 0, 0}};
    const std::vector<uint8_t> bytes = PackBrickPath(two);
    folder.Write("two.pth", std::string(bytes.begin(), bytes.end()));
    // A count of 1000 in a file of 40 bytes.
    std::string cut(40, '\0');
    // The count is stored low byte first: 0xE8 is 232 and 0x03 stands for 3 * 256 = 768, together
    // 1000.
    cut[0] = static_cast<char>(0xE8);
    cut[1] = 0x03;
    folder.Write("cut.pth", cut);

    // The points are added behind what the array already holds, here the 5. Each becomes an array
    // of nine floats, and the angles stay in degrees, 45 and -90.
    EXPECT_EQ(Script("array a; a += 5; LoadBrickPathFromFileFunction(a, \"two.pth\"); rec(a);"),
              (Records{"array:[int:5,array:[float:1,float:2,float:45,float:100,float:50,float:7,"
                       "float:8,float:9,float:10],array:[float:3,float:4,float:-90,float:200,"
                       "float:0,float:0,float:0,float:0,float:0]]"}));
    // Each good load adds two points, so two loads give 4. The short file, the missing one, the
    // empty name and the path that leaves the base folder then add nothing, not even the points
    // that the short file could have held.
    EXPECT_EQ(Script("array a; LoadBrickPathFromFileFunction(a, \"two.pth\"); "
                     "LoadBrickPathFromFileFunction(a, \"two.pth\"); rec(arsize(a)); "
                     "LoadBrickPathFromFileFunction(a, \"cut.pth\"); "
                     "LoadBrickPathFromFileFunction(a, \"missing.pth\"); "
                     "LoadBrickPathFromFileFunction(a, \"\"); "
                     "LoadBrickPathFromFileFunction(a, \"../two.pth\"); rec(arsize(a));"),
              (Records{"int:4", "int:4"}));
    EXPECT_TRUE(log.Has("- Path file \"cut.pth\" holds fewer points than it counts"));

    // Onto a brick: angles from degrees.
    Script(MakeBrick("h") +
           "SetBrickPathFromFile(h, \"two.pth\", 1); "
           "SetBrickPathFromFile(h, \"\", 0); SetBrickPathFromFile(h, \"cut.pth\", 0);");
    // The two failed calls after the good one leave the brick's path alone. They also passed a
    // loop flag of 0, and the path still loops, so a failed load changes neither.
    ASSERT_EQ(Brick(0)->Path().size(), 2u);
    EXPECT_FLOAT_EQ(Brick(0)->Path()[1].angle, -90.0f * 0.017453292f);
    EXPECT_TRUE(Brick(0)->PathLoops());
}

TEST_F(BrickFunctions, CreateBonusOfAnUnknownNameMakesNoneAndLogs)
{
    // The brick takes handle 1 and the bonus gets 2, so bricks and bonuses draw their handles from
    // one count. The two refused names come first and use up no handle.
    EXPECT_EQ(Script(MakeBrick("h") +
                     "rec(CreateBonus(\"typo\", 100, 100), CreateBonus(\"\", 1, 1), "
                     "CreateBonus(\"laser\", 150.5, 200));"),
              (Records{"int:-1 int:-1 int:2"}));
    ASSERT_EQ(World().Bonuses().size(), 1u);
    EXPECT_EQ(World().Bonuses()[0]->kind, kBonusLaser);
    EXPECT_EQ(World().Bonuses()[0]->handle, 2);
    EXPECT_TRUE(log.Has("- CreateBonus: unknown bonus \"typo\""));
}

TEST_F(BrickFunctions, BallsAreCountedAndTheirPositionsTruncated)
{
    World().AddBall(new CBall()); // the start ball, not in play
    // These two balls are the ones in play. GetBallPos counts from 0 among such balls and skips
    // the start ball, so index 0 is the first ball of this loop.
    for (CVector2 p : {CVector2(100.9f, 200.2f), CVector2(-3.7f, 50.0f)}) {
        CBall* b = new CBall();
        b->Body().polygon.position = p;
        World().AddBall(b);
    }
    // Cutting goes towards zero: 100.9 becomes 100 and -3.7 becomes -3, where rounding down would
    // give -4. Index 2 is past the last ball in play and gives the pair of -100.
    EXPECT_EQ(Script("rec(EnumBalls(), GetBallPos(0), GetBallPos(1), GetBallPos(2));"),
              (Records{"int:2 array:[int:100,int:200] array:[int:-3,int:50] "
                       "array:[int:-100,int:-100]"}));
}

// Each kind of function waits for the scene lock another thread holds; the
// path-file reader does not take it.
TEST_F(BrickFunctions, FunctionsOfTheWorldTakeTheSceneLock)
{
    // The brick gives the calls below a real handle 1 and a real group 1 to work on.
    Script(MakeBrick("h", {.group = 1}));
    const char* locked[] = {
        "EnumBalls();",
        "GetBallPos(0);",
        "CreateBonus(\"laser\", 1, 1);",
        "IsBrickExist(1);",
        "SetBrickPos(1, 5, 5);",
        "MoveGroup(1, 1, 1);",
        "SetGroupRelPath(1, 0, 0);",
        "EnumNeedToWinBricks();",
        "GetBrickHandleByPos(0, 0);",
    };
    for (const char* call : locked) {
        std::promise<void> held;
        std::atomic<bool> released{false};
        // The flag is set while the scene lock is still held, since the lock is let go only at the
        // end of the lambda. A call that waited for the lock must therefore find `released` true.
        std::thread holder([&] {
            CScopedLock scene(::Engine().SceneLock());
            held.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            released = true;
        });
        // Without this wait the script could reach the lock before the holder has it, and would
        // then have nothing to wait for.
        held.get_future().wait();
        Script(call);
        // The check does not stop the test when it fails, so the join below is still reached. A
        // std::thread destroyed before it is joined would end the whole program.
        EXPECT_TRUE(released) << call << " did not wait for the scene lock";
        holder.join();
    }

    // The reader runs while another thread holds the lock.
    std::promise<void> held;
    std::promise<void> done;
    // This holder keeps the lock until the script below has finished and `done` is set. The limit
    // of ten seconds bounds how long it can hold on.
    std::thread holder([&] {
        CScopedLock scene(::Engine().SceneLock());
        held.set_value();
        done.get_future().wait_for(std::chrono::seconds(10));
    });
    held.get_future().wait();
    // The named file does not exist, so the array stays empty and its size is 0.
    EXPECT_EQ(Script("array a; LoadBrickPathFromFileFunction(a, \"none.pth\"); rec(arsize(a));"),
              (Records{"int:0"}));
    done.set_value();
    holder.join();
}

} // namespace
