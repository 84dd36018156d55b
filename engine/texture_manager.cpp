#include "engine/texture_manager.h"

#include "engine/clock_source.h"
#include "engine/engine.h"
#include "engine/file_system.h"
#include "engine/log.h"
#include "platform/gfx_device.h"
#include "platform/image_decode.h"
#include "platform/sprite.h"

#include <algorithm>

namespace
{

// Exact opaque black turns transparent in every picture the game loads.
constexpr platform::Color kColourKey = 0xFF000000u;

const char* FailureText(platform::GfxResult r)
{
    switch (r) {
    case platform::GfxResult::OutOfMemory:
        return "ERROR: E_OUTOFMEMORY";
    case platform::GfxResult::OutOfVideoMemory:
        return "ERROR: D3DERR_OUTOFVIDEOMEMORY";
    case platform::GfxResult::NotAvailable:
        return "ERROR: D3DERR_NOTAVAILABLE";
    case platform::GfxResult::InvalidCall:
        return "ERROR: D3DERR_INVALIDCALL";
    case platform::GfxResult::InvalidData:
        return "ERROR: D3DXERR_INVALIDDATA";
    default:
        return nullptr;
    }
}

// Opens an entry's file again by the name it was found under. The current
// directory belongs to the thread, and the name already holds the folder it
// was found in, so the search starts from no folder: the file read back is
// the one read first, whichever thread asks.
std::unique_ptr<CMemoryFile> Reopen(const std::string& name)
{
    const std::string saved = g_fileSystem.GetCurrentDir();
    g_fileSystem.SetCurrentDir("");
    std::unique_ptr<CMemoryFile> file = g_fileSystem.Open(name, -1);
    g_fileSystem.SetCurrentDir(saved);
    return file;
}

} // namespace

// ---------------------------------------------------------------- entries

std::shared_ptr<platform::Texture> CTextureEntry::GetTexture()
{
    CTextureManager& manager = CTextureManager::Instance();
    CScopedLock lock(manager.Lock());
    if (!m_texture)
        manager.CreateDeviceTexture(this, nullptr);
    return m_texture;
}

std::shared_ptr<platform::Texture> CTextureEntry::GetTextureForDraw(float& uScale, float& vScale)
{
    uScale = 1.0f;
    vScale = 1.0f;
    CTextureManager& manager = CTextureManager::Instance();
    CScopedLock lock(manager.Lock());
    if (!m_texture && !manager.CreateDeviceTexture(this, nullptr))
        return nullptr;
    ++m_drawCount;
    m_lastUse = ApplicationClock().GetTime();
    m_drawTexture = m_texture;
    return m_texture;
}

bool CTextureEntry::DrawRegion(const platform::Rect& source, const platform::Vec2* scale,
                               const platform::Vec2& centre, float rotation,
                               const platform::Vec2& position, std::uint32_t colour)
{
    float us, vs;
    // Held for the draw: a group switch on another thread may release the
    // entry's texture meanwhile, and this copy keeps the image alive.
    std::shared_ptr<platform::Texture> texture = GetTextureForDraw(us, vs);
    platform::Sprite* sprite = Engine().Sprite();
    if (!texture || !sprite)
        return false;
    return sprite->Draw(texture, &source, scale, &centre, rotation, &position, colour) ==
           platform::GfxResult::Ok;
}

void CTextureEntry::GetSurfaceSize(int& width, int& height)
{
    std::shared_ptr<platform::Texture> texture = GetTexture();
    width = texture ? texture->Width() : 1;
    height = texture ? texture->Height() : 1;
}

// ---------------------------------------------------------------- manager

CTextureManager& CTextureManager::Instance()
{
    static CTextureManager manager;
    return manager;
}

CTextureManager::~CTextureManager() = default;

CTextureEntry* CTextureManager::LoadTexture(const std::string& file, int groups,
                                            platform::ImageInfo* info, bool video)
{
    CScopedLock lock(m_lock);
    std::unique_ptr<CMemoryFile> data = g_fileSystem.Open(file, -1);
    if (!data)
        return nullptr; // the file system has logged it
    platform::ImageInfo read;
    std::string message;
    if (platform::GetImageInfo(data->Data(), static_cast<std::size_t>(data->Size()), read,
                               message) != platform::ImageStatus::Ok) {
        LogPrintf("- %s: %s", file.c_str(), message.c_str());
        return nullptr;
    }
    auto entry = std::make_unique<CTextureEntry>();
    entry->m_video = video;
    // The name the file was found under, folder included, so that making the
    // image again later reads this same file.
    entry->m_file = data->Name().empty() ? file : data->Name();
    entry->m_width = read.width;
    entry->m_height = read.height;
    entry->m_groups |= groups;
    CTextureEntry* out = entry.get();
    const bool now = (groups & m_activeGroups.load()) != 0 || video;
    m_entries.push_back(std::move(entry));
    // The whole picture is decoded now even when its image is made later: a
    // broken or cut file is left out here, where its declaration reports it,
    // instead of failing at some later draw.
    // Without a device (before start-up has made it) the image waits for
    // its first use.
    if (Engine().Device()) {
        if (!CreateDeviceTexture(out, data.get())) {
            m_entries.pop_back();
            return nullptr;
        }
        if (!now)
            Release(*out);
    }
    LogPrintf(": Created texture %s", file.c_str());
    if (info)
        *info = read;
    return out;
}

