/*
 * Keeps a table of fonts handed out by index and a list of the font files added to the platform. A
 * file name goes from LoadFonts to TryAdd, which finds it on disk, adds it and remembers it, so
 * that UnloadFonts or RemoveAddedFiles can take it out again. CreateFont works apart from that
 * list and fills table entries that the getters share out. One recursive lock covers both.
 */
#include "engine/font_manager.h"

#include "engine/file_system.h"
#include "engine/log.h"
#include "platform/directory.h"
#include "platform/font_face.h"
#include "platform/font_registry.h"

#include <atomic>
#include <optional>

namespace
{

std::atomic<CFontManager*> g_fontManager{nullptr};

CCriticalSection& InstanceGuard()
{
    static CCriticalSection guard;
    return guard;
}

} // namespace

CFontManager& CFontManager::CreateInstance()
{
    CScopedLock guard(InstanceGuard());
    // Looked at again under the guard: two threads may both have found null, and only the first
    // may allocate.
    if (!g_fontManager.load())
        g_fontManager = new CFontManager;
    return *g_fontManager.load();
}

CFontManager& CFontManager::Instance()
{
    if (CFontManager* m = g_fontManager.load())
        return *m;
    return CreateInstance();
}

void CFontManager::DestroyInstance()
{
    CScopedLock guard(InstanceGuard());
    // The pointer is null before the destructor runs, so Instance no longer hands out the dying
    // manager.
    delete g_fontManager.exchange(nullptr);
}

CFontManager::CFontManager() = default;

CFontManager::~CFontManager()
{
    RemoveAddedFiles();
}

bool CFontManager::TryAdd(const std::string& path)
{
    // Content names files with '\' and in any case: find the file they mean.
    // A relative path starts from the game's folder (the working directory
    // the game runs in).
    const bool relative = !path.empty() && path[0] != '/';
    const std::optional<std::string> found =
        platform::FindLooseFile(relative ? g_fileSystem.GetBaseDir() + path : path);
    if (!found || !platform::AddFontFile(*found))
        return false;
    LogPrintf("+ Added font \"%s\"", path.c_str());
    m_files.push_back({path, *found});
    return true;
}

bool CFontManager::LoadFonts(const std::string& file)
{
    if (file.empty())
        return false;
    CScopedLock lock(m_lock);
    // The first success ends the chain, so one call adds at most one file. UnloadFonts needs the
    // prefix too: "a.ttf" found with the directory "x/" is remembered as "x/a.ttf".
    return TryAdd(g_fileSystem.GetCurrentDir() + file) ||
           TryAdd(g_fileSystem.GetBaseDir() + file) || TryAdd(file);
}

bool CFontManager::UnloadFonts(const std::string& path)
{
    CScopedLock lock(m_lock);
    for (auto it = m_files.begin(); it != m_files.end(); ++it) {
        if (it->path == path) {
            platform::RemoveFontFile(it->resolved);
            // Erasing invalidates the iterator, so the loop must end here; a path added twice
            // takes two calls to remove.
            m_files.erase(it);
            return true;
        }
    }
    return false;
}

int CFontManager::CreateFont(const std::string& face, int height, int weight)
{
    std::string error;
    std::shared_ptr<platform::Font> font = platform::Font::Create(face, height, weight, &error);
    if (!font) {
        LogPrintf("- font \"%s\" not found", face.c_str());
        return -1;
    }
    CScopedLock lock(m_lock);
    for (std::size_t i = 0; i < m_fonts.size(); ++i) {
        if (!m_fonts[i].d3dx) {
            // Reuse, without a log line: once ids 0, 1 and 2 exist and 1 is deleted, the next font
            // gets 1.
            m_fonts[i] = {font, font};
            return static_cast<int>(i);
        }
    }
    m_fonts.push_back({font, font});
    const int id = static_cast<int>(m_fonts.size()) - 1;
    LogPrintf("+ Created font %i", id);
    return id;
}

bool CFontManager::DeleteFont(int id)
{
    CScopedLock lock(m_lock);
    if (id < 0 || id >= static_cast<int>(m_fonts.size()))
        return false;
    // Emptied, not erased, because erasing would shift the ids of all later fonts.
    m_fonts[static_cast<std::size_t>(id)] = {};
    return true;
}

std::shared_ptr<platform::Font> CFontManager::GetD3DXFont(int id)
{
    CScopedLock lock(m_lock);
    if (id < 0 || id >= static_cast<int>(m_fonts.size()))
        return nullptr;
    return m_fonts[static_cast<std::size_t>(id)].d3dx;
}

std::shared_ptr<platform::Font> CFontManager::GetHFont(int id)
{
    CScopedLock lock(m_lock);
    if (id < 0 || id >= static_cast<int>(m_fonts.size()))
        return nullptr;
    return m_fonts[static_cast<std::size_t>(id)].hfont;
}

// Free entries count too, so this is the upper bound for ids, not the number of live fonts.
int CFontManager::FontCount()
{
    CScopedLock lock(m_lock);
    return static_cast<int>(m_fonts.size());
}

void CFontManager::OnLostDevice()
{
    CScopedLock lock(m_lock);
}

void CFontManager::OnResetDevice()
{
    CScopedLock lock(m_lock);
}

void CFontManager::RemoveAddedFiles()
{
    CScopedLock lock(m_lock);
    for (const AddedFile& f : m_files) {
        if (platform::RemoveFontFile(f.resolved))
            LogPrintf(": Removed font \"%s\"", f.path.c_str());
        else
            LogPrintf("! Cannot remove font \"%s\"", f.path.c_str());
    }
    m_files.clear();
}

void CFontManager::Shutdown()
{
    CScopedLock lock(m_lock);
    for (Entry& e : m_fonts)
        e = {};
    // Enters the lock a second time, which works because the section is recursive.
    RemoveAddedFiles();
}
