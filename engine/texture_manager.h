// The images behind the game's textures. Every image file is loaded once
// into a CTextureEntry, shared by all textures that use the file; the
// manager makes and releases the entries' device textures by group, group 1
// ("main", the front end) and group 2 ("game", play), so that only the
// pictures of the active groups are held.
//
// A device texture is the platform's managed texture: a 32-bit ARGB image on
// the CPU that the device uploads to the GPU on the main thread when it is
// first bound for drawing. Making, filling and releasing one is therefore
// safe from the loading, script and physics threads; only the drawing (main
// thread, inside the frame) reaches the GPU.
#pragma once

#include "engine/locks.h"
#include "platform/gfx_types.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace platform
{
class Texture;
struct ImageInfo;
} // namespace platform

class CMemoryFile;

class CTextureEntry
{
  public:
    CTextureEntry() = default;
    CTextureEntry(const CTextureEntry&) = delete;
    CTextureEntry& operator=(const CTextureEntry&) = delete;

    // The device texture, made now when it is not made yet; null when it
    // cannot be made.
    std::shared_ptr<platform::Texture> GetTexture();
    // The same for drawing. Both scales are always 1: surfaces keep the
    // image's size, so texture coordinates come straight from texels over the
    // surface size.
    std::shared_ptr<platform::Texture> GetTextureForDraw(float& uScale, float& vScale);
    // Draws the source rectangle with the sprite: its point `centre` (already
    // scaled) is the pivot of the rotation, and its top-left lands at
    // `position` + `centre` - scaled offset, as the sprite places it. False
    // when the texture cannot be made or there is no sprite; otherwise
    // whether the sprite drew.
    bool DrawRegion(const platform::Rect& source, const platform::Vec2* scale,
                    const platform::Vec2& centre, float rotation, const platform::Vec2& position,
                    std::uint32_t colour);
    // The level-0 size of the device texture; {1, 1} when it cannot be made.
    void GetSurfaceSize(int& width, int& height);

    int ImageWidth() const { return m_width; }
    int ImageHeight() const { return m_height; }
    // The file as it was found (empty for blank textures).
    const std::string& File() const { return m_file; }
    int Groups() const { return m_groups.load(); }
    bool IsVideo() const { return m_video; }
    bool IsCreated() const { return m_created.load(); }
    bool IsFileBacked() const { return m_fileBacked; }
    std::uint8_t UserByte() const { return m_userByte; }
    std::size_t ByteSize() const { return m_byteSize; }

  private:
    friend class CTextureManager;

    // Guarded by the manager's lock.
    std::shared_ptr<platform::Texture> m_texture;
    std::shared_ptr<platform::Texture> m_drawTexture; // last handed out for drawing
    std::atomic<int> m_groups{0};                     // union of the groups of its textures
    int m_drawCount = 0;
    double m_lastUse = 0.0;
    std::size_t m_byteSize = 0;
    // Fixed once the entry is listed.
    int m_width = 0;
    int m_height = 0;
    std::string m_file;
    bool m_video = false;
    std::uint8_t m_userByte = 0;
    std::atomic<bool> m_created{false};
    bool m_fileBacked = true;
};

class CTextureManager
{
  public:
    static CTextureManager& Instance();
    CTextureManager() = default;
    ~CTextureManager();
    CTextureManager(const CTextureManager&) = delete;
    CTextureManager& operator=(const CTextureManager&) = delete;

    // Loads the image file (through the file system, all archives) into a
    // new entry of the given groups and hands out its size in `info` (when
    // given). The device texture is made at once when the groups meet the
    // active ones or the entry is a video entry. Null, with a log line, when
    // the file is missing or is no picture we can read.
    CTextureEntry* LoadTexture(const std::string& file, int groups, platform::ImageInfo* info,
                               bool video);
    // Makes the entry's device texture from `loaded` (or by opening its file
    // again) unless it is made already. False, with "! Cannot create texture"
    // and the reason, when the image cannot be made; false without a line
    // when no device exists yet.
    bool CreateDeviceTexture(CTextureEntry* entry, const CMemoryFile* loaded);
    // Makes the mask the active groups: entries with groups that are not
    // video entries lose their device texture when their groups miss the
    // mask and get it when they meet it. Entries without groups keep what
    // they have. Nothing happens when the mask is active already.
    void SetActiveGroups(int mask);
    int ActiveGroups() const { return m_activeGroups.load(); }
    // Adds groups to a shared entry (a second texture of the same file).
    void AddGroups(CTextureEntry* entry, int groups);

    // Releases the entry's device texture (it is made again at its next use).
    void ReleaseEntry(CTextureEntry* entry);
    // Releases and deletes the entry; false when it is not listed.
    bool RemoveEntry(CTextureEntry* entry);
    // Shutdown: releases and deletes every entry.
    void ReleaseAll();
    // A blank, transparent texture of (at least) the size asked, which is
    // written back; the byte is kept for the caller. Null when it cannot be
    // made.
    CTextureEntry* CreateBlankTexture(int& width, int& height, std::uint8_t byte);

    int EntryCount();

    // Guards the entry list and every entry's device texture. Taken after
    // the scene lock and the draw-list lock (textures are made at their first
    // draw inside the frame) and by the loading and script threads on their
    // own; the file system's and the device's own locks may be taken inside.
    CCriticalSection& Lock() { return m_lock; }

  private:
    void Release(CTextureEntry& entry);

    std::atomic<int> m_activeGroups{1};
    std::list<std::unique_ptr<CTextureEntry>> m_entries;
    CCriticalSection m_lock;
};