bool CTextureManager::CreateDeviceTexture(CTextureEntry* entry, const CMemoryFile* loaded)
{
    if (!entry)
        return false;
    CScopedLock lock(m_lock);
    if (entry->m_texture)
        return true;
    platform::GfxDevice* device = Engine().Device();
    if (!device || !entry->m_fileBacked)
        return false;
    std::unique_ptr<CMemoryFile> opened;
    if (!loaded) {
        opened = Reopen(entry->m_file);
        loaded = opened.get();
    }
    std::shared_ptr<platform::Texture> texture;
    platform::GfxResult r = platform::GfxResult::InvalidData;
    std::string message;
    if (loaded) {
        r = device->CreateTextureFromFileInMemory(loaded->Data(),
                                                  static_cast<std::size_t>(loaded->Size()),
                                                  kColourKey, texture, nullptr, &message);
    }
    if (r != platform::GfxResult::Ok || !texture) {
        LogPrintf("! Cannot create texture");
        if (const char* text = FailureText(r))
            LogPrintf("%s", text);
        if (!message.empty())
            LogPrintf("- %s: %s", entry->m_file.c_str(), message.c_str());
        return false;
    }
    entry->m_texture = texture;
    entry->m_drawTexture = texture;
    entry->m_byteSize = texture->ByteSize();
    entry->m_created = true;
    return true;
}

void CTextureManager::SetActiveGroups(int mask)
{
    CScopedLock lock(m_lock);
    if (mask == m_activeGroups.load())
        return;
    m_activeGroups = mask;
    for (auto& entry : m_entries) {
        const int groups = entry->m_groups.load();
        if (groups == 0 || entry->m_video)
            continue;
        if ((groups & mask) == 0)
            Release(*entry);
        else
            CreateDeviceTexture(entry.get(), nullptr);
    }
}

void CTextureManager::AddGroups(CTextureEntry* entry, int groups)
{
    CScopedLock lock(m_lock);
    entry->m_groups |= groups;
}

void CTextureManager::Release(CTextureEntry& entry)
{
    entry.m_texture.reset();
    entry.m_drawTexture.reset();
    entry.m_created = false;
}

void CTextureManager::ReleaseEntry(CTextureEntry* entry)
{
    if (!entry)
        return;
    CScopedLock lock(m_lock);
    Release(*entry);
}

bool CTextureManager::RemoveEntry(CTextureEntry* entry)
{
    CScopedLock lock(m_lock);
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [entry](const auto& e) { return e.get() == entry; });
    if (it == m_entries.end())
        return false;
    Release(**it);
    m_entries.erase(it);
    return true;
}

void CTextureManager::ReleaseAll()
{
    CScopedLock lock(m_lock);
    for (auto& entry : m_entries)
        Release(*entry);
    m_entries.clear();
}

CTextureEntry* CTextureManager::CreateBlankTexture(int& width, int& height, std::uint8_t byte)
{
    CScopedLock lock(m_lock);
    platform::GfxDevice* device = Engine().Device();
    if (!device)
        return nullptr;
    device->CheckTextureRequirements(width, height);
    std::shared_ptr<platform::Texture> texture;
    if (device->CreateTexture(width, height, texture) != platform::GfxResult::Ok || !texture)
        return nullptr;
    auto entry = std::make_unique<CTextureEntry>();
    entry->m_userByte = byte;
    entry->m_width = width;
    entry->m_height = height;
    entry->m_byteSize = static_cast<std::size_t>(width) * height * 4;
    entry->m_texture = texture;
    entry->m_drawTexture = texture;
    entry->m_created = true;
    entry->m_fileBacked = false;
    m_entries.push_back(std::move(entry));
    return m_entries.back().get();
}

int CTextureManager::EntryCount()
{
    CScopedLock lock(m_lock);
    return static_cast<int>(m_entries.size());
}
