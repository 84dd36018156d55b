/*
 * Fills two sets of shared settings from script blocks and builds from them the help screen and
 * the bonus hint window. Each window reads the settings while it is constructed, so a block
 * handled later shows in the next window opened. Drawing is also the clock of the help screen:
 * Draw measures the time since the previous Draw and moves the button presses by it and, on the
 * general page, the ball demonstration. Clicks and keys are answered with the codes of
 * CWindow::OnMessage. Textures from FindTexture are borrowed, while those from CopyOf belong to
 * the window.
 */
#include "frontend/help_screen.h"

#include "engine/audio_manager.h"
#include "engine/declarations.h"
#include "engine/effect.h"
#include "engine/engine.h"
#include "engine/font_manager.h"
#include "engine/texture.h"
#include "engine/timer.h"
#include "engine/visual.h"
#include "frontend/play_calls.h"
#include "frontend/play_state.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "platform/window_messages.h"
#include "world/bonus.h"
#include "world/effect_links.h"
#include "world/world.h"
#include "world/world_links.h"
#include "zrt/crt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

// Built during static initialization. The two words are those that open and close the block in a
// script.
const CCommand s_help(OnHelpDescription, "help_description", "end_help_description");
const CCommand s_bonus(OnBonusDescription, "bonus_description", "bonus_description_end");

constexpr int kSoundClick = 39;
// White with alpha 0. Only the alpha has to slide to make such a picture appear in its own
// colours.
constexpr std::uint32_t kInvisible = 0x00FFFFFFu;
constexpr float kBallRadius = 8.0f;
constexpr double kPi = 3.14159265358979323846;

void Sound(int slot)
{
    // Without running audio the click is dropped silently, so the windows need no check of their
    // own.
    if (AudioManager::IsRunning())
        AudioManager::Instance().PlaySound(slot);
}

// The time in milliseconds: StepDemo divides differences of it by 1000 to get seconds.
double Now()
{
    return g_applicationTimer.GetTime();
}

float PlayfieldCentreX()
{
    const platform::Rect field = World().GetPlayfieldRect();
    return static_cast<float>(field.left + field.right) / 2.0f;
}

// A clone the caller owns, or null when the engine knows no texture of that name. The icons need
// their own copies because their animation is stopped and played one by one.
std::unique_ptr<CTexture> CopyOf(const std::string& name)
{
    if (CTexture* t = Engine().FindTexture(name))
        return t->Clone();
    return nullptr;
}

// A null texture draws nothing, so a missing picture leaves a gap instead of stopping the window.
// Positions lose their fraction: y 201.5 is drawn at 201.
void DrawTexture(CTexture* t, float x, float y, const platform::Vec2* scale = nullptr,
                 std::uint32_t colour = 0xFFFFFFFFu)
{
    if (t)
        t->Draw(static_cast<int>(x), static_cast<int>(y), 0.0f, scale, colour, nullptr, false);
}

// Replaces the top byte and keeps red, green and blue. The alpha is cut to a whole number and held
// within 0 to 255: 0xFF0000A0 with 127.5 becomes 0x7F0000A0.
std::uint32_t WithAlpha(std::uint32_t colour, double alpha)
{
    const int a = std::clamp(static_cast<int>(alpha), 0, 255);
    return (colour & 0xFFFFFFu) | (static_cast<std::uint32_t>(a) << 24);
}

int Alpha(const Visual& v)
{
    return static_cast<int>(v.colour >> 24);
}

// Without a window the answer is false and x and y stay as they were, so the caller must test the
// answer before using them.
bool Cursor(int& x, int& y)
{
    if (platform::Window* window = Engine().Window()) {
        window->GetCursorPos(x, y);
        return true;
    }
    return false;
}

