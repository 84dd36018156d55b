// The state of a running game: it starts the game, steps it every frame,
// turns window messages into board fire, pause, help and the in-game menu
// (four buttons and the sound, music and sensitivity sliders), hosts the
// stack of modal windows, shows the end-of-game picture and goes back to the
// front end when the game is over or left.
//
// Threads: everything runs on the main thread, except ShowMessagePicture, the
// leave-play request and the window requests of the level flow, which the
// physics thread makes from inside its pass. Those only record a request
// under a leaf lock of their own and return; the main thread carries them
// out in Do. So the main thread may suspend the physics thread (which waits
// for the running pass) while it holds the game-state and play locks: the
// pass never needs a lock the main thread holds.
#pragma once

#include "engine/drawable.h"
#include "engine/game_state.h"
#include "engine/locks.h"

#include <atomic>
#include <deque>
#include <string>
#include <vector>

class CWindow;

struct ButtonPos {
    float x = 0.0f;
    float y = 0.0f;
};

// The "buttons" block's seven positions ((0, 0) until set).
std::vector<ButtonPos>& ButtonPositions();
// "buttons" ... "end_buttons".
void OnButtons(const std::string& arguments);

// The end-of-game picture (any thread). True when it will be shown: only
// while the game is played with no menu, window or picture up.
bool ShowMessagePicture(const std::string& name);

// Raised when the game is over or left; the next Do while playing goes back
// to the front end. Any thread.
inline std::atomic<bool> g_leavePlayRequest{false};

class CGamePlayState : public CGameState, public CDrawable
{
  public:
    static constexpr int kLayer = 5000;
    // In-game sub-states.
    static constexpr int kMenu = 0;
    static constexpr int kPlaying = 2;
    static constexpr int kPicture = 3;
    static constexpr int kWindow = 4;
    // Menu visuals, in the order they are built.
    enum MenuVisual {
        kBackground,
        kExit,
        kSaveExit,
        kContinue,
        kHelp,
        kExitPress,
        kSaveExitPress,
        kContinuePress,
        kHelpPress,
        kSoundIcon,
        kMusicIcon,
        kSensIcon,
        kSoundKnob,
        kMusicKnob,
        kSensKnob,
        kMenuVisualCount
    };

    CGamePlayState();
    ~CGamePlayState() override;

    bool OnStateStarts() override;
    bool DoStateChange() override;
    bool Do() override;
    LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Draw() override;

    // Takes ownership of the window and puts it on top (main thread).
    void OpenWindow(CWindow* window);
    void CloseTopWindow();
    void OpenMenu();
    void CloseMenu();
    // Leaves the game with it saved; false (the menu stays) when the episode
    // forbids saving, the game ended on a pending skull, or saving failed.
    bool SaveAndExit();
    void UpdateMenuControls();
    void UpdateMenuHover();

    // The in-game menu and border, built as the game starts (OnStateStarts
    // does it; tests call it alone).
    void BuildMenu();

    int SubState() const { return m_subState.load(); }
    bool Paused() const { return m_paused; }
    int ActiveSlider() const { return m_activeSlider; }
    int WindowCount();
    CWindow* TopWindow();
    int MenuVisual(int index) const;
    int BorderVisual(int index) const;
    const std::string& MessagePicture() const { return m_picture; }
    // Whether the last save-and-exit failed to write (shown in the menu).
    bool SaveFailed() const { return m_saveFailed; }

    // The current play state, or null (main thread, or under the play lock).
    static CGamePlayState* Current();
    // Guards the sub-state, the window stack, the picture and the requests.
    static CCriticalSection& Lock();

    // Windows asked for by the level flow (any thread), opened by Do: the
    // help screen on a page (0 general, 1 bonuses), a bonus kind's hint.
    static void RequestHelp(int page);
    static void RequestHint(int kind);

  private:
    void TogglePause();
    void MenuClick(int x, int y);
    void SliderDrag(int x);
    void DropMouseMotion();
    bool ButtonHit(int index, int x, int y);
    float CentreX() const;
    void ShowMenuVisuals(bool on);
    void CarryOutRequests();
    bool FireRequested();

    std::deque<CWindow*> m_windows;
    std::deque<int> m_menuVisuals;
    std::deque<int> m_borderVisuals;
    bool m_paused = false;
    int m_activeSlider = 0;
    std::atomic<int> m_subState{kPlaying};
    std::string m_picture;
    bool m_picturePending = false;
    bool m_saveFailed = false;
    double m_timeLimitMark = 0.0;
    struct Size {
        float w = 0.0f, h = 0.0f;
    };
    Size m_buttonSizes[4];
};
