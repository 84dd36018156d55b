// Brick paths: the path file read from little-endian bytes, and a brick
// gliding along absolute, relative and file paths step by step.
#include "world/brick_path.h"

#include "engine/file_system.h"
#include "tests/engine/log_capture.h"
#include "tests/world/test_brick_fixture.h"
#include "world/body.h"
#include "world/brick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

using brick_test::BrickSpec;
using brick_test::MakeBrick;
using brick_test::StepClock;

// Little-endian bytes written one by one, whatever the machine's order.
void PushU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    // The low byte goes out first, so a count of 2 becomes 02 00 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The memcpy takes the float's bit pattern unchanged, where a cast to an integer would convert the
// value. 12.0f has the bits 0x41400000 and is written as 00 00 40 41.
void PushF32(std::vector<std::uint8_t>& out, float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    PushU32(out, bits);
}

// The count is written as given and not taken from the list, so a test can build a file whose
// count disagrees with its points. Each point is nine floats, 36 bytes, so two points make 4 + 2 *
// 36 = 76 bytes.
std::vector<std::uint8_t> PathBytes(std::uint32_t count,
                                    const std::vector<std::vector<float>>& points)
{
    std::vector<std::uint8_t> out;
    PushU32(out, count);
    for (const auto& p : points)
        for (float v : p)
            PushF32(out, v);
    return out;
}

// The example of two points, 76 bytes.
const std::vector<std::vector<float>> kTwoPoints = {{0, 0, 90, 1000, 0, 0, 0, 0, 12},
                                                    {100, 0, 180, 1000, 0, 0, 0, 0, 12}};

TEST(BrickPathFile, ReadsLittleEndianPointsAndRefusesShortData)
{
    const std::vector<std::uint8_t> example = PathBytes(2, kTwoPoints);
    ASSERT_EQ(example.size(), 76u);

    std::vector<std::uint8_t> trailing = example;
    trailing.insert(trailing.end(), {1, 2, 3, 4, 5});
    std::vector<std::uint8_t> shortByOne(example.begin(), example.end() - 1);
    // A count whose byte size wraps 32 bits must not pass the size check.
    const std::vector<std::uint8_t> huge = PathBytes(0x71C71C72u, kTwoPoints);
    // The file buffer may start at any address.
    const std::vector<std::uint8_t> empty = PathBytes(0, {});
    // The filler byte 0xEE moves the count and each float to odd addresses, so the parser cannot
    // read them through a cast pointer that expects alignment.
    std::vector<std::uint8_t> unaligned(example.size() + 1, 0xEE);
    std::memcpy(unaligned.data() + 1, example.data(), example.size());

    // In the row with the huge count, 0x71C71C72 points of 36 bytes come to 68719476744 bytes. In
    // 32 bits only 8 of that is left, which would seem to fit into the 76 bytes at hand.
    struct Case {
        const char* what;
        const std::uint8_t* data;
        std::size_t size;
        bool ok;
        std::size_t points;
    } cases[] = {
        {"the example", example.data(), example.size(), true, 2},
        {"bytes after the last point are ignored", trailing.data(), trailing.size(), true, 2},
        {"one byte short of its count", shortByOne.data(), shortByOne.size(), false, 0},
        {"a count larger than the data", huge.data(), huge.size(), false, 0},
        {"no room for the count", example.data(), 3, false, 0},
        {"count 0", empty.data(), empty.size(), true, 0},
        {"unaligned", unaligned.data() + 1, example.size(), true, 2},
    };
    for (const Case& c : cases) {
        // The list starts with three stale points, so a size of 0 shows that the parser emptied
        // it, on refused data as well as on a count of 0.
        std::vector<PathPoint> points(3);
        EXPECT_EQ(ParseBrickPath(c.data, c.size, true, points), c.ok) << c.what;
        EXPECT_EQ(points.size(), c.points) << c.what;
        if (c.points == 2) {
            // The third argument was true, so the file's degrees arrive as radians: 90 becomes pi
            // / 2 and 180 becomes pi.
            EXPECT_NEAR(points[0].angle, 3.14159265f / 2.0f, 1e-5f) << c.what;
            EXPECT_NEAR(points[1].angle, 3.14159265f, 1e-5f) << c.what;
            EXPECT_EQ(points[1].x, 100.0f) << c.what;
            EXPECT_EQ(points[1].moveTime, 1000.0f) << c.what;
            EXPECT_EQ(points[1].radius, 12.0f) << c.what;
        }
    }

    // With false the angles stay in degrees as stored. That is why packing these points can give
    // back the very bytes they were read from.
    std::vector<PathPoint> degrees;
    ASSERT_TRUE(ParseBrickPath(example.data(), example.size(), false, degrees));
    EXPECT_EQ(degrees[1].angle, 180.0f);
    EXPECT_EQ(PackBrickPath(degrees), example) << "packing writes the same bytes";
}