// The highlight of a button: slides in over 300 ms when the cursor enters
// the rectangle and out when it leaves, only when no slide runs.
void Highlight(Visual& v, const CHitRect& rect, bool active)
{
    int x = 0, y = 0;
    // An inactive window starts no slide, so a highlight that was lit when another window opened
    // on top stays lit until this one is active again.
    if (active && !v.sliding && Cursor(x, y)) {
        const int target = rect.Contains(x, y) ? 255 : 0;
        // Without this test a slide to the value already reached would be started again on each
        // frame.
        if (Alpha(v) != target)
            v.SlideAlpha(Alpha(v), target, 300.0f);
    }
    v.Draw();
}

// The block's words one by one: a quoted text comes without its quotes, so
// a caption or a line may hold spaces; comments are skipped.
struct BlockWords {
    // A reference, so the block's text must outlive this reader.
    const std::string& text;
    int position = 0;
    bool Next(std::string& word)
    {
        // An empty word is taken as the end of the block.
        word = GetNextArg(text, position);
        return !word.empty();
    }
    // A missing number and a word that is no number both give 0.
    int Int()
    {
        std::string word;
        return Next(word) ? std::atoi(word.c_str()) : 0;
    }
    // Reads alpha, red, green, blue in that order: "255 0 0 160" gives 0xFF0000A0. The four reads
    // stand in separate statements because the order of evaluation inside one expression would not
    // be fixed. Each part keeps its low 8 bits.
    std::uint32_t Colour()
    {
        const std::uint32_t a = static_cast<std::uint32_t>(Int()) & 0xFF;
        const std::uint32_t r = static_cast<std::uint32_t>(Int()) & 0xFF;
        const std::uint32_t g = static_cast<std::uint32_t>(Int()) & 0xFF;
        const std::uint32_t b = static_cast<std::uint32_t>(Int()) & 0xFF;
        return (a << 24) | (r << 16) | (g << 8) | b;
    }
};

// A mouse message packs x in the low word and y in the high word: 0x00C80064 is x 100, y 200.
int Point(LPARAM lParam, bool high)
{
    const auto v = static_cast<std::uintptr_t>(lParam);
    return static_cast<int>(high ? platform::HiWord(v) : platform::LoWord(v));
}

} // namespace

// Created on the first call, so it exists whenever a block handler or a window asks, whatever the
// order of static initialization.
CHelpSettings& HelpSettings()
{
    static CHelpSettings settings;
    return settings;
}

CBonusHintSettings& BonusHintSettings()
{
    static CBonusHintSettings settings;
    return settings;
}

void OnHelpDescription(const std::string& arguments)
{
    CHelpSettings& s = HelpSettings();
    // The lines are appended below, so without emptying both lists a second block would add to the
    // first one's texts. Settings the block does not name keep their earlier value.
    s.info1.clear();
    s.info2.clear();
    BlockWords in{arguments};
    std::string word;
    while (in.Next(word)) {
        if (word == "font") {
            in.Next(s.face);
        } else if (word == "weight") {
            s.weight = in.Int();
        } else if (word == "height") {
            s.height = in.Int();
        } else if (word == "line_space") {
            s.lineSpace = in.Int();
        } else if (word == "color") {
            s.colour = in.Colour();
        } else if (word == "image_info_1" || word == "image_info_2") {
            std::string text;
            // An image_info word at the very end has no text to go with it and ends the reading.
            if (!in.Next(text))
                break;
            (word == "image_info_1" ? s.info1 : s.info2).push_back(text);
        }
    }
}

void OnBonusDescription(const std::string& arguments)
{
    CBonusHintSettings& s = BonusHintSettings();
    // How many texts each kind has received from this block. The count is local, so another block
    // starts again at the caption and overwrites.
    int counts[26] = {};
    BlockWords in{arguments};
    std::string word;
    while (in.Next(word)) {
        if (word == "font") {
            in.Next(s.face);
        } else if (word == "weight") {
            s.weight = in.Int();
        } else if (word == "line_space") {
            s.lineSpace = in.Int();
        } else if (word == "color") {
            s.colour = in.Colour();
        } else if (word == "caption_color") {
            s.captionColour = in.Colour();
        } else {
            // A word that is no setting is tried as a bonus name. The first text after a given
            // name is its caption, the next five times the name appears give the lines.
            const int kind = BonusKindFromName(word);
            if (kind < 1 || kind > kBonusKinds)
                continue;
            std::string text;
            if (!in.Next(text))
                break;
            // A seventh text for a kind is dropped, but it has been read already, so it cannot be
            // mistaken for a setting or a bonus name.
            if (counts[kind] < 6)
                s.texts[kind][counts[kind]++] = text;
        }
    }
}

