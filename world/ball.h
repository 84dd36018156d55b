// The ball: a circle body with five size classes, three kinds (normal, fire,
// rail; the special ones for a limited time), one texture per kind, a speed
// that creeps up to the player's maximum and a picture whose animation
// follows the speed. Declared as prototypes ("def_ball"), put into a level by
// "add_ball" and otherwise made by cloning.
#pragma once

#include "engine/game_object.h"
#include "platform/gfx_types.h"
#include "world/prototype.h"

#include <memory>
#include <string>

class CCircleBody;
class CTexture;

class CBall : public CGameObject, public CPrototype
{
  public:
    static constexpr int kLayer = 30;
    static constexpr double kFireTime = 12500.0;
    static constexpr double kRailTime = 10000.0;

    // Empty ball after Reset (kind 0, size class 0).
    CBall();
    // Leaves the draw list; deletes the textures and the body.
    ~CBall() override;
    CBall(const CBall&) = delete;
    CBall& operator=(const CBall&) = delete;

    // The defaults: factors 1, in play, no name, kind 0 (hiding the fire and
    // rail logo slots when it had one), size class 0, layer 30, motion flags
    // 0x1D.
    void Reset();
    // Size class 0..4 (radius 5, 8, 11, 14, 17; mass 0.5 .. 1.0). The body
    // changes at once; Draw animates the picture over 250 ms.
    void SetSize(int sizeClass);
    // Kind 0 normal, 1 fire (12500 ms), 2 rail (10000 ms). Taking the same
    // special kind again extends it; the logo slot follows. Always true.
    bool SetKind(int kind);
    // Scale that makes the current kind's texture 2 * (radius + 1) across.
    void UpdateTextureScale();
    // One physics step of a ball in play: spin, speed rule, motion, loss
    // below the playfield, effects.
    void Update(double ms);
    // Kind expiry, blink before it, the picture.
    void Draw() override;
    // A copy with its own textures and body and a new trail.
    CBall* Clone() const override;
    // Replaces the "Shadow Effect" (when the light is on).
    void AddShadow();

    CCircleBody& Body() { return *m_body; }
    const CCircleBody& Body() const { return *m_body; }
    float Radius() const;

    // Texture of a kind (0..2), owned by the ball; may be null.
    CTexture* Texture(int kind) const;
    // Takes ownership of the texture for that kind.
    void SetTexture(int kind, std::unique_ptr<CTexture> texture);
    const platform::Vec2& TextureScale() const { return m_textureScale; }

    // "def_ball" ... "end_ball" and "add_ball" ... "endline".
    static void OnDefBall(const std::string& arguments);
    static void OnAddBall(const std::string& arguments);

    bool dead = false;
    int handle = -1;
    bool inPlay = true; // false while a board holds it
    std::string name;
    int sizeClass = 0; // the collision passes take it as the ball's power
    int kind = 0;      // set before Reset reads it
    double kindEndTime = 0.0;
    float mink = 1.0f; // frame-delay factor at speed 150
    float maxk = 1.0f; // frame-delay factor at speed 700
    float k = 1.0f;    // the current factor, worked out by Draw

  private:
    std::unique_ptr<CCircleBody> m_body;
    std::unique_ptr<CTexture> m_textures[3];
    platform::Vec2 m_textureScale{0.0f, 0.0f};
    float m_sizeChangeStart = 0.0f; // game ms; 0: no size animation
    float m_oldRadius = 0.0f;
    float m_newRadius = 0.0f;
};
