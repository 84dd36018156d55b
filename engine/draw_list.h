// The engine's draw list: drawables ordered by layer, lowest first, equal
// layers in order of addition. It holds drawables without owning them.
#pragma once

#include "engine/drawable.h"
#include "engine/locks.h"

#include <cstddef>
#include <list>

class CDrawList
{
  public:
    // Adds d, or moves it when it is listed already: its old entry is marked
    // removed and a new one goes in before the first live entry of a strictly
    // greater layer. Always true.
    bool Add(CDrawable* d);
    // Marks every live entry of d removed; true when one was marked. Nothing
    // is unlinked here, so a Draw may remove itself or others during the walk.
    bool Remove(CDrawable* d);
    // The frame walk: unlinks the entries marked removed, then draws every
    // live entry front to back. A drawable added behind the current position
    // during the walk is drawn in this pass; one removed before its turn is not.
    void Walk();
    // Empties the list without touching the drawables (shutdown).
    void Clear();

    // Entries in the list, live and marked.
    std::size_t Count();
    // Live drawables in drawing order (tests and diagnostics).
    std::list<CDrawable*> Live();

    // The draw-list lock: guards the entries. Taken after the scene lock when
    // both are held; a Draw called from the walk may take its own object's
    // lock inside it.
    CCriticalSection& Lock() { return m_lock; }

  private:
    struct Entry {
        bool removed;
        CDrawable* drawable; // never dereferenced once removed
    };
    std::list<Entry> m_entries;
    CCriticalSection m_lock;
};