CHitRect HitRect(float cx, float cy, float halfW, float halfH)
{
    // The casts cut towards zero. Centre 267 with half width 33 gives 234 to 300, both edges
    // included.
    return CHitRect{static_cast<int>(cx - halfW), static_cast<int>(cy - halfH),
                    static_cast<int>(cx + halfW), static_cast<int>(cy + halfH)};
}

// ---------------------------------------------------------------------------

CHelpScreen::CHelpScreen(CGamePlayState* parent, int pageFlag) : m_parent(parent)
{
    active = true;
    m_cx = PlayfieldCentreX();
    m_lastTime = Now();
    const CHelpSettings& s = HelpSettings();
    // The font is made at height 40 and the lines are scaled down to the wanted height: a height
    // of 20 gives a scale of 0.5.
    m_fontId = CFontManager::Instance().CreateFont(s.face, 40, s.weight);
    const float scale = static_cast<float>(s.height) / 40.0f;
    const std::vector<std::string>* lists[2] = {&s.info1, &s.info2};
    // With m_cy at 334 the two lists start at 234 and 399. With a line space of 25 the third line
    // of the first list stands at 234 + 50 = 284.
    const float tops[2] = {m_cy - 100.0f, m_cy + 65.0f};
    for (int list = 0; list < 2; ++list) {
        for (std::size_t i = 0; i < lists[list]->size(); ++i) {
            auto text = std::make_unique<VisualText>(
                (*lists[list])[i], m_fontId, s.colour, m_cx - 162.0f,
                tops[list] + static_cast<float>(s.lineSpace * static_cast<int>(i)), 0, false, true);
            text->scaleX = text->scaleY = scale;
            m_lines[list].push_back(std::move(text));
        }
    }
    // Kinds count from 1, slots from 0, in rows of five 66 pixels apart. Kind 7 has k - 1 = 6, so
    // column 1 and row 1: x is m_cx - 67 and y is 334 - 140 + 66 = 260.
    for (int k = 1; k <= kBonusKinds; ++k) {
        Icon& icon = m_icons[k - 1];
        icon.texture = CopyOf("bonus_" + BonusNameFromKind(k));
        if (icon.texture) {
            icon.texture->StopAt(4);
            icon.texture->SetTrail(true);
        }
        icon.x = m_cx - 133.0f + static_cast<float>(((k - 1) % 5) * 66);
        icon.y = m_cy - 140.0f + static_cast<float>(((k - 1) / 5) * 66);
        icon.rect = HitRect(icon.x, icon.y, 33.0f, 33.0f);
    }
    struct Spec {
        const char* texture;
        const char* highlight;
        const char* press;
        float dx, halfW, halfH;
    };
    // The order left, right, OK is relied on by OnMessage, which takes index 2 as OK. OK closes
    // the window at once and so has no press picture.
    const Spec specs[3] = {
        {"help_left", "help_left_press", "help_left_press2", -90.0f, 25.0f, 15.0f},
        {"help_right", "help_right_press", "help_right_press2", 90.0f, 25.0f, 15.0f},
        {"help_ok", "help_ok_press", nullptr, 0.0f, 40.0f, 23.0f},
    };
    for (int i = 0; i < 3; ++i) {
        Button& b = m_buttons[i];
        b.texture = Engine().FindTexture(specs[i].texture);
        b.x = m_cx + specs[i].dx;
        b.y = m_cy + 201.0f;
        b.rect = HitRect(b.x, b.y, specs[i].halfW, specs[i].halfH);
        b.highlight = std::make_unique<VisualImage>(specs[i].highlight, b.x, b.y, 0);
        b.highlight->colour = kInvisible;
        if (specs[i].press)
            b.press = std::make_unique<VisualImage>(specs[i].press, b.x, b.y, 0);
    }
    // Needed for opening on the bonuses page, since ShowBonusesPage does not empty the effects
    // itself.
    EmptyEffects();
    const platform::Vec2 starts[2] = {{m_cx - 50.0f, m_cy - 170.0f}, {m_cx - 50.0f, m_cy + 10.0f}};
    const platform::Vec2 velocities[2] = {{50.0f, 20.0f}, {50.0f, -20.0f}};
    for (int i = 0; i < 2; ++i) {
        m_balls[i].start = starts[i];
        m_balls[i].position = starts[i];
        m_balls[i].velocity = velocities[i];
        m_balls[i].texture = CopyOf("help_ball_texture");
    }
    m_brickTexture = CopyOf("help_brick_texture");
    m_brick = {m_cx - 50.0f, m_cy + 10.0f};
    m_brickFade = 250;
    m_brickColour = 0xFFFFFFFFu;
    m_boardTexture = CopyOf("help_board_texture");
    m_board = {m_cx + 25.0f, m_cy - 132.5f};
    m_boardVelocity = {15.0f, 0.0f};
    // Any flag other than 1 opens the general page.
    if (pageFlag == 1)
        ShowBonusesPage();
    else
        ShowGeneralPage();
}

