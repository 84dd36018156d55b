// A scripted player for the level tests: bricks of any size, and a bottom
// board that follows (or dodges) the lowest ball and fires held balls.
#pragma once

#include "engine/engine.h"
#include "world/ball.h"
#include "world/board.h"
#include "world/board_fire.h"
#include "world/body.h"
#include "world/brick.h"
#include "world/world.h"
#include "zrt/variable.h"

#include <memory>
#include <vector>

namespace world_test
{

// A rectangle brick of w by h at (x, y) with 1 hit point, as a level script
// makes it.
inline CBrick* SizedBrick(float x, float y, int w, int h, int points, int flags = 0)
{
    std::vector<std::unique_ptr<CVariable>> e;
    for (int i = 0; i < CBrick::kArrayLength; ++i) {
        auto v = std::make_unique<CVariable>();
        if (i == 0 || i == 8 || i >= 24)
            v->SetString(i == 0 ? "level_brick" : "");
        else if (i == 1 || i == 19)
            v->SetArray();
        else
            v->SetInt(0);
        e.push_back(std::move(v));
    }
    e[2]->SetInt(CBrick::kRectangle);
    e[3]->SetInt(1);
    e[4]->SetInt(1);
    e[5]->SetInt(points);
    e[7]->SetInt(flags);
    e[9]->SetInt(w);
    e[10]->SetInt(h);
    e[11]->SetFloat(x);
    e[12]->SetFloat(y);
    e[14]->SetInt(1);
    CBrick* brick = new CBrick(e);
    brick->hitPoints = 1;
    return brick;
}

// Walls left, right and at the top of the playfield: fixed bricks that no
// ball breaks and that the level does not need cleared.
inline std::vector<CBrick*> Walls()
{
    constexpr int kWall = CBrick::kFixed | CBrick::kIndestructible | CBrick::kNotNeeded;
    std::vector<CBrick*> walls = {SizedBrick(0, 385, 800, 20, 0, kWall),
                                  SizedBrick(810, 385, 800, 20, 0, kWall),
                                  SizedBrick(405, 0, 840, 20, 0, kWall)};
    // A rectangle lies along its longer side: the side walls stand up.
    walls[0]->GetBody()->SetAngle(1.5707963f);
    walls[1]->GetBody()->SetAngle(1.5707963f);
    return walls;
}

// Adds the walls and the bricks to the running level under the scene lock.
inline void AddBricks(const std::vector<CBrick*>& bricks)
{
    CScopedLock scene(Engine().SceneLock());
    for (CBrick* b : Walls())
        World().AddBrick(b);
    for (CBrick* b : bricks)
        World().AddBrick(b);
}

// One move of the scripted player: fire (releases a held ball), then put the
// bottom board under the lowest falling ball, off its centre by `offset`
// (so the ball leaves at an angle), or far from it when dodging.
inline void PlayerMove(float offset, bool dodge)
{
    FireBoard(CBoard::kBottom);
    CScopedLock world(World().WorldLock());
    CScopedLock scene(Engine().SceneLock());
    CBoard* board = World().GetBoard(CBoard::kBottom);
    if (!board || board->dead)
        return;
    const CBall* lowest = nullptr;
    for (const CBall* b : World().Balls()) {
        if (!b->dead && b->inPlay &&
            (!lowest || b->Body().polygon.position.y > lowest->Body().polygon.position.y))
            lowest = b;
    }
    if (!lowest)
        return;
    const float x = lowest->Body().polygon.position.x;
    board->SetPosition(dodge ? (x < 405.0f ? 700.0f : 110.0f) : x + offset, board->Y());
}

} // namespace world_test
