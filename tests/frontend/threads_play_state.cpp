// The end of a game found inside a physics pass meets the main thread
// opening the menu, pausing and carrying out the picture, each of which
// waits for the running pass while the play state's locks are held.
#include "engine/timer.h"
#include "frontend/play_calls.h"
#include "frontend/play_state.h"
#include "platform/virtual_keys.h"
#include "platform/window_messages.h"
#include "world/play_links.h"
#include "world/world.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace
{

// A physics thread as far as pausing goes: passes run while active;
// Suspend returns only once no pass runs.
struct FakePhysics {
    std::mutex lock;
    std::condition_variable changed;
    int depth = 0;
    bool inPass = false;
    std::atomic<bool> stop{false};
    std::atomic<int> gameEnds{0};

    void Suspend()
    {
        std::unique_lock<std::mutex> guard(lock);
        ++depth;
        changed.wait(guard, [this] { return !inPass; });
    }
    void Activate()
    {
        std::lock_guard<std::mutex> guard(lock);
        if (depth > 0)
            --depth;
        changed.notify_all();
    }
    void Run()
    {
        unsigned n = 0;
        while (!stop.load()) {
            {
                std::unique_lock<std::mutex> guard(lock);
                if (depth > 0) {
                    changed.wait_for(guard, std::chrono::milliseconds(1));
                    continue;
                }
                inPass = true;
            }
            // The pass: every few passes the game is lost in it, as the
            // level flow does it.
            if (++n % 7 == 0 && !g_gameEndRequest.load()) {
                PlayLinks().showMessagePicture("player_lose_tex");
                PlayLinks().setFrontEndEntry("InputName_Run");
                g_gameEndRequest = true;
                ++gameEnds;
            }
            {
                std::lock_guard<std::mutex> guard(lock);
                inPass = false;
                changed.notify_all();
            }
            std::this_thread::yield();
        }
    }
};

FakePhysics* g_physics = nullptr;

TEST(PlayStateThreads, AGameEndingInAPassNeverWaitsForTheMenu)
{
    FakePhysics physics;
    g_physics = &physics;
    CPlayCalls& calls = PlayCalls();
    calls.physicsStart = [] {};
    calls.physicsStop = [] {
        std::lock_guard<std::mutex> guard(g_physics->lock);
        g_physics->depth = 0;
        g_physics->changed.notify_all();
    };
    calls.physicsSuspend = [] { g_physics->Suspend(); };
    calls.physicsActivate = [] { g_physics->Activate(); };
    calls.startLevel = [] {};
    calls.endLevel = [] {};
    calls.processPendingHints = [] {};
    calls.fireBottomBoard = [] {};
    World().levelRunning = true;
    World().levelCleared = false;

    // The first play state links the level flow to it before any pass runs.
    std::make_unique<CGamePlayState>().reset();
    std::thread passes([&] { physics.Run(); });
    auto mainThread = std::async(std::launch::async, [&] {
        using namespace platform;
        int pictures = 0;
        for (int round = 0; round < 300; ++round) {
            g_gameEndRequest = false;
            g_leavePlayRequest = false;
            auto state = std::make_unique<CGamePlayState>();
            state->BuildMenu();
            for (int i = 0; i < 20 && state->SubState() != CGamePlayState::kPicture; ++i) {
                state->WndProc(nullptr, WM_KEYDOWN, VK_ESCAPE, 0); // menu (waits for the pass)
                state->WndProc(nullptr, WM_KEYDOWN, VK_ESCAPE, 0);
                state->WndProc(nullptr, WM_CHAR, 'p', 0); // pause
                state->WndProc(nullptr, WM_CHAR, 'p', 0);
                if (!g_gameEndRequest.load())
                    state->Do(); // the picture is carried out here
                else if (state->SubState() == CGamePlayState::kPlaying) {
                    // The game ended: its picture comes with the next step.
                    g_leavePlayRequest = false;
                    const bool leave = g_gameEndRequest.exchange(false);
                    state->Do();
                    g_gameEndRequest = leave;
                }
            }
            if (state->SubState() == CGamePlayState::kPicture) {
                ++pictures;
                state->WndProc(nullptr, WM_KEYDOWN, VK_RETURN, 0);
            }
            state->DoStateChange();
        }
        return pictures;
    });
    const auto status = mainThread.wait_for(std::chrono::seconds(60));
    ASSERT_EQ(status, std::future_status::ready)
        << "the main thread and a pass wait for each other";
    const int pictures = mainThread.get();
    physics.stop = true;
    passes.join();
    EXPECT_GT(physics.gameEnds.load(), 0);
    EXPECT_GT(pictures, 0);
    ResetPlayCalls();
    g_gameEndRequest = false;
    World().levelRunning = false;
}

} // namespace