CHelpScreen::~CHelpScreen()
{
    // The explosions are raw pointers owned by the balls; one may still be running when the window
    // closes.
    for (Ball& ball : m_balls)
        delete ball.explosion;
    // The lines were built with this font's id, so they go before the font is deleted.
    for (auto& list : m_lines)
        list.clear();
    if (m_fontId)
        CFontManager::Instance().DeleteFont(m_fontId);
}

// Null for a list or a line that does not exist. The pointer is valid as long as this window
// lives.
const VisualText* CHelpScreen::InfoLine(int list, int i) const
{
    if (list < 0 || list > 1 || i < 0 || i >= static_cast<int>(m_lines[list].size()))
        return nullptr;
    return m_lines[list][i].get();
}

void CHelpScreen::EmptyEffects()
{
    // The game behind loses every trail particle, spark and piece; the shadow
    // pieces go with the brick pieces they were cut from.
    WorldLinks().emptyTrailParticles();
    WorldLinks().emptyPieces();
}

void CHelpScreen::ShowGeneralPage()
{
    m_page = 0;
    m_background = Engine().FindTexture("help_general_back");
    // Restarts the measuring of time at the moment the page is shown. The balls, board and brick
    // keep their places, so the demonstration goes on where it was left.
    m_lastTime = Now();
    EmptyEffects();
}

void CHelpScreen::ShowBonusesPage()
{
    m_page = 1;
    m_background = Engine().FindTexture("help_bonuses_back");
}

// With two pages, left and right lead to the same one.
void CHelpScreen::FlipPage()
{
    if (m_page == 0)
        ShowBonusesPage();
    else
        ShowGeneralPage();
}

// Puts a faded ball back and lets it fade in for 400 ms. The velocity must be set anew because the
// hit may have changed it.
void CHelpScreen::RestartBall(int i)
{
    Ball& ball = m_balls[i];
    ball.fadeOut = 0;
    ball.fadeIn = 400;
    ball.position = ball.start;
    if (i == 1) {
        // Ball 1 comes back lower than its start, since the start at m_cy + 10 already lies beyond
        // the hit line at m_cy + 18. From m_cy + 40 it climbs 22 pixels at 20 a second, about 1.1
        // seconds.
        ball.position.y = m_cy + 40.0f;
        ball.velocity = {50.0f, -20.0f};
        // Each return shows the next kind of ball: plain, fire, rail, then plain again. StepDemo
        // chooses the effect of the hit by this number.
        ball.cycle = (ball.cycle + 1) % 3;
        const char* textures[3] = {"help_ball_texture", "help_ball_fire_texture",
                                   "help_ball_rail_texture"};
        ball.texture = CopyOf(textures[ball.cycle]);
    } else {
        ball.velocity = {50.0f, 20.0f};
    }
}

