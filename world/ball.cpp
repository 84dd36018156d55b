/*
 * Gives a ball its size and kind, moves and draws it, and handles the commands that define and add
 * balls. OnDefBall parses a declaration into a named prototype; OnAddBall clones a prototype,
 * adjusts it and hands it to the world. Position, velocity, mass and radius live in m_body, and
 * the kind (0 normal, 1 fire, 2 rail) also picks the texture. Update moves the ball, while Draw
 * ends a timed kind and finishes the size animation. After a change of radius or kind,
 * UpdateTextureScale has to run so that the picture fits the body.
 */
#include "world/ball.h"

#include "engine/audio_manager.h"
#include "engine/declarations.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "engine/texture_manager.h"
#include "engine/timer.h"
#include "world/body.h"
#include "world/bonus_logos.h"
#include "world/effect_links.h"
#include "world/light.h"
#include "world/player.h"
#include "world/shadow_effect.h"
#include "world/world.h"
#include "zrt/crt.h"

#include <charconv>
#include <cmath>

namespace
{

const CCommand s_defBall(CBall::OnDefBall, "def_ball", "end_ball");
const CCommand s_addBall(CBall::OnAddBall, "add_ball", "endline");

// Indexed by size class 0 to 4; each step adds 3 to the radius and 0.125 to the mass.
constexpr float kRadii[5] = {5.0f, 8.0f, 11.0f, 14.0f, 17.0f};
constexpr float kMasses[5] = {0.5f, 0.625f, 0.75f, 0.875f, 1.0f};
constexpr int kFireSlot = 3;
constexpr int kRailSlot = 4;
constexpr double kSizeAnimation = 250.0;
constexpr std::uint32_t kShadowColour = 0xFFFFFFFFu;

double Now()
{
    return ObjectGameTime();
}

// Text to float as the C library reads it in the "C" locale: the longest
// number at the start, 0 when there is none.
float TextToFloat(const std::string& text)
{
    // from_chars takes no leading '+', so it is skipped by hand. value stays 0 when no number is
    // found, and "1.5x" gives 1.5.
    float value = 0.0f;
    const char* begin = text.data();
    if (!text.empty() && text[0] == '+')
        ++begin;
    std::from_chars(begin, text.data() + text.size(), value);
    return value;
}

} // namespace

CBall::CBall() : m_body(std::make_unique<CCircleBody>())
{
    Reset();
}

CBall::~CBall()
{
    // Effects point into this object's fields: they go while those live.
    ClearEffects();
    Engine().RemoveDrawable(this);
}

float CBall::Radius() const
{
    return m_body->GetRadius();
}

CTexture* CBall::Texture(int which) const
{
    return which >= 0 && which < 3 ? m_textures[which].get() : nullptr;
}

void CBall::SetTexture(int which, std::unique_ptr<CTexture> texture)
{
    if (which >= 0 && which < 3)
        m_textures[which] = std::move(texture);
}

void CBall::Reset()
{
    mink = maxk = k = 1.0f;
    m_textureScale = {0.0f, 0.0f};
    inPlay = true;
    name.clear();
    // The two logo slots are shared by all balls, so only a ball that had a kind clears them.
    if (kind != 0) {
        kindEndTime = Now();
        CBonusLogos::Instance().HideSlot(kRailSlot);
        CBonusLogos::Instance().HideSlot(kFireSlot);
    }
    kind = 0;
    UpdateTextureScale();
    sizeClass = 0;
    m_body->SetRadius(kRadii[0]);
    m_body->polygon.SetMass(kMasses[0]);
    m_body->boundRadius = Radius() + kBoundRadiusMargin;
    m_sizeChangeStart = 0.0f;
    layer = kLayer;
    m_body->polygon.flags = kBallMotionFlags;
}

