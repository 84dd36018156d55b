// The base of every effect a game object carries in its effect list: a name
// to find it by and a per-step Update. Effects that are also drawables derive
// from CDrawable as well, in either order; the effect list holds the CEffect
// side and the draw list the CDrawable side of the same object.
#pragma once

#include <string>

class CEffect
{
  public:
    CEffect() = default;
    explicit CEffect(std::string effectName) : name(std::move(effectName)) {}
    // Also marks the effect dead. A drawable effect's own destructor calls
    // CEngine::RemoveDrawable for its drawable side before anything else.
    virtual ~CEffect() { dead = true; }
    // One step of ms milliseconds, on the physics thread inside a batch.
    virtual void Update(double ms) = 0;

    // Set by the effect when it has finished; the owning list deletes it at
    // its next UpdateEffects. Lookups still find a dead effect until then.
    bool dead = false;
    // Key of FindEffect, HasEffect and RemoveEffect; compared as whole byte
    // strings (case matters). Empty for effects that are never looked up.
    std::string name;
};
