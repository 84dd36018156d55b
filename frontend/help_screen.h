// The modal windows of the play state: the two-page help screen (a general
// page with explanatory texts and a small live demonstration of balls
// hitting a board and a brick; a bonuses page with the 25 bonus pictures)
// and the hint window that describes one bonus. Main thread only.
#pragma once

#include "engine/visual_text.h"
#include "frontend/game_window.h"
#include "platform/gfx_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CGamePlayState;
class CTexture;
class CEffect;
class VisualImage;

// "help_description" ... "end_help_description".
struct CHelpSettings {
    int height = 20;
    int weight = 500;
    std::uint32_t colour = 0xFF0000A0u;
    int lineSpace = 25;
    std::string face = "avantgarde";
    std::vector<std::string> info1, info2;
};
CHelpSettings& HelpSettings();
void OnHelpDescription(const std::string& arguments);

// "bonus_description" ... "bonus_description_end".
struct CBonusHintSettings {
    std::string face = "avantgarde";
    int weight = 500;
    int lineSpace = 25;
    std::uint32_t colour = 0xFF0000A0u;
    std::uint32_t captionColour = 0xFF0000A0u;
    // Per bonus kind 1..25 (index 0 unused): caption, then five lines.
    std::string texts[26][6];
};
CBonusHintSettings& BonusHintSettings();
void OnBonusDescription(const std::string& arguments);

// An integer rectangle that includes its edges.
struct CHitRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
// Truncated from the centre plus and minus the half sizes.
CHitRect HitRect(float cx, float cy, float halfW, float halfH);

class CHelpScreen : public CWindow
{
  public:
    // Page flag 1 opens on the bonuses page, 0 on the general page.
    CHelpScreen(CGamePlayState* parent, int pageFlag);
    ~CHelpScreen() override;
    void Draw() override;
    int OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    void ShowGeneralPage();
    void ShowBonusesPage();
    int Page() const { return m_page; }
    const CHitRect& IconRect(int kind) const { return m_icons[kind - 1].rect; }
    const CHitRect& ButtonRect(int button) const { return m_buttons[button].rect; }
    int PressTimer(int button) const { return static_cast<int>(m_buttons[button].pressTimer); }
    const VisualText* InfoLine(int list, int i) const;

  private:
    struct Button {
        CTexture* texture = nullptr;
        float x = 0, y = 0;
        CHitRect rect;
        std::unique_ptr<VisualImage> highlight;
        std::unique_ptr<VisualImage> press;
        double pressTimer = 0;
    };
    struct Icon {
        std::unique_ptr<CTexture> texture;
        float x = 0, y = 0;
        CHitRect rect;
    };
    struct Ball {
        double fadeIn = 0, fadeOut = 0;
        std::unique_ptr<CTexture> texture;
        platform::Vec2 position, velocity, start;
        std::uint32_t colour = 0xFFFFFFFFu;
        int cycle = 0;
        CEffect* explosion = nullptr;
    };
    void FlipPage();
    void EmptyEffects();
    void StepDemo(double dt);
    void DrawDemo();
    void RestartBall(int i);

    int m_page = 0;
    float m_cx = 0, m_cy = 334.0f;
    CGamePlayState* m_parent;
    CTexture* m_background = nullptr;
    double m_lastTime = 0;
    std::vector<std::unique_ptr<VisualText>> m_lines[2];
    int m_fontId = 0;
    Ball m_balls[2];
    std::unique_ptr<CTexture> m_boardTexture;
    platform::Vec2 m_board, m_boardVelocity;
    std::unique_ptr<CTexture> m_brickTexture;
    platform::Vec2 m_brick;
    double m_brickFade = 250;
    std::uint32_t m_brickColour = 0xFFFFFFFFu;
    Icon m_icons[25];
    Button m_buttons[3]; // left, right, OK
};

class CBonusHintWindow : public CWindow
{
  public:
    CBonusHintWindow(int kind, CGamePlayState* parent);
    ~CBonusHintWindow() override;
    void Draw() override;
    int OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    int Kind() const { return m_kind; }
    const VisualText* Caption() const { return m_caption.get(); }
    const VisualText* Line(int i) const { return m_lines[i - 1].get(); }
    const CHitRect& OkRect() const { return m_okRect; }
    const CHitRect& CheckboxRect() const { return m_checkRect; }

  private:
    int m_kind;
    float m_cx, m_cy = 334.0f;
    CGamePlayState* m_parent;
    int m_fontId = 0;
    std::unique_ptr<CTexture> m_picture;
    std::unique_ptr<VisualText> m_caption;
    std::unique_ptr<VisualText> m_lines[5];
    CHitRect m_okRect, m_checkRect;
    std::unique_ptr<VisualImage> m_okHighlight;
    std::unique_ptr<VisualImage> m_tick;
};