// The body takes the new radius and mass at once; only the picture changes gradually, over 250 ms
// in Draw. A class outside 0 to 4 leaves radius and mass as they are.
void CBall::SetSize(int newClass)
{
    m_sizeChangeStart = static_cast<float>(Now());
    sizeClass = newClass;
    m_oldRadius = Radius();
    if (newClass >= 0 && newClass < 5) {
        m_body->SetRadius(kRadii[newClass]);
        m_body->polygon.SetMass(kMasses[newClass]);
    }
    m_newRadius = Radius();
    m_body->boundRadius = Radius() + kBoundRadiusMargin;
    UpdateTextureScale();
}

// A new kind counts its time from now, while the same kind given again adds its time to the
// current end, so two fire bonuses in a row run for the sum.
bool CBall::SetKind(int newKind)
{
    const double now = Now();
    const bool changed = newKind != kind;
    if (changed)
        kindEndTime = now;
    if (newKind == 1)
        kindEndTime += kFireTime;
    else if (newKind == 2)
        kindEndTime += kRailTime;
    if (changed) {
        CBonusLogos& logos = CBonusLogos::Instance();
        if (newKind == 2 || newKind == 1) {
            const int slot = newKind == 2 ? kRailSlot : kFireSlot;
            logos.ShowSlot(slot);
            logos.SetTime(slot, static_cast<int>(kindEndTime - now));
        } else if (newKind == 0) {
            logos.HideSlot(kRailSlot);
            logos.HideSlot(kFireSlot);
        }
    }
    kind = newKind;
    UpdateTextureScale();
    return true;
}

// Fits a frame of the current kind's texture to the ball plus one unit on each side: radius 11
// gives d = 24, so a frame 48 wide is scaled by 0.5. Without a usable texture the old scale stays;
// the size test also prevents a division by zero.
void CBall::UpdateTextureScale()
{
    CTexture* texture = Texture(kind);
    if (!texture || texture->FrameWidth() <= 0 || texture->Height() <= 0)
        return;
    const float d = (Radius() + 1.0f) * 2.0f;
    m_textureScale = {d / texture->FrameWidth(), d / texture->Height()};
}

void CBall::Update(double ms)
{
    if (dead)
        return;
    CRigidPolygon& body = m_body->polygon;
    m_body->SetAngle(body.angle + static_cast<float>(crt::Rand() % 10) / 100.0f);

    // The speed creeps up by 0.6 units/s every second to the player's
    // maximum. A ball standing still has no direction to scale, so it is
    // left as it is.
    const float maximum = Player().GetMaxBallSpeed();
    const float minimum = Player().GetMinBallSpeed();
    float v = std::sqrt(body.velocity.x * body.velocity.x + body.velocity.y * body.velocity.y);
    if (v > 0.0f) {
        if (v < maximum) {
            body.velocity *= (v + static_cast<float>(ms) * 0.6f / 1000.0f) / v;
        } else {
            body.velocity *= maximum / v;
            Player().OnMilestone(1);
            // v follows the clamp, so the next test sees the speed the ball now has. Should the
            // minimum exceed the maximum, the minimum wins.
            v = maximum;
        }
        if (v < minimum)
            body.velocity *= minimum / v;
    }
    body.position += body.velocity * static_cast<float>(ms * 0.001);

    const platform::Rect field = World().GetPlayfieldRect();
    // y grows downwards: with the bottom at 600 and radius 5 the ball is lost from y = 615 on.
    // dead makes later updates return at once, so the loss is counted once.
    if (body.position.y - Radius() >= static_cast<float>(field.bottom) + 10.0f) {
        dead = true;
        ++Player().ballsLost;
        AudioManager::Instance().PlaySound(0, body.position.x, body.position.y);
    }
    UpdateEffects(ms);
}

