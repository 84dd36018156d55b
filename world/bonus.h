// Falling bonuses: the 25 bonus kinds with their names and catch sounds, and
// CBonus, the picture that falls from a broken brick until the bottom board
// catches it (CBonus::Apply) or it leaves the playfield.
#pragma once

#include "engine/game_object.h"

#include <memory>
#include <string>

class CCircleBody;
class CTexture;

enum BonusKind {
    kBonusNone = 0,
    kBonusSlowBall = 1,
    kBonusFastBall = 2,
    kBonusSmallBall = 3,
    kBonusNormalBall = 4,
    kBonusFireBall = 5,
    kBonusRailBall = 6,
    kBonusExpandBoard = 7,
    kBonusShrinkBoard = 8,
    kBonusBallCatch = 9,
    kBonusExtraLife = 10,
    kBonusSkull = 11,
    kBonusThreeBall = 12,
    kBonusNextLevel = 13,
    kBonusLaser = 14,
    kBonusCannon = 15,
    kBonusSuperThreeBall = 16,
    kBonusThousandPts = 17,
    kBonusRandom = 18,
    kBonusTrailBricks = 19,
    kBonusBonusCatch = 20,
    kBonusBarrier = 21,
    kBonusDroid = 22,
    kBonusMadReflections = 23,
    kBonusEightBall = 24,
    kBonusAimBall = 25,
};
inline constexpr int kBonusKinds = 25;

// The kind whose name equals the text exactly (case counts), else 0.
int BonusKindFromName(const std::string& name);
// The name of kinds 1 to 25, else "".
const std::string& BonusNameFromKind(int kind);
// The sound slot played when a bonus of the kind is caught; -1 for none.
int BonusCatchSound(int kind);

class CBonus : public CGameObject
{
  public:
    static constexpr int kLayer = 90;
    static constexpr float kRadius = 22.0f;
    // Balls that clone bonuses may bring into the world at most.
    static constexpr int kMaxBalls = 27;

    // Falls from (x, y) at 100 to 199 px/s, fading in over 150 ms; joins the
    // draw list and plays sound 27 there. The creator adds it to the world.
    CBonus(int kind, float x, float y);
    // Leaves the draw list.
    ~CBonus() override;
    CBonus(const CBonus&) = delete;
    CBonus& operator=(const CBonus&) = delete;

    // The falling picture "bonus_" + name; none (logged) when it is missing
    // or the kind is unknown.
    void SetKindTexture(int kind);
    // Falls for ms of real time; taken when it leaves the playfield.
    void Update(double ms);
    void Draw() override;
    // Caught by the board of that side: sound, name picture, the kind's
    // effect, 10 points (none for thousandpts) and the caught-bonus count,
    // which it answers. The bonus is taken afterwards.
    int Apply(int side);

    CCircleBody& Body() { return *m_body; }
    const CCircleBody& Body() const { return *m_body; }
    CTexture* Texture() const { return m_texture.get(); }
    float BirthTime() const { return m_birthTime; }
    // The kind a randombonus turns into: never itself, nextlevel rarely,
    // extralife and skull less often than the others.
    static int DrawRandomKind();
    // The alpha of the picture at that age (application ms since birth).
    static int FadeInAlpha(double age);

    bool taken = false;
    int handle = -1;
    int kind = kBonusNone;

  private:
    void CloneBalls(int kindToApply);

    std::unique_ptr<CCircleBody> m_body;
    std::unique_ptr<CTexture> m_texture;
    float m_birthTime = 0.0f;
};
