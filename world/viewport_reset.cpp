/*
 * Restores the full-screen viewport when its turn to draw comes.
 */
#include "world/viewport_reset.h"

#include "engine/engine.h"

CViewportReset::~CViewportReset()
{
    Engine().RemoveDrawable(this);
}

void CViewportReset::Draw()
{
    Engine().SetFullViewport();
}
