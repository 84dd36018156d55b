// The drawable base of balls, boards, bonuses, bricks and the world: besides
// being drawable it owns an ordered list of named effects.
#pragma once

#include "engine/drawable.h"
#include "engine/effect.h"

#include <cstddef>
#include <list>
#include <memory>
#include <string_view>

class CGameObject : public CDrawable
{
  public:
    CGameObject() = default;
    // Deletes every effect. It does not leave the draw list; the concrete
    // subclasses do that in their own destructors.
    ~CGameObject() override;

    // The effect list has no lock of its own: every caller holds the scene
    // lock (physics batches, script functions, world clearing, the frame).

    // Appends e and takes ownership of it; a null pointer is ignored.
    void AddEffect(CEffect* e);
    // Deletes the effects found dead and updates the others, in list order.
    // An effect that dies inside Update stays until the next call.
    void UpdateEffects(double ms);
    // Deletes the first effect of that name; false when none bears it.
    bool RemoveEffect(std::string_view effectName);
    // The first effect of that name, dead or not, or null.
    CEffect* FindEffect(std::string_view effectName);
    bool HasEffect(std::string_view effectName);
    // Deletes every effect in list order and empties the list.
    void ClearEffects();

    std::size_t EffectCount() const { return m_effects.size(); }

  private:
    std::list<std::unique_ptr<CEffect>> m_effects;
};