// Moves the demonstration on by dt milliseconds: first the board, then each ball with its fades,
// hit and explosion, last the brick. Explosions are also drawn here, before DrawDemo, and so lie
// beneath the balls, the board and the brick.
void CHelpScreen::StepDemo(double dt)
{
    const float s = static_cast<float>(dt / 1000.0);
    m_board.x += m_boardVelocity.x * s;
    // The direction is set outright, not negated: a long step may carry the board well past its
    // limit, and negating on each step out there could trap it. The 60 pixels between the limits
    // take 4 seconds.
    if (m_board.x > m_cx + 35.0f)
        m_boardVelocity.x = -15.0f;
    else if (m_board.x < m_cx - 25.0f)
        m_boardVelocity.x = 15.0f;

    const CEffectLinks& fx = EffectLinks();
    for (int i = 0; i < 2; ++i) {
        Ball& ball = m_balls[i];
        // A ball stands still until its fade-in has ended. With 100 ms left its alpha is (1 - 100
        // / 400) * 255, cut to 191.
        if (ball.fadeIn <= 0) {
            ball.position.x += ball.velocity.x * s;
            ball.position.y += ball.velocity.y * s;
        } else {
            ball.fadeIn = std::max(0.0, ball.fadeIn - dt);
            ball.colour = WithAlpha(ball.colour, (1.0 - ball.fadeIn / 400.0) * 255.0);
        }
        // A ball that is fading out is not tested for hits, so one contact counts once. The ball
        // stays at full alpha until 400 ms remain: 100 ms after the board hit, 300 ms after the
        // brick hit.
        if (ball.fadeOut > 0) {
            ball.fadeOut -= dt;
            if (ball.fadeOut <= 400)
                ball.colour = WithAlpha(ball.colour, std::max(0.0, ball.fadeOut) / 400.0 * 255.0);
            if (ball.fadeOut <= 0)
                RestartBall(i);
        } else {
            bool hit = false;
            if (i == 0 && ball.position.y > (m_cy - 170.0f) - kBallRadius + 30.0f) {
                hit = true;
                ball.fadeOut = 500;
                ball.position.y = (m_cy - 170.0f) - kBallRadius + 30.0f;
                const float speed = std::hypot(ball.velocity.x, ball.velocity.y);
                // The bounce angle grows by 1.5 degrees for each pixel off the board's centre. A
                // ball 10 pixels to the right leaves at 15 degrees from the vertical; its speed of
                // about 53.9 is kept and becomes roughly (13.9, -52.0).
                const double a = (ball.position.x - m_board.x) * 60.0 / 40.0 * kPi / 180.0;
                const platform::Vec2 old = ball.velocity;
                ball.velocity = {static_cast<float>(std::sin(a)) * speed,
                                 -static_cast<float>(std::cos(a)) * speed};
                fx.emitSparks(0xFFFFFFFFu, -old.x, -old.y, static_cast<float>(kPi / 2 - a),
                              5 + crt::Rand() % 6, ball.position.x, ball.position.y + kBallRadius);
            } else if (i == 1 && ball.position.y < m_cy + 10.0f + kBallRadius) {
                hit = true;
                ball.fadeOut = 700;
                // The brick vanishes for 450 ms and fades in during the last 250, so it is whole
                // again when the ball returns after the same 700 ms.
                m_brickFade = 700;
                m_brickColour = 0;
                // The rail ball (2) keeps its course through the brick, the other two turn back.
                // The fire ball (1) makes an explosion in place of brick pieces.
                if (ball.cycle != 2) {
                    ball.velocity.y = -ball.velocity.y;
                    // An explosion still running is kept; replacing the pointer would leak it.
                    if (ball.cycle == 1 && !ball.explosion) {
                        ball.explosion = fx.createExplosion(m_brick.x, m_brick.y, 30.0f, false);
                        // This window updates, draws and deletes the explosion itself, so it is
                        // taken out of the engine's list of drawables.
                        if (auto* d = dynamic_cast<CDrawable*>(ball.explosion))
                            Engine().RemoveDrawable(d);
                    }
                }
                if (ball.cycle != 1)
                    fx.createBrickPieces(m_brick.x, m_brick.y, 40, 20, m_brickTexture.get(), 0);
                fx.emitSparks(0xFFFFFFFFu, -ball.velocity.x, ball.velocity.y, 2.3561945f,
                              5 + crt::Rand() % 6, ball.position.x, ball.position.y + kBallRadius);
            }
            (void)hit;
        }
        if (ball.explosion) {
            ball.explosion->Update(dt);
            if (auto* d = dynamic_cast<CDrawable*>(ball.explosion))
                d->Draw();
            // The pointer must become null here, both for the test before a new explosion and for
            // the destructor.
            if (ball.explosion->dead) {
                delete ball.explosion;
                ball.explosion = nullptr;
            }
        }
    }
    if (m_brickFade > 0) {
        // With 125 ms left the alpha is (1 - 125 / 250) * 255, cut to 127.
        m_brickFade = std::max(0.0, m_brickFade - dt);
        if (m_brickFade <= 250)
            m_brickColour = WithAlpha(0xFFFFFFFFu, (1.0 - m_brickFade / 250.0) * 255.0);
    }
}

