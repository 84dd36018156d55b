// Opens the full screen again for everything drawn above the playfield
// layers (the HUD, the front end, the cursor).
#pragma once

#include "engine/drawable.h"

class CViewportReset final : public CDrawable
{
  public:
    static constexpr int kLayer = 100;
    CViewportReset() { layer = kLayer; }
    // Leaves the draw list.
    ~CViewportReset() override;
    void Draw() override;
};
