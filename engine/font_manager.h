// The script fonts. Scripts load font files, make fonts by face name, height
// and weight, and refer to them by a small integer id (the index of the
// font's entry). Each entry holds the font twice over, as the drawing of text
// pictures (VisualText) and the measuring and direct drawing of texts (the
// help windows) know it; here both are the same platform font, shared so
// that a text being drawn keeps its font alive while a script deletes it.
// Font files added for the session are remembered and removed at shutdown.
#pragma once

#include "engine/locks.h"

#include <memory>
#include <string>
#include <vector>

namespace platform
{
class Font;
}

class CFontManager
{
  public:
    static CFontManager& CreateInstance();
    static CFontManager& Instance();
    // Program exit; the manager is gone afterwards (Instance makes a new one).
    static void DestroyInstance();
    CFontManager();
    ~CFontManager();
    CFontManager(const CFontManager&) = delete;
    CFontManager& operator=(const CFontManager&) = delete;

    // Adds the font file for the session, trying the directory of the
    // declaration file being read + file, the working directory + file and
    // the file as given, in that order. The first that works is logged as
    // "+ Added font \"%s\"" and remembered under the path tried; false
    // without a log line when none works.
    bool LoadFonts(const std::string& file);
    // Forgets and removes the first remembered path equal to `path`; false
    // when none equals it.
    bool UnloadFonts(const std::string& path);

    // A font of the face (Windows-1252), height (negative: em height,
    // positive: cell height) and weight; its id, the first free entry or a
    // new one ("+ Created font %i"). -1 with "- font \"%s\" not found" when
    // no font can be made.
    int CreateFont(const std::string& face, int height, int weight);
    // Frees the entry (it may be handed out again); false for an id outside
    // the entries.
    bool DeleteFont(int id);
    // The font of an id, null for ids outside the entries or free entries.
    // The pointer keeps the font alive for as long as the caller holds it.
    std::shared_ptr<platform::Font> GetD3DXFont(int id);
    std::shared_ptr<platform::Font> GetHFont(int id);
    int FontCount();

    // Device reset: fonts hold no device memory here, so there is nothing to
    // release or make again.
    void OnLostDevice();
    void OnResetDevice();
    // Engine shutdown: every font released (the entries stay, free) and every
    // added font file removed (": Removed font \"%s\"" or
    // "! Cannot remove font \"%s\"").
    void Shutdown();

  private:
    struct Entry {
        std::shared_ptr<platform::Font> hfont; // draws text pictures
        std::shared_ptr<platform::Font> d3dx;  // measures; null marks a free entry
    };
    struct AddedFile {
        std::string path;     // the path as tried, which UnloadFonts compares with
        std::string resolved; // the file on disk that was added
    };
    bool TryAdd(const std::string& path);
    void RemoveAddedFiles();

    // Guards the entries and the added files. Scripts make and delete fonts
    // on the script thread while the frame and the device reset read them on
    // the main thread. Taken after the scene lock and after a text visual's
    // own lock; only the platform's font locks are taken inside it.
    CCriticalSection m_lock;
    std::vector<Entry> m_fonts;
    std::vector<AddedFile> m_files;
};