void CBall::Draw()
{
    const double now = Now();
    platform::Vec2 scale = m_textureScale;
    if (m_sizeChangeStart != 0.0f) {
        const double since = now - m_sizeChangeStart;
        if (since < kSizeAnimation && Radius() > 0.0f) {
            // The scale already fits the new radius, so it is brought back to the radius to show.
            // Going from 5 to 11, after 125 ms shown is 8 and the factor 8/11.
            const float shown = m_oldRadius + (m_newRadius - m_oldRadius) *
                                                  static_cast<float>(since / kSizeAnimation);
            scale.x *= shown / Radius();
            scale.y *= shown / Radius();
        } else {
            m_sizeChangeStart = 0.0f;
        }
    }

    if (kind != 0) {
        // The end time is tested here and not in Update, so a kind that has run out stays in force
        // until the next draw.
        if (now >= kindEndTime) {
            kindEndTime = now;
            CBonusLogos::Instance().HideSlot(kRailSlot);
            CBonusLogos::Instance().HideSlot(kFireSlot);
            kind = 0;
            UpdateTextureScale();
        } else {
            CBonusLogos::Instance().SetTime(kind == 1 ? kFireSlot : kRailSlot,
                                            static_cast<int>(kindEndTime - now));
        }
    }

    const CRigidPolygon& body = m_body->polygon;
    const float speed =
        std::sqrt(body.velocity.x * body.velocity.x + body.velocity.y * body.velocity.y);
    // Speed 150 gives mink and 700 gives maxk, in a straight line: with 1 and 2, speed 425 gives
    // 1.5. Speeds outside that range are not clamped.
    k = mink + (speed - 150.0f) / 550.0f * (maxk - mink);

    const int x = static_cast<int>(body.position.x);
    const int y = static_cast<int>(body.position.y);
    std::uint32_t colour = 0xFFFFFFFFu;
    if (kind != 0 && now + 900.0 >= kindEndTime) {
        // The normal picture and the kind's swap every 100 ms.
        const int a =
            static_cast<int>(std::cos((900.0 - (kindEndTime - now)) / 100.0 * 3.1415) * -127.0);
        if (CTexture* normal = Texture(0)) {
            normal->SetSpeed(k);
            normal->Draw(x, y, body.angle, &scale,
                         static_cast<std::uint32_t>(128 + a) << 24 | 0x00FFFFFFu, nullptr, false);
        }
        colour = static_cast<std::uint32_t>(127 - a) << 24 | 0x00FFFFFFu;
    }
    if (CTexture* texture = Texture(kind)) {
        texture->SetSpeed(k);
        texture->Draw(x, y, body.angle, &scale, colour, nullptr, false);
    }
}

CBall* CBall::Clone() const
{
    // The caller owns the new ball. Its textures are copied first because SetSize and SetKind
    // compute the scale from them.
    auto* ball = new CBall();
    for (int i = 0; i < 3; ++i)
        if (m_textures[i])
            ball->m_textures[i] = m_textures[i]->Clone();
    ball->m_body->CopyFrom(*m_body);
    ball->SetSize(sizeClass);
    ball->SetKind(kind);
    ball->name = name;
    ball->inPlay = inPlay;
    // Replaces the full time SetKind has just given, so the copy's kind ends together with the
    // original's.
    ball->kindEndTime = kindEndTime;
    ball->mink = mink;
    ball->maxk = maxk;
    ball->k = k;
    CEffectLinks& effects = EffectLinks();
    if (CEffect* trailBricks = const_cast<CBall*>(this)->FindEffect("Trail Bricks Effect"))
        ball->AddEffect(effects.createTrailBricksEffect(ball, trailBricks));
    // The trail is built on pointers to one ball's body and kind, so the copy needs its own;
    // removing first keeps it from having two.
    ball->RemoveEffect("Trail Effect");
    ball->AddEffect(effects.createTrailEffect(ball->m_body.get(), &ball->kind));
    return ball;
}

void CBall::AddShadow()
{
    RemoveEffect("Shadow Effect");
    // This is static because the effect is given its address, which has to outlive the call.
    static const std::uint32_t colour = kShadowColour;
    auto* shadow = new CShadowEffect(CShadowPoint{}, CShadowPoint::Of(m_body->polygon.position),
                                     &m_body->polygon.angle, &colour, &m_textureScale, this);
    if (CTexture* image = Engine().FindTexture("shadow_ball"))
        shadow->SetTexture(image->Entry(), static_cast<int>(image->CentreX()),
                           static_cast<int>(image->CentreY()));
    AddEffect(shadow);
}

