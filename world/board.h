// The board (paddle): a rectangle body 20 high in one of five widths, a
// picture, an optional weapon (magnet, laser, cannon) with charges, the balls
// it holds and a small spring that makes it dip when hit or firing. Declared
// as prototypes ("def_board"); a map makes them the templates of the four
// sides ("add_board").
#pragma once

#include "engine/game_object.h"
#include "platform/gfx_types.h"
#include "world/prototype.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CBall;
class CRectBody;
class CTexture;

// The earliest game time of the next shot, shared by every board. Written by
// the physics thread's bonuses and the main thread's fire.
extern std::atomic<double> g_boardFireClock;

class CBoard : public CGameObject, public CPrototype
{
  public:
    static constexpr int kLayer = 40;
    static constexpr float kHeight = 20.0f;
    enum Side { kBottom = 0, kRight = 1, kTop = 2, kLeft = 3 };
    enum Weapon { kNoWeapon = 0, kMagnet = 1, kLaser = 2, kCannon = 3 };

    // Width of a size 0..4 (93, 118, 143, 172, 200); others give 143.
    static float WidthOfSize(int size);

    CBoard();
    // Leaves the draw list, drops the weapon, and marks every held ball dead
    // and in play so that the world deletes it.
    ~CBoard() override;
    CBoard(const CBoard&) = delete;
    CBoard& operator=(const CBoard&) = delete;

    void Reset();
    CBoard* Clone() const override;
    // Always true.
    bool SetSize(int size);
    // One size up / down with a 100 ms picture resize; false at the end.
    bool Grow();
    bool Shrink();
    // Adds to the dip: recoil + 70, kept within 70 .. 140.
    void Kick();
    // Places held balls of a bottom board, then the board.
    void SetPosition(float x, float y);
    // The pointer step of the bottom board; held balls follow it.
    void Move(float dx, float dy);
    virtual void Update(double ms);
    // The dip spring towards the board line (playfield bottom - 25).
    void UpdateVertical(double ms);
    // Holds a ball (false for null or dead).
    bool CatchBall(CBall* ball);
    // Launches every held ball by its offset from the centre.
    void ReleaseBalls();
    // Arms the weapon, or adds charges to the one it has.
    void SetWeapon(int type);
    // Releases held balls or fires the weapon (main thread, world lock and
    // scene lock held).
    void Fire();
    void Draw() override;
    // A ball hit the board (nothing for a plain board).
    virtual void OnHit() {}
    virtual void AddShadow();
    // Deletes every held ball and empties both lists (templates, clearing).
    void DeleteCaughtBalls();

    CRectBody& Body() { return *m_body; }
    const CRectBody& Body() const { return *m_body; }
    float Width() const;
    float X() const;
    float Y() const;

    CTexture* BoardTexture() const { return m_boardTexture.get(); }
    void SetBoardTexture(std::unique_ptr<CTexture> texture);
    CTexture* WeaponTexture() const { return m_weaponTexture.get(); }
    const std::vector<CBall*>& HeldBalls() const { return m_heldBalls; }
    const std::vector<float>& HeldOffsets() const { return m_heldOffsets; }
    const platform::Vec2& TextureScale() const { return m_textureScale; }

    // "def_board" ... "end_board" and "add_board" ... "endline".
    static void OnDefBoard(const std::string& arguments);
    static void OnAddBoard(const std::string& arguments);

    bool dead = false;
    int handle = -1;
    std::string name;
    int weapon = kNoWeapon;
    int size = 2;
    int side = kBottom;
    int charges = 0;
    double resizeCountdown = 0.0;
    float oldWidth = 0.0f;
    float newWidth = 0.0f;
    float recoil = 0.0f; // downward speed of the dip

  protected:
    std::unique_ptr<CRectBody> m_body;
    std::unique_ptr<CTexture> m_boardTexture;
    std::unique_ptr<CTexture> m_weaponTexture;
    std::vector<CBall*> m_heldBalls; // owned by the world
    std::vector<float> m_heldOffsets;
    platform::Vec2 m_textureScale{1.0f, 1.0f};
};
