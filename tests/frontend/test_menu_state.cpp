// The front end's input messages for scripts, its requests and its quitting.
#include "frontend/menu_state.h"

#include "engine/engine.h"
#include "engine/message_queue.h"
#include "platform/virtual_keys.h"
#include "platform/window_messages.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Takes out all waiting messages in the order they were posted. The tests use it to collect
// results and also to throw away what earlier ones left.
std::vector<CMessage> Drain()
{
    std::vector<CMessage> out;
    while (CMessageQueue::Instance().Count() > 0) {
        CMessage m;
        CMessageQueue::Instance().Pop(m);
        out.push_back(m);
    }
    return out;
}

TEST(MenuState, TurnsKeysCharactersAndClicksIntoScriptMessages)
{
    // The queue is shared by the whole program; a leftover message would be counted in the first
    // case.
    Drain();
    CMenuState menu;
    // An expected message is its type and two values. Type 1 carries a character and 2 the number
    // of a key; 3 to 6 are the mouse buttons with x and y.
    struct Case {
        const char* what;
        UINT msg;
        WPARAM w;
        LPARAM l;
        bool posted;
        CMessage expected;
    };
    using namespace platform;
    const Case cases[] = {
        {"left", WM_KEYDOWN, VK_LEFT, 0, true, {2, 0, 0}},
        {"right", WM_KEYDOWN, VK_RIGHT, 0, true, {2, 1, 0}},
        {"up", WM_KEYDOWN, VK_UP, 0, true, {2, 2, 0}},
        {"down", WM_KEYDOWN, VK_DOWN, 0, true, {2, 3, 0}},
        {"tab", WM_KEYDOWN, VK_TAB, 0, true, {2, 4, 0}},
        {"enter", WM_KEYDOWN, VK_RETURN, 0, true, {2, 5, 0}},
        {"escape", WM_KEYDOWN, VK_ESCAPE, 0, true, {2, 6, 0}},
        {"delete", WM_KEYDOWN, VK_DELETE, 0, true, {2, 7, 0}},
        {"backspace", WM_KEYDOWN, VK_BACK, 0, true, {2, 8, 0}},
        {"another key", WM_KEYDOWN, VK_SPACE, 0, false, {}},
        {"a character", WM_CHAR, 'a', 0, true, {1, 'a', 0}},
        {"a high character", WM_CHAR, 0xE9, 0, true, {1, 0xE9, 0}},
        {"a control character", WM_CHAR, 13, 0, false, {}},
        {"left press", WM_LBUTTONDOWN, 0, MakeLParam(300, 200), true, {3, 300, 200}},
        {"left release", WM_LBUTTONUP, 0, MakeLParam(300, 200), true, {4, 300, 200}},
        {"right press", WM_RBUTTONDOWN, 0, MakeLParam(1023, 767), true, {5, 1023, 767}},
        {"right release", WM_RBUTTONUP, 0, MakeLParam(0, 0), true, {6, 0, 0}},
        {"a mouse move", WM_MOUSEMOVE, 0, MakeLParam(5, 5), false, {}},
    };
    for (const Case& c : cases) {
        LRESULT answer = menu.WndProc(nullptr, c.msg, c.w, c.l);
        std::vector<CMessage> got = Drain();
        // The answer is 0 whether or not a message was posted.
        EXPECT_EQ(answer, 0) << c.what;
        // Stops the test on a wrong count, because got[0] below needs one message to be there.
        ASSERT_EQ(got.size(), c.posted ? 1u : 0u) << c.what;
        if (c.posted) {
            EXPECT_EQ(got[0].type, c.expected.type) << c.what;
            EXPECT_EQ(got[0].a, c.expected.a) << c.what;
            EXPECT_EQ(got[0].b, c.expected.b) << c.what;
        }
    }
}

TEST(MenuState, RequestsRaisedBeforeItStartsAreDroppedAndQuittingStopsInput)
{
    // Both flags are raised before the state exists, and its constructor is what clears them.
    g_startGameRequest = true;
    g_quitRequest = true;
    CMenuState menu;
    EXPECT_FALSE(g_startGameRequest.load());
    EXPECT_FALSE(g_quitRequest.load());

    Drain();
    g_quitRequest = true;
    // One step takes the request: it clears the flag, turns rendering off and moves to sub-state
    // 2, where input is ignored.
    EXPECT_TRUE(menu.Do());
    EXPECT_EQ(menu.SubState(), 2);
    EXPECT_FALSE(Engine().renderingOn.load());
    EXPECT_FALSE(g_quitRequest.load());
    // Return would post {2, 5, 0} in the running menu, as the table above shows, so an empty queue
    // proves that input has stopped.
    menu.WndProc(nullptr, platform::WM_KEYDOWN, platform::VK_RETURN, 0);
    EXPECT_TRUE(Drain().empty()) << "no input reaches scripts once quitting";
    // The engine object is shared, so rendering is switched on again for the tests that follow.
    Engine().renderingOn = true;
}

} // namespace