void CBall::OnDefBall(const std::string& arguments)
{
    auto ball = std::make_unique<CBall>();
    ball->ClearEffects();
    static const char* const kTextureWords[3] = {"normal_texture", "fire_texture", "rail_texture"};
    int position = 0;
    std::string word = GetNextArg(arguments, position);
    while (!word.empty()) {
        if (word == "name") {
            ball->name = GetNextArg(arguments, position);
        } else if (word == "mink") {
            ball->mink = TextToFloat(GetNextArg(arguments, position));
        } else if (word == "maxk") {
            ball->maxk = TextToFloat(GetNextArg(arguments, position));
        } else {
            // A word that matches no command is skipped without a message. In "normal_texture a
            // normal_texture b" texture a is kept, and b then counts as such a word.
            for (int i = 0; i < 3; ++i) {
                if (word != kTextureWords[i])
                    continue;
                if (ball->m_textures[i]) {
                    // Kept as the content expects: the word after a repeated
                    // command is read as a command of its own.
                    LogPrintf("? CBall \"%s\" declaration: repeated command \"%s\"",
                              ball->name.c_str(), kTextureWords[i]);
                    break;
                }
                const std::string textureName = GetNextArg(arguments, position);
                // The ball gets its own copy, so the speed set in Draw does not touch the engine's
                // texture.
                if (CTexture* texture = Engine().FindTexture(textureName))
                    ball->m_textures[i] = texture->Clone();
                else
                    LogPrintf("- CBall \"%s\" declaration error: wrong \"%s\" texture name",
                              ball->name.c_str(), textureName.c_str());
                break;
            }
        }
        word = GetNextArg(arguments, position);
    }
    ball->UpdateTextureScale();
    // The name may stand anywhere in the text, so it is checked at the end. On either return below
    // the new ball is freed, and an earlier prototype of that name stays.
    if (ball->name.empty()) {
        LogPrintf("- CBall declaration error: missing \"name\" command or name cannot be \"\"");
        return;
    }
    if (FindBallPrototype(ball->name)) {
        LogPrintf("- CBall \"%s\" declaration error: redefinition", ball->name.c_str());
        return;
    }
    LogPrintf("+ Defined CBall \"%s\"", ball->name.c_str());
    BallPrototypes().push_back(std::move(ball));
}

void CBall::OnAddBall(const std::string& arguments)
{
    int position = 0;
    const std::string ballName = GetNextArg(arguments, position);
    CBall* prototype = FindBallPrototype(ballName);
    if (!prototype) {
        LogPrintf("- CBall adding error: wrong ball name \"%s\"", ballName.c_str());
        return;
    }
    CBall* ball = prototype->Clone();
    // Size and kind are read by position. A word not listed here leaves what the clone took from
    // the prototype.
    const std::string sizeWord = GetNextArg(arguments, position);
    if (sizeWord == "small")
        ball->SetSize(0);
    else if (sizeWord == "normal")
        ball->SetSize(2);
    else if (sizeWord == "big")
        ball->SetSize(4);
    const std::string kindWord = GetNextArg(arguments, position);
    if (kindWord == "normal")
        ball->SetKind(0);
    else if (kindWord == "fire")
        ball->SetKind(1);
    else if (kindWord == "rail")
        ball->SetKind(2);
    GetNextArg(arguments, position);
    ball->m_body->polygon.velocity = {0.0f, Player().GetStartBallSpeed()};
    ball->m_body->boundRadius = ball->Radius() + kBoundRadiusMargin;
    // The name is copied before AddBall gets the raw pointer, so the log line does not depend on
    // the ball still existing.
    const std::string added = ball->name;
    World().AddBall(ball);
    LogPrintf("+ Ball \"%s\" added", added.c_str());
}
