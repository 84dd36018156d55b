// Switching game states: order of the calls, the bare idle state, and a
// switch made from inside the running state's step.
#include "engine/game_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::vector<std::string> g_calls;

struct Recording : CGameState {
    explicit Recording(std::string n) : name(std::move(n)) {}
    ~Recording() override { g_calls.push_back("delete " + name); }
    bool OnStateStarts() override
    {
        g_calls.push_back("start " + name + (GetGameState() == this ? " (current)" : ""));
        return false; // ignored by SetGameState
    }
    bool DoStateChange() override
    {
        g_calls.push_back("leave " + name);
        return false;
    }
    bool Do() override
    {
        g_calls.push_back("do " + name);
        if (next) {
            CGameState* n = next;
            next = nullptr;
            SetGameState(n);
            // This object is retired but still alive until Do returns.
            g_calls.push_back("after switch " + name);
        }
        return true;
    }
    LRESULT WndProc(HWND, UINT msg, WPARAM, LPARAM) override { return static_cast<LRESULT>(msg); }
    std::string name;
    CGameState* next = nullptr;
};

TEST(GameState, SwitchLeavesDeletesThenStartsTheNewCurrentState)
{
    g_calls.clear();
    EXPECT_TRUE(SetGameState(new Recording("menu")));
    EXPECT_TRUE(SetGameState(new Recording("play")));
    EXPECT_TRUE(SetGameState(nullptr));
    const std::vector<std::string> expected = {
        "start menu (current)", "leave menu", "delete menu",
        "start play (current)", "leave play", "delete play",
    };
    EXPECT_EQ(expected, g_calls);

    // The idle state left behind still answers messages through the default
    // window procedure and is a bare CGameState.
    EXPECT_EQ(typeid(*GetGameState()), typeid(CGameState));
    EXPECT_EQ(GameStateWndProc(nullptr, 0x100, 0, 0), 0);
}

TEST(GameState, SwitchFromInsideDoKeepsTheOldStateAliveUntilDoReturns)
{
    g_calls.clear();
    auto* menu = new Recording("menu");
    SetGameState(menu);
    menu->next = new Recording("play");
    EXPECT_TRUE(DoGameState());
    EXPECT_EQ(GameStateWndProc(nullptr, 42, 0, 0), 42) << "messages reach the new state";
    SetGameState(nullptr);
    const std::vector<std::string> expected = {
        "start menu (current)", "do menu",     "leave menu", "start play (current)",
        "after switch menu",    "delete menu", "leave play", "delete play",
    };
    EXPECT_EQ(expected, g_calls);
}

} // namespace