// A rectangle brick of 40 x 20 at (400, 300), stepped in 100 ms steps.
class BrickPathTest : public ::testing::Test
{
  protected:
    // The validity check is an EXPECT because gtest's fatal ASSERT macros cannot be used in a
    // function that returns a value.
    std::unique_ptr<CBrick> Brick(BrickSpec spec = {})
    {
        auto brick = MakeBrick(spec);
        EXPECT_TRUE(brick->IsValid());
        return brick;
    }
    // The clock moves before the update, so the brick sees the time at the end of its step. Steps
    // are whole: 500 ms at 100 ms is five updates, and a time that is no multiple of the step is
    // rounded up to the next one.
    void Step(CBrick& brick, double ms, double stepMs = 100.0)
    {
        for (double done = 0.0; done < ms; done += stepMs) {
            clock.now += stepMs;
            brick.Update(stepMs);
        }
    }
    static CVector2 At(const CBrick& brick) { return brick.GetPosition(); }
    // The cast is unchecked, so this is for rectangle bricks only. It gives the longer side, which
    // is the width as long as the brick is wider than high.
    static float Width(const CBrick& brick)
    {
        return static_cast<const CRectBody*>(brick.GetBody())->GetLargerSize();
    }

    StepClock clock;
};

// Both points take 1000 ms to reach and rest for 500 ms. At 2000 ms the rest at point 0 has been
// over for 500 ms, so the brick is half way from y 300 to 400. The last rest ends at 3000 ms,
// where the index becomes 0 or -1. A looping brick then glides from point 1 back to point 0, not
// from its first place (400, 300), so x stays 500 and y is 350 at 3500 ms.
TEST_F(BrickPathTest, GlidesRestsAndStopsAtTheLastPointOrLoops)
{
    for (bool loop : {false, true}) {
        auto brick = Brick();
        brick->SetPath(
            {{500, 300, 0, 1000, 500, 40, 20, 0, 0}, {500, 400, 0, 1000, 500, 40, 20, 0, 0}}, loop);
        EXPECT_TRUE(brick->flags & CBrick::kHasPath);
        struct Probe {
            double after; // ms since the previous probe
            float x, y;
            int index;
        } probes[] = {
            {500, 450, 300, 0}, // half way to point 0
            {500, 500, 300, 0}, // there
            {400, 500, 300, 0}, // resting
            {600, 500, 350, 1}, // half way to point 1
            {500, 500, 400, 1}, // there
            {500, 500, 400, loop ? 0 : -1},
            {500, loop ? 500.0f : 500.0f, loop ? 350.0f : 400.0f, loop ? 0 : -1},
        };
        for (const Probe& p : probes) {
            Step(*brick, p.after);
            SCOPED_TRACE(loop ? "looping" : "once");
            EXPECT_NEAR(At(*brick).x, p.x, 0.01f) << "at " << clock.now;
            EXPECT_NEAR(At(*brick).y, p.y, 0.01f) << "at " << clock.now;
            EXPECT_EQ(brick->PathIndex(), p.index) << "at " << clock.now;
        }
        EXPECT_NEAR(Width(*brick), 40.0f, 0.01f) << "sizes carried by the points";
    }
}

