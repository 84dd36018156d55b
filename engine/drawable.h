// Everything shown on screen: an object with a layer and a Draw operation.
#pragma once

class CDrawable
{
  public:
    virtual ~CDrawable() = default;
    // Draws the object; called by the frame walk with the scene lock and the
    // draw-list lock held.
    virtual void Draw() = 0;

    // Drawing order, lower first. Set it before the drawable is added: the
    // draw list is not re-sorted when it changes. The base destructor does not
    // leave the draw list; every concrete drawable's destructor calls
    // CEngine::RemoveDrawable with itself.
    int layer = 0;
};
