/*
 * Holds layer-ordered entries that Remove only marks; the next Walk unlinks them before drawing.
 * Add calls Remove with the lock held, and a Draw may call either from inside Walk, so the lock
 * must admit the thread that already holds it.
 */
#include "engine/draw_list.h"

bool CDrawList::Add(CDrawable* d)
{
    CScopedLock guard(m_lock);
    Remove(d);
    auto it = m_entries.begin();
    for (; it != m_entries.end(); ++it) {
        // Strictly greater keeps equal layers in order of addition: adding 5 to 0, 5, 9 lands just
        // before 9.
        if (!it->removed && it->drawable->layer > d->layer)
            break;
    }
    m_entries.insert(it, Entry{false, d});
    return true;
}

bool CDrawList::Remove(CDrawable* d)
{
    CScopedLock guard(m_lock);
    bool marked = false;
    for (Entry& e : m_entries) {
        if (!e.removed && e.drawable == d) {
            e.removed = true;
            marked = true;
        }
    }
    return marked;
}

void CDrawList::Walk()
{
    CScopedLock guard(m_lock);
    m_entries.remove_if([](const Entry& e) { return e.removed; });
    // std::list iterators stay valid across inserts, and nothing is unlinked
    // during the walk, so a Draw may add or remove drawables freely.
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (!it->removed)
            it->drawable->Draw();
    }
}

void CDrawList::Clear()
{
    CScopedLock guard(m_lock);
    // Unlinks at once, unlike Remove, so calling it from a Draw would break the walk's iterator.
    m_entries.clear();
}

std::size_t CDrawList::Count()
{
    CScopedLock guard(m_lock);
    return m_entries.size();
}

std::list<CDrawable*> CDrawList::Live()
{
    CScopedLock guard(m_lock);
    std::list<CDrawable*> out;
    for (const Entry& e : m_entries) {
        if (!e.removed)
            out.push_back(e.drawable);
    }
    return out;
}