void CHelpScreen::DrawDemo()
{
    for (Ball& ball : m_balls) {
        // The scales turn the pictures into the sizes of the demonstration: a ball picture 35
        // pixels wide becomes 16, twice the radius. Likewise a board of 200 by 20 becomes 80 by 15
        // and a brick of 50 by 25 becomes 40 by 20.
        const platform::Vec2 scale{kBallRadius / 17.5f, kBallRadius / 17.5f};
        DrawTexture(ball.texture.get(), ball.position.x, ball.position.y, &scale, ball.colour);
    }
    const platform::Vec2 boardScale{80.0f / 200.0f, 15.0f / 20.0f};
    DrawTexture(m_boardTexture.get(), m_board.x, m_board.y, &boardScale);
    const platform::Vec2 brickScale{40.0f / 50.0f, 20.0f / 25.0f};
    DrawTexture(m_brickTexture.get(), m_brick.x, m_brick.y, &brickScale, m_brickColour);
}

void CHelpScreen::Draw()
{
    const double now = Now();
    const double dt = now - m_lastTime;
    // Renewed on both pages, so time spent on the bonuses page does not pile up into one great
    // step.
    m_lastTime = now;
    DrawTexture(m_background, m_cx, m_cy);
    for (Button& b : m_buttons) {
        DrawTexture(b.texture, b.x, b.y);
        // While a press runs, its picture replaces the highlight. The page turns when the 100 ms
        // are over, not at the click, so that the press can be seen.
        if (b.pressTimer > 0) {
            if (b.press)
                b.press->Draw();
            b.pressTimer -= dt;
            if (b.pressTimer <= 0) {
                // Back to exactly 0 so that OnMessage accepts the next click on this button.
                b.pressTimer = 0;
                FlipPage();
            }
        } else {
            Highlight(*b.highlight, b.rect, active);
        }
    }
    if (m_page == 0) {
        for (auto& list : m_lines)
            for (auto& line : list)
                line->Draw();
        StepDemo(dt);
        DrawDemo();
        return;
    }
    int x = -1, y = -1;
    // When this is false x and y hold no cursor position, hence the test before Contains below.
    const bool cursor = active && Cursor(x, y);
    for (Icon& icon : m_icons) {
        // Beneath another window the icons are still drawn, but their animation is neither started
        // nor limited.
        if (icon.texture && active) {
            if (cursor && icon.rect.Contains(x, y))
                icon.texture->Play();
            else if (!icon.texture->IsStopped())
                icon.texture->SetLoops(4);
        }
        DrawTexture(icon.texture.get(), icon.x, icon.y);
    }
}