TEST_F(BrickPathTest, RelativePointsStartFromWhereTheBrickStands)
{
    auto brick = Brick();
    // The point is an offset of 10 taken over 500 ms without a rest, so the first round goes from
    // 400 to 410 in five steps of 2.
    brick->SetRelPath({{10, 0, 0, 500, 0, 0, 0, 0, 0}}, true);
    Step(*brick, 500);
    EXPECT_NEAR(At(*brick).x, 410.0f, 0.01f);
    EXPECT_NEAR(Width(*brick), 40.0f, 0.01f) << "a relative size of 0 keeps the size";
    // The next round is offset from the pose the brick has in the step that
    // takes the point up again (408 with 100 ms steps), not from its start.
    Step(*brick, 500);
    EXPECT_NEAR(At(*brick).x, 418.0f, 0.01f);
    EXPECT_TRUE(brick->PathRelative());
}

TEST_F(BrickPathTest, PhysicalPathReportsItsVelocityWhileMoving)
{
    BrickSpec spec;
    spec.flags = CBrick::kPhysicalPath;
    auto brick = Brick(spec);
    brick->SetPath({{500, 300, 0, 1000, 1000, 40, 20, 0, 0}}, false);
    Step(*brick, 500);
    // The brick covers 100 in 1000 ms, yet the body reports 66.67, two thirds of its speed per
    // second. Code that reads this velocity must not take it for units per second.
    EXPECT_NEAR(brick->GetBody()->polygon.velocity.x, 66.67f, 0.01f);
    EXPECT_NEAR(brick->GetBody()->polygon.velocity.y, 0.0f, 0.01f);
    // This ends at 1200 ms, 200 ms into the rest, where a velocity left over from the glide would
    // still push whatever touches the brick.
    Step(*brick, 700);
    EXPECT_EQ(brick->GetBody()->polygon.velocity.x, 0.0f) << "resting";

    auto plain = Brick();
    plain->SetPath({{500, 300, 0, 1000, 1000, 40, 20, 0, 0}}, false);
    Step(*plain, 500);
    EXPECT_EQ(plain->GetBody()->polygon.velocity.x, 0.0f) << "without the flag";
}

TEST_F(BrickPathTest, ResizesARectangleAlongTheWay)
{
    auto brick = Brick();
    // The width goes from 40 to 80, so it is 60 at half time. The second step runs 100 ms past the
    // end of the path, and the brick has to keep the last size.
    brick->SetPath({{400, 300, 0, 1000, 0, 80, 20, 0, 0}}, false);
    Step(*brick, 500);
    EXPECT_NEAR(Width(*brick), 60.0f, 0.01f);
    Step(*brick, 600);
    EXPECT_NEAR(Width(*brick), 80.0f, 0.01f);
}

TEST_F(BrickPathTest, AnEmptyPathOnlyClearsTheFlag)
{
    auto brick = Brick();
    brick->SetPath({{500, 300, 0, 1000, 0, 40, 20, 0, 0}}, false);
    brick->SetPath({}, false);
    // The flag alone does not tell whether a brick is still gliding: it is clear here while the
    // first path carries on to 450.
    EXPECT_FALSE(brick->flags & CBrick::kHasPath);
    Step(*brick, 500);
    EXPECT_NEAR(At(*brick).x, 450.0f, 0.01f) << "the running path goes on";
}

