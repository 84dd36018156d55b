// The droid: an automatic board made by the droid bonus. It sits just below
// the bottom board for 20000 ms of game time and chases the balls itself.
#pragma once

#include "world/board.h"

#include <cstdint>

class CDroid : public CBoard
{
  public:
    static constexpr double kLifeTime = 20000.0;

    // Copies the bottom board's texture, size and body (5 lower), adds its
    // fall effect, shows logo slot 7 and joins the draw list.
    explicit CDroid(const CBoard& bottomBoard);
    // Hides logo slot 7 and leaves the draw list.
    ~CDroid() override;

    // The droid is never a prototype.
    CBoard* Clone() const override { return nullptr; }
    void Update(double ms) override;
    void Draw() override;
    // A new random aim offset.
    void OnHit() override;
    void AddShadow() override;
    // The droid bonus caught again: a fresh life.
    void Restart();

    double lastUpdateTime = 0.0;
    double elapsedLife = 0.0;
    float aimOffset = 0.0f;
    float targetAimOffset = 0.0f;
    int ballIndex = 0;
    std::uint32_t colour = 0xA0FFFFFFu;
};
