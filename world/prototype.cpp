/*
 * Holds the named original balls, boards and bricks, and the clock that world objects read. Each
 * list is a static inside its accessor, made on the first call, and the three lookups share one
 * linear search. Bricks are added through a function that replaces an older one of the same name.
 * FreePrototypes empties the lists in a fixed order.
 */
#include "world/prototype.h"

#include "world/ball.h"
#include "world/board.h"
#include "world/brick.h"

#include "engine/clock_source.h"
#include "engine/timer.h"

#include <algorithm>
#include <atomic>

std::vector<std::unique_ptr<CBall>>& BallPrototypes()
{
    static std::vector<std::unique_ptr<CBall>> prototypes;
    return prototypes;
}

std::vector<std::unique_ptr<CBoard>>& BoardPrototypes()
{
    static std::vector<std::unique_ptr<CBoard>> prototypes;
    return prototypes;
}

std::vector<std::unique_ptr<CBrick>>& BrickPrototypes()
{
    static std::vector<std::unique_ptr<CBrick>> prototypes;
    return prototypes;
}

namespace
{

template <class T> T* FindByName(std::vector<std::unique_ptr<T>>& list, const std::string& name)
{
    for (auto& p : list)
        if (p->name == name)
            return p.get();
    return nullptr;
}

} // namespace

CBall* FindBallPrototype(const std::string& name)
{
    return FindByName(BallPrototypes(), name);
}

CBoard* FindBoardPrototype(const std::string& name)
{
    return FindByName(BoardPrototypes(), name);
}

CBrick* FindBrickPrototype(const std::string& name)
{
    return FindByName(BrickPrototypes(), name);
}

bool AddBrickPrototype(std::unique_ptr<CBrick> brick)
{
    if (!brick || !brick->IsValid())
        return false;
    auto& list = BrickPrototypes();
    for (auto& p : list) {
        if (p->name == brick->name) {
            // The new brick takes the old one's place in the list and the old one is deleted here,
            // so a pointer found earlier under this name must not be used any more.
            p = std::move(brick);
            return true;
        }
    }
    list.push_back(std::move(brick));
    return true;
}

void FreePrototypes()
{
    // Bricks first: nothing of theirs points at boards or balls, while a
    // board's held balls would be marked by its destructor.
    auto& bricks = BrickPrototypes();
    for (auto& p : bricks)
        p.reset();
    bricks.clear();
    bricks.shrink_to_fit();
    auto& boards = BoardPrototypes();
    for (auto& p : boards)
        p.reset();
    boards.clear();
    boards.shrink_to_fit();
    auto& balls = BallPrototypes();
    for (auto& p : balls)
        p.reset();
    balls.clear();
    balls.shrink_to_fit();
}

namespace
{
std::atomic<const CClock*> s_objectClock{nullptr};
}

double ObjectGameTime()
{
    const CClock* clock = s_objectClock.load(std::memory_order_acquire);
    return clock ? clock->GetTime() : g_gameTimer.GetTime();
}

void SetObjectClock(const CClock* clock)
{
    // The release pairs with the acquire in ObjectGameTime: a thread that sees the pointer also
    // sees the clock as it was set up before. The clock is not owned and must live until another,
    // or null, is set.
    s_objectClock.store(clock, std::memory_order_release);
}