// Points of no time: a looping path of them must not hold the physics step
// for ever, and a point reached in no time is reached at once.
TEST_F(BrickPathTest, PointsOfNoTimeNeitherHangNorDivideByZero)
{
    auto looping = Brick();
    looping->SetPath({{410, 300, 0, 0, 0, 40, 20, 0, 0}, {420, 300, 0, 0, 0, 40, 20, 0, 0}}, true);
    // One single update of 13 ms has to come back although the points use up none of it. Which
    // point the brick ends on is left open, and only a finite position is asked for.
    Step(*looping, 13, 13);
    EXPECT_TRUE(std::isfinite(At(*looping).x));

    BrickSpec spec;
    spec.flags = CBrick::kPhysicalPath;
    auto jump = Brick(spec);
    jump->SetPath({{500, 300, 0, 0, 500, 40, 20, 0, 0}}, false);
    // The position is compared exactly, since a move time of 0 must set the target itself.
    // Dividing the distance of 100 by that time would give an infinite velocity, so the body has
    // to report 0.
    Step(*jump, 100);
    EXPECT_EQ(At(*jump).x, 500.0f);
    EXPECT_EQ(jump->GetBody()->polygon.velocity.x, 0.0f);
}

class BrickPathFileTest : public BrickPathTest
{
  protected:
    // The base is the data folder inside the temporary folder, which leaves room beside it for a
    // file that paths must not reach.
    void SetUp() override
    {
        g_fileSystem.SetBaseDir(folder.path + "/data/");
        g_fileSystem.SetCurrentDir("");
    }
    void TearDown() override { g_fileSystem.SetCurrentDir(""); }
    // Names are relative to the temporary folder, not to the base directory, so a file the brick
    // may open needs the prefix "data/". Building the string from a range keeps the zero bytes.
    void WriteBytes(const std::string& relative, const std::vector<std::uint8_t>& bytes)
    {
        folder.Write(relative, std::string(bytes.begin(), bytes.end()));
    }

    engine_test::LogCapture log;
    engine_test::TempFolder folder;
};

TEST_F(BrickPathFileTest, FollowsAFileAndRefusesMissingShortOrOutsideFiles)
{
    const auto example = PathBytes(2, kTwoPoints);
    WriteBytes("data/maps/p.path", example);
    // Without its last 8 bytes the file still counts two points, but the second one lacks two of
    // its nine floats.
    WriteBytes("data/short.path", std::vector<std::uint8_t>(example.begin(), example.end() - 8));
    WriteBytes("outside.path", example);

    // The brick starts with both motion flags set, so the check below shows that taking a path
    // clears them.
    BrickSpec spec;
    spec.shape = CBrick::kCircle;
    spec.size1 = 12.0f;
    spec.flags = CBrick::kMoves | CBrick::kRotates;
    auto brick = Brick(spec);
    // The backslash has to work as a folder separator, as the file was written as maps/p.path.
    brick->SetPathFromFile("maps\\p.path", false);
    ASSERT_EQ(brick->Path().size(), 2u);
    EXPECT_NEAR(brick->Path()[1].angle, 3.14159265f, 1e-5f);
    EXPECT_TRUE(brick->flags & CBrick::kHasPath);
    EXPECT_FALSE(brick->flags & (CBrick::kMoves | CBrick::kRotates)) << "a path brick is carried";
    Step(*brick, 1000);
    EXPECT_NEAR(At(*brick).x, 0.0f, 0.01f);
    EXPECT_NEAR(brick->GetBody()->polygon.angle, 3.14159265f / 2.0f, 1e-4f);

    // The flag logged concerns just the message about too few points, which needs a file that was
    // found and read. The other three rows expect that message to be absent.
    struct Case {
        const char* what;
        std::string name;
        bool logged;
    } cases[] = {
        {"missing", "none.path", false},
        {"fewer points than counted", "short.path", true},
        {"climbing out of the data folder", "../outside.path", false},
        {"an absolute name", folder.path + "/outside.path", false},
    };
    for (const Case& c : cases) {
        auto other = Brick();
        other->SetPathFromFile(c.name, true);
        EXPECT_TRUE(other->Path().empty()) << c.what;
        EXPECT_EQ(other->PathIndex(), -1) << c.what;
        EXPECT_FALSE(other->flags & CBrick::kHasPath) << c.what;
        EXPECT_EQ(log.Has("- CBrick \"b\": path file \"" + c.name +
                          "\" holds fewer points than it counts"),
                  c.logged)
            << c.what;
    }
}

} // namespace
