// The owner of every script visual, under integer handles from 1. Script
// functions and front-end code create visuals, add them here and reach them
// by handle; the front end's state changes and shutdown destroy them all.
#pragma once

#include "engine/locks.h"

#include <list>
#include <memory>

class Visual;

class CVisualManager
{
  public:
    static constexpr int kMaxHandle = 999999;

    static CVisualManager& CreateInstance();
    static CVisualManager& Instance();
    // Program exit: deletes the manager and every visual it holds.
    static void DestroyInstance();
    CVisualManager() = default;
    virtual ~CVisualManager();
    CVisualManager(const CVisualManager&) = delete;
    CVisualManager& operator=(const CVisualManager&) = delete;

    // Takes the visual under the smallest positive handle no entry holds.
    // 0 for a null visual, or when every handle up to kMaxHandle is taken
    // (the caller then still owns the visual).
    int Add(Visual* visual);
    // The visual of the handle, or null.
    Visual* Find(int handle);
    // Takes the visual out of the draw list (waiting for a frame that is
    // drawing it) and deletes it; false when no entry has the handle.
    bool Destroy(int handle);
    // Deletes every visual.
    void DestroyAll();
    int Count();

  private:
    struct Entry {
        int handle;
        std::unique_ptr<Visual> visual;
    };
    // Guards the entries. Taken with the scene lock held or not (scripts,
    // the front end, shutdown); the draw-list lock is taken inside it, when
    // a visual leaves the draw list.
    CCriticalSection m_lock;
    std::list<Entry> m_entries;
};