int CHelpScreen::OnMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam)
{
    using namespace platform;
    if (msg == WM_KEYDOWN) {
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
            Sound(kSoundClick);
            return -1;
        }
        // The arrow keys turn the page at once, without the press picture and its delay.
        if (wParam == VK_LEFT || wParam == VK_RIGHT) {
            Sound(kSoundClick);
            FlipPage();
            return 0;
        }
        return 1;
    }
    if (msg != WM_LBUTTONDOWN)
        return 1;
    const int x = Point(lParam, false), y = Point(lParam, true);
    for (int i = 0; i < 3; ++i) {
        Button& b = m_buttons[i];
        if (!b.rect.Contains(x, y))
            continue;
        if (i == 2) {
            Sound(kSoundClick);
            return -1;
        }
        // A click during a running press is answered as not handled and does not restart the
        // timer.
        if (b.pressTimer <= 0) {
            Sound(kSoundClick);
            b.pressTimer = 100;
            return 0;
        }
        return 1;
    }
    if (m_page == 1) {
        // Neighbouring rectangles share an edge: with m_cx at 400, kind 1 spans x 234 to 300 and
        // kind 2 spans 300 to 366. A click at x 300 goes to the lower kind because the loop counts
        // upwards.
        for (int k = 1; k <= kBonusKinds; ++k) {
            if (!m_icons[k - 1].rect.Contains(x, y))
                continue;
            Sound(kSoundClick);
            // The new window is handed to the play state and no pointer to it is kept here.
            // Without a parent the click sounds and counts as handled, but nothing opens.
            if (m_parent)
                m_parent->OpenWindow(new CBonusHintWindow(k, m_parent));
            return 0;
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------

CBonusHintWindow::CBonusHintWindow(int kind, CGamePlayState* parent)
    : m_kind(kind), m_cx(PlayfieldCentreX()), m_parent(parent)
{
    active = true;
    const CBonusHintSettings& s = BonusHintSettings();
    // Stands in for a kind out of range: the window then opens with empty texts and no picture. It
    // is static so that the pointer to it stays good.
    static const std::string kNone[6];
    const std::string* texts = kind >= 1 && kind <= kBonusKinds ? s.texts[kind] : kNone;
    m_fontId = CFontManager::Instance().CreateFont(s.face, 40, s.weight);
    // The number of the last line with text. An empty line between two filled ones still counts.
    int last = 0;
    for (int i = 1; i <= 5; ++i)
        if (!texts[i].empty())
            last = i;
    m_caption = std::make_unique<VisualText>(texts[0], m_fontId, s.captionColour, m_cx,
                                             m_cy - 100.0f, 0, false, true);
    int w = 0, h = 0;
    // Measured before the scale is set, so the 0.75 is applied by hand to centre the caption: a
    // width of 200 puts its left edge at m_cx - 75.
    m_caption->GetSize(w, h);
    m_caption->x = m_cx - (static_cast<float>(w) / 2.0f) * 0.75f;
    m_caption->scaleX = m_caption->scaleY = 0.75f;
    for (int i = 1; i <= 5; ++i) {
        // Fewer lines start lower, by half a line space for each one missing at the end. With line
        // space 25 and three lines, the first stands at 254 + 12 * 2 + 25 - 13 = 290; with five it
        // stands at 279. The half of 25 is a whole-number 12.
        const int y = static_cast<int>(m_cy) - 80 + (s.lineSpace / 2) * (5 - last) +
                      s.lineSpace * i - (last != 5 ? 13 : 0);
        // All five are built, empty ones too, so Draw can go through them without a null test.
        m_lines[i - 1] = std::make_unique<VisualText>(texts[i], m_fontId, s.colour, m_cx - 104.0f,
                                                      static_cast<float>(y), 0, false, true);
        m_lines[i - 1]->scaleX = m_lines[i - 1]->scaleY = 0.5f;
    }
    if (kind >= 1 && kind <= kBonusKinds) {
        m_picture = CopyOf("bonus_" + BonusNameFromKind(kind));
        if (m_picture)
            m_picture->SetTrail(true);
    }
    m_okRect = HitRect(m_cx, m_cy + 77.0f, 40.0f, 23.0f);
    m_okHighlight = std::make_unique<VisualImage>("help_ok_press", m_cx, m_cy + 77.0f, 0);
    m_okHighlight->colour = kInvisible;
    m_tick = std::make_unique<VisualImage>("options_checker", m_cx - 195.0f, m_cy + 80.0f, 0);
    m_tick->scaleX = m_tick->scaleY = 0.75f;
    // The tick exists in both settings; its alpha alone shows whether hints are on.
    m_tick->colour = PlayCalls().hintsOn() ? 0xFFFFFFFFu : kInvisible;
    CTexture* label = Engine().FindTexture("ingame_showhints");
    const float labelW = label ? static_cast<float>(label->FrameWidth()) : 0.0f;
    // Covers the box and its label, so a click on the words works too. A label 200 wide gives a
    // right edge of (200 + 18) * 0.75 - 195 = 31.5 left of m_cx. Without the label texture the
    // edge lies 13.5 right of the box's centre, just as the left edge lies 13.5 left of it.
    m_checkRect =
        CHitRect{static_cast<int>(m_cx - 195.0f - 13.5f), static_cast<int>(m_cy + 80.0f - 13.5f),
                 static_cast<int>((labelW + 18.0f) * 0.75f + m_cx - 195.0f),
                 static_cast<int>(m_cy + 80.0f + 13.5f)};
}

CBonusHintWindow::~CBonusHintWindow()
{
    // As in the help screen, the texts are destroyed before the font they were built with.
    m_caption.reset();
    for (auto& line : m_lines)
        line.reset();
    if (m_fontId)
        CFontManager::Instance().DeleteFont(m_fontId);
}

void CBonusHintWindow::Draw()
{
    DrawTexture(Engine().FindTexture("help_description"), m_cx, m_cy);
    const platform::Vec2 pictureScale{1.2f, 1.2f};
    DrawTexture(m_picture.get(), m_cx - 149.0f, m_cy - 15.0f, &pictureScale);
    const platform::Vec2 small{0.75f, 0.75f};
    DrawTexture(Engine().FindTexture("ingame_showhints"), m_cx - 195.0f + 13.333333f, m_cy + 80.0f,
                &small);
    m_caption->Draw();
    for (auto& line : m_lines)
        line->Draw();
    // The plain button first, then its highlight over it; below, the box first and then the tick.
    DrawTexture(Engine().FindTexture("help_ok"), m_cx, m_cy + 77.0f);
    Highlight(*m_okHighlight, m_okRect, active);
    DrawTexture(Engine().FindTexture("options_checkbox"), m_cx - 195.0f, m_cy + 80.0f, &small);
    m_tick->Draw();
}

int CBonusHintWindow::OnMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam)
{
    using namespace platform;
    if (msg == WM_KEYDOWN && (wParam == VK_ESCAPE || wParam == VK_RETURN)) {
        Sound(kSoundClick);
        return -1;
    }
    if (msg != WM_LBUTTONDOWN)
        return 1;
    const int x = Point(lParam, false), y = Point(lParam, true);
    if (m_okRect.Contains(x, y)) {
        Sound(kSoundClick);
        return -1;
    }
    if (m_checkRect.Contains(x, y)) {
        Sound(kSoundClick);
        const bool on = PlayCalls().hintsOn();
        // The slide starts from the alpha of this moment, so a second click during it turns it
        // round without a jump. The setting itself changes at once.
        m_tick->SlideAlpha(Alpha(*m_tick), on ? 0 : 255, 300.0f);
        PlayCalls().setHintsOn(!on);
        return 0;
    }
    return 1;
}
