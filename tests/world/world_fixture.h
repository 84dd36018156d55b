// Shared by the world's tests: a world emptied before and after each test,
// declaration text run as a file of a folder made by the test, and bricks
// made from their script array.
#pragma once

#include "engine/declarations.h"
#include "engine/engine.h"
#include "engine/file_system.h"
#include "tests/engine/log_capture.h"
#include "world/ball.h"
#include "world/board.h"
#include "world/body.h"
#include "world/bonus_logos.h"
#include "world/brick.h"
#include "world/player.h"
#include "world/world.h"
#include "zrt/variable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace world_test
{

// Empties the world whether or not a level runs.
inline void EmptyWorld()
{
    World().levelRunning = true;
    World().Clear();
}

// A brick of the given shape, size, place and flags, made from a script
// array as scripts make them (hit points 1, 3 points).
inline CBrick* MakeBrick(float x, float y, int flags = 0, int shape = CBrick::kRectangle)
{
    std::vector<std::unique_ptr<CVariable>> e;
    for (int i = 0; i < CBrick::kArrayLength; ++i) {
        auto v = std::make_unique<CVariable>();
        if (i == 0 || i == 8 || i >= 24)
            v->SetString(i == 0 ? "test_brick" : "");
        else if (i == 1 || i == 19)
            v->SetArray();
        else
            v->SetInt(0);
        e.push_back(std::move(v));
    }
    e[2]->SetInt(shape);
    e[3]->SetInt(1);
    e[4]->SetInt(1);
    e[5]->SetInt(3);
    e[7]->SetInt(flags);
    e[9]->SetInt(40);
    e[10]->SetInt(20);
    e[11]->SetFloat(x);
    e[12]->SetFloat(y);
    e[14]->SetInt(1);
    return new CBrick(e);
}

class WorldTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        g_fileSystem.SetBaseDir(folder.path + "/");
        g_fileSystem.SetCurrentDir("");
        EmptyWorld();
        Player().Reset();
        Player().SetDifficulty(0);
        CBonusLogos::Instance().ResetSlots();
    }
    void TearDown() override
    {
        EmptyWorld();
        g_fileSystem.SetCurrentDir("");
    }
    // Writes the text as the file at the name (below the test's folder).
    void Write(const std::string& name, const std::string& text) { folder.Write(name, text); }
    // A ball in play at (x, y) with velocity (vx, vy), added to the world.
    static CBall* PlayingBall(float x, float y, float vx, float vy)
    {
        CBall* b = new CBall();
        b->Body().polygon.position = CVector2(x, y);
        b->Body().polygon.velocity = CVector2(vx, vy);
        World().AddBall(b);
        return b;
    }
    // Fills the start-ball slot so that the next balls added play.
    static void FillStartBall() { World().AddBall(new CBall()); }

    engine_test::LogCapture log;
    engine_test::TempFolder folder;
};

} // namespace world_test
