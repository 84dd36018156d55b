/*
 * Runs the life of an object's effects: AddEffect appends, UpdateEffects steps the live ones and
 * sweeps out the dead, and removal by name or the destructor deletes the rest. The list owns its
 * effects, so a pointer from FindEffect is good only until that effect is removed.
 */
#include "engine/game_object.h"

#include <algorithm>

CGameObject::~CGameObject()
{
    ClearEffects();
}

void CGameObject::AddEffect(CEffect* e)
{
    if (e)
        m_effects.emplace_back(e);
}

void CGameObject::UpdateEffects(double ms)
{
    for (auto it = m_effects.begin(); it != m_effects.end();) {
        if ((*it)->dead) {
            it = m_effects.erase(it);
            continue;
        }
        (*it)->Update(ms);
        // Advancing after Update means that an effect appended during it is still reached in this
        // pass; appending to a list leaves the iterator valid.
        ++it;
    }
}

bool CGameObject::RemoveEffect(std::string_view effectName)
{
    auto it = std::find_if(m_effects.begin(), m_effects.end(),
                           [&](const auto& e) { return e->name == effectName; });
    if (it == m_effects.end())
        return false;
    // Unlink first, then delete: the effect's destructor may look at the list.
    std::unique_ptr<CEffect> doomed = std::move(*it);
    m_effects.erase(it);
    return true;
}

CEffect* CGameObject::FindEffect(std::string_view effectName)
{
    for (const auto& e : m_effects) {
        if (e->name == effectName)
            return e.get();
    }
    return nullptr;
}

bool CGameObject::HasEffect(std::string_view effectName)
{
    return FindEffect(effectName) != nullptr;
}

void CGameObject::ClearEffects()
{
    // Delete in list order; each effect is unlinked before it is destroyed.
    while (!m_effects.empty()) {
        std::unique_ptr<CEffect> doomed = std::move(m_effects.front());
        m_effects.pop_front();
    }
}
