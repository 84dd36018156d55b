/*
 * Finds game files by name and reads them whole into memory, from mounted archives or from loose
 * files below the base directory. Mounting fills numbered slots in order and lookups walk them
 * from zero, so an archive mounted earlier wins over a later one holding the same name. Opening a
 * name picks a source, copies its bytes into a memory file and records the name it resolved to;
 * archive bytes are unscrambled on the way if the archive's version needs it. Threads share the
 * base directory and the mounts, but each has its own current directory. The base directory must
 * be set before mounting, because archive paths are built from it.
 */
#include "engine/file_system.h"

#include "engine/load_counters.h"
#include "engine/log.h"
#include "platform/directory.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

CFileSystem g_fileSystem;

namespace
{

// Each thread resolves names against the declaration file it reads itself.
thread_local std::string t_currentDir;

// Archive entries refused at open are logged one by one up to this many, then
// counted, so that a crafted table cannot flood the log.
constexpr int kRefusalsLogged = 8;

void AddLoaded(int size)
{
    // The atomic add keeps counts from threads loading at the same time; relaxed order means the
    // counter tells a reader nothing about the state of other data.
    g_loadedBytes.fetch_add(size, std::memory_order_relaxed);
}

} // namespace

// ---------------------------------------------------------------- CMemoryFile

void CMemoryFile::Clear()
{
    // Path and names are left as they were, so after a failed load they may still describe an
    // earlier file; m_loaded is what says whether there is content.
    m_loaded = false;
    m_data.clear();
    m_size = 0;
}

void CMemoryFile::SetName(const std::string& name)
{
    m_name = name;
    // The directory keeps its trailing separator, so a file name can be appended to it directly.
    m_directory = DirName(name);
}

bool CMemoryFile::LoadFromDisk(const std::string& path)
{
    // Clearing first means a failed load leaves the object empty rather than holding the previous
    // file.
    Clear();
    std::vector<uint8_t> data;
    switch (platform::ReadWholeFile(path, data)) {
    case platform::ReadResult::kCannotOpen:
        LogPrintf("- Can't open file: %s", path.c_str());
        return false;
    case platform::ReadResult::kShortRead:
        LogPrintf("! File wasn't read fully: %s", path.c_str());
        return false;
    case platform::ReadResult::kOk:
        break;
    }
    // Sizes are kept as int, so a larger file would not survive the cast below; it is refused with
    // the same message as a short read.
    if (data.size() > static_cast<size_t>(INT_MAX)) {
        LogPrintf("! File wasn't read fully: %s", path.c_str());
        return false;
    }
    m_data = std::move(data);
    m_size = static_cast<int>(m_data.size());
    m_path = path;
    m_loaded = true;
    AddLoaded(m_size);
    return true;
}

// The bytes are copied, so the file stays valid after the source buffer is freed. The caller must
// make sure that offset + size lies within the buffer, as its length is not known here; CDatReader
// relies on the entry check made when the archive was opened.
bool CMemoryFile::LoadFromMemory(const uint8_t* buffer, int size, int64_t offset)
{
    Clear();
    if (buffer == nullptr || size <= 0 || offset <= 0)
        return false;
    m_data.assign(buffer + offset, buffer + offset + size);
    m_size = size;
    m_loaded = true;
    AddLoaded(m_size);
    return true;
}

bool CMemoryFile::LoadFromHandle(const platform::ReadOnlyFile& file, int size, int64_t offset)
{
    Clear();
    if (size <= 0 || offset < 0)
        return false;
    m_data.resize(static_cast<size_t>(size));
    if (!file.ReadAt(static_cast<uint64_t>(offset), m_data.data(), m_data.size())) {
        LogPrintf("! Error in memory file loading");
        // The buffer was already resized for the read, so it is dropped again to keep a partial
        // result from being seen.
        Clear();
        return false;
    }
    m_size = size;
    m_loaded = true;
    AddLoaded(m_size);
    return true;
}

bool CMemoryFile::GetContents(CFileData& out) const
{
    if (!m_loaded)
        return false;
    // The pointer still belongs to this file: it is valid only until the next load into it or its
    // destruction. When nothing is loaded, the output is left untouched.
    out.data = m_data.data();
    out.size = m_size;
    out.path = m_path;
    out.name = m_name;
    out.directory = m_directory;
    return true;
}

// ----------------------------------------------------------------- CDatReader

bool CDatReader::Open(const std::string& path, bool preload)
{
    if (!m_file.Open(path)) {
        LogPrintf("! Can't open a dat file: %s", path.c_str());
        return false;
    }
    m_path = path;
    const uint64_t fileSize = m_file.Size();
    uint8_t headerBytes[dat::kHeaderSize];
    if (!m_file.ReadAt(0, headerBytes, sizeof headerBytes)) {
        LogPrintf("- Broken dat file %s: no header", path.c_str());
        m_file.Close();
        return false;
    }
    m_header = dat::ParseHeader(headerBytes);
    // This check has to come before the table is allocated, because the entry count is read from
    // the file and sets the size of that allocation.
    if (!dat::TableFits(m_header, fileSize)) {
        LogPrintf("- Broken dat file %s: %u entries do not fit into %llu bytes", path.c_str(),
                  m_header.entryCount, static_cast<unsigned long long>(fileSize));
        m_file.Close();
        return false;
    }
    std::vector<uint8_t> table(static_cast<size_t>(m_header.entryCount) * dat::kEntrySize);
    if (!m_file.ReadAt(dat::kHeaderSize, table.data(), table.size())) {
        LogPrintf("- Broken dat file %s: the entry table cannot be read", path.c_str());
        m_file.Close();
        return false;
    }
    if (preload) {
        // The whole file is kept, header included, so an entry's offset means the same in the
        // buffer as in the file. It is read into a local buffer first, so the lock is held only
        // for the move.
        std::vector<uint8_t> whole(static_cast<size_t>(fileSize));
        if (!m_file.ReadAt(0, whole.data(), whole.size())) {
            LogPrintf("! Can't open a dat file: %s", path.c_str());
            m_file.Close();
            return false;
        }
        std::lock_guard<platform::CriticalSection> guard(m_preloadLock);
        m_preload = std::move(whole);
    }

    m_entries.clear();
    m_index.clear();
    m_entries.reserve(m_header.entryCount);
    int refused = 0;
    for (uint32_t i = 0; i < m_header.entryCount; ++i) {
        const dat::Entry parsed = dat::ParseEntry(table.data() + i * dat::kEntrySize);
        Entry entry{parsed.name, parsed.offset, parsed.size, false};
        if (!parsed.nameTerminated) {
            // The count goes up for every refused entry, even when no line is logged: ten bad
            // entries give eight lines and then the summary with 10, while exactly eight give no
            // summary.
            if (refused++ < kRefusalsLogged)
                LogPrintf("- Broken dat file %s: entry %u has a name without an end", path.c_str(),
                          i);
        } else if (!dat::EntryFits(parsed, fileSize)) {
            if (refused++ < kRefusalsLogged)
                LogPrintf("- Broken dat file %s: entry \"%s\" lies outside the file", path.c_str(),
                          parsed.name.c_str());
        } else {
            entry.usable = true;
            // emplace does nothing when the key is already present, so the first usable entry wins
            // among names that differ only in case.
            m_index.emplace(dat::FoldName(parsed.name), static_cast<int>(i));
        }
        // Refused entries are stored too, so that positions in m_entries match the table positions
        // kept in m_index. Skipping them would make later indices point at the wrong entry.
        m_entries.push_back(std::move(entry));
    }
    if (refused > kRefusalsLogged)
        LogPrintf("- Broken dat file %s: %i entries refused", path.c_str(), refused);
    return true;
}

int CDatReader::FindEntry(const std::string& name) const
{
    // This is about an empty table only; an archive whose entries were all refused goes on to the
    // index and quietly answers -1.
    if (m_entries.empty()) {
        LogPrintf("- !!! Dat Reader not own files");
        return -1;
    }
    const auto it = m_index.find(dat::FoldName(name));
    return it == m_index.end() ? -1 : it->second;
}

bool CDatReader::Load(CMemoryFile& file, const std::string& name) const
{
    if (!m_file.IsOpen()) {
        LogPrintf("! Trying to load a file by invalid pointer!");
        return false;
    }
    const int index = FindEntry(name);
    if (index < 0) {
        LogPrintf("- Bad file name!");
        return false;
    }
    const Entry& entry = m_entries[static_cast<size_t>(index)];
    const int size = static_cast<int>(entry.size);
    bool loaded = false;
    {
        // Held through the copy, so FreePreload cannot release the buffer halfway. Once the
        // preload is gone, the same offset is read from the still open file instead.
        std::lock_guard<platform::CriticalSection> guard(m_preloadLock);
        if (!m_preload.empty())
            loaded = file.LoadFromMemory(m_preload.data(), size, entry.offset);
        else
            loaded = file.LoadFromHandle(m_file, size, entry.offset);
    }
    if (!loaded)
        return false;
    // Works on the file's own copy; the preload buffer stays scrambled, so the same entry can be
    // loaded again.
    if (dat::IsScrambled(m_header.version))
        dat::Unscramble(file.MutableData(), static_cast<size_t>(file.Size()));
    return true;
}

void CDatReader::FreePreload()
{
    std::lock_guard<platform::CriticalSection> guard(m_preloadLock);
    // Swapping with an empty temporary gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<uint8_t>().swap(m_preload);
}

bool CDatReader::IsPreloaded() const
{
    std::lock_guard<platform::CriticalSection> guard(m_preloadLock);
    return !m_preload.empty();
}

// ---------------------------------------------------------------- CFileSystem

bool CFileSystem::SetBaseDir(const std::string& dir)
{
    m_baseDir = dir;
    // The finder keeps folder listings, which would be stale for a new base directory.
    m_finder.Forget();
    return true;
}

bool CFileSystem::SetCurrentDir(const std::string& dir)
{
    t_currentDir = dir;
    return true;
}

std::string CFileSystem::GetCurrentDir() const
{
    return t_currentDir;
}

bool CFileSystem::AddDatFile(const std::string& name, bool preload)
{
    const int count = m_count.load(std::memory_order_acquire);
    if (count >= kMaxArchives) {
        LogPrintf("! Too much dat readers!");
        return false;
    }
    // Archive names on disk may differ in case from the name asked for.
    const std::string wanted = m_baseDir + name;
    // When no match is found on disk, the name as asked is still tried, so the failure is logged
    // with that path.
    const std::string path = platform::FindLooseFile(wanted).value_or(wanted);
    auto reader = std::make_unique<CDatReader>();
    if (!reader->Open(path, preload))
        return false;
    // The reader is stored before the count is released, so a thread that sees the new count
    // through ArchiveCount also sees the reader. A failed open leaves the slot free for the next
    // archive. The count is read and written in separate steps, so only one thread may mount at a
    // time.
    m_readers[static_cast<size_t>(count)] = std::move(reader);
    m_count.store(count + 1, std::memory_order_release);
    LogPrintf("+ Added a new dat file: %s", name.c_str());
    return true;
}

int CFileSystem::FindInDats(const std::string& name) const
{
    const int count = ArchiveCount();
    for (int slot = 0; slot < count; ++slot) {
        if (m_readers[static_cast<size_t>(slot)]->FindEntry(name) >= 0)
            return slot;
    }
    return -1;
}

namespace
{

// Whether a content name stays inside the folder it is taken from: it is not
// absolute and its ".." parts never climb above where it starts.
bool StaysInside(const std::string& name)
{
    if (name.empty() || name.front() == '\\' || name.front() == '/')
        return false;
    int depth = 0;
    size_t pos = 0;
    // Depth counts the folders entered so far: "a\..\b" goes 1, 0, 1 and passes, while "a\..\..\b"
    // goes 1, 0, -1 and is refused. The loop ends because the last part sets pos to one past the
    // size.
    while (pos <= name.size()) {
        size_t end = name.find_first_of("\\/", pos);
        if (end == std::string::npos)
            end = name.size();
        const std::string_view part(name.data() + pos, end - pos);
        if (part == "..") {
            if (--depth < 0)
                return false;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        pos = end + 1;
    }
    return true;
}

} // namespace

bool CFileSystem::ResolveLoose(const std::string& name, std::string& path) const
{
    // Names come from content: only files below the base directory are read,
    // so an archive or declaration can never make the game read, or hang on,
    // a file elsewhere on the system.
    if (!StaysInside(name))
        return false;
    const std::optional<std::string> found = m_finder.Find(m_baseDir, name);
    if (!found || !platform::IsReadableFile(*found))
        return false;
    // Written only on success, so callers must not use the path after a false result.
    path = *found;
    return true;
}

bool CFileSystem::FileExists(const std::string& name) const
{
    std::string path;
    return ResolveLoose(name, path);
}

bool CFileSystem::Exists(const std::string& name) const
{
    return FileExists(name) || FindInDats(name) >= 0;
}

bool CFileSystem::LoadFromArchive(int slot, const std::string& name, CMemoryFile& file) const
{
    if (!m_readers[static_cast<size_t>(slot)]->Load(file, name))
        return false;
    // An entry has no path of its own on disk, so its name stands in for one.
    file.SetPath(name);
    file.SetName(name);
    return true;
}

std::unique_ptr<CMemoryFile> CFileSystem::Open(const std::string& name, int slot)
{
    const int count = ArchiveCount();
    if (name.empty() || slot < -1 || slot >= count)
        return nullptr;
    const std::string candidate = t_currentDir + name;
    auto file = std::make_unique<CMemoryFile>();

    if (slot >= 0) {
        CDatReader& reader = *m_readers[static_cast<size_t>(slot)];
        // Unlike the search over all archives below, a failed load of the first name here still
        // lets the bare name be tried.
        for (const std::string& wanted : {candidate, name}) {
            if (reader.FindEntry(wanted) >= 0 && LoadFromArchive(slot, wanted, *file))
                return file;
        }
        return nullptr;
    }

    // 1. The candidate in an archive.
    if (const int found = FindInDats(candidate); found >= 0)
        return LoadFromArchive(found, candidate, *file) ? std::move(file) : nullptr;
    // 2. The candidate as a loose file: the path that was found is the one read.
    std::string path;
    if (ResolveLoose(candidate, path)) {
        if (!file->LoadFromDisk(path))
            return nullptr;
        // Loading set the path as found on disk; the name keeps the content's spelling, and the
        // directory is derived from it.
        file->SetName(candidate);
        return file;
    }
    // 3. The bare name in an archive.
    if (const int found = FindInDats(name); found >= 0)
        return LoadFromArchive(found, name, *file) ? std::move(file) : nullptr;
    // 4. The bare name as a loose file.
    if (ResolveLoose(name, path)) {
        if (!file->LoadFromDisk(path))
            return nullptr;
        file->SetName(name);
        return file;
    }
    LogPrintf("- !!! File system can't find file: %s", name.c_str());
    return nullptr;
}

void CFileSystem::FreePreloads()
{
    const int count = ArchiveCount();
    for (int slot = 0; slot < count; ++slot)
        m_readers[static_cast<size_t>(slot)]->FreePreload();
}

std::string DirName(const std::string& path)
{
    // For example, "ui\menu.txt" gives "ui\".
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

namespace
{

bool LessNoCase(const std::string& a, const std::string& b)
{
    const std::string fa = dat::FoldName(a), fb = dat::FoldName(b);
    // Names that fold to the same text, such as "A.dat" and "a.dat" on a case-sensitive disk, are
    // ordered by their exact spelling, so the result does not depend on the listing order.
    return fa != fb ? fa < fb : a < b;
}

std::vector<std::string> ArchiveFiles(const std::string& folder, const char* pattern)
{
    std::vector<std::string> names;
    for (const platform::DirectoryEntry& entry : platform::ListDirectory(folder, pattern)) {
        if (!entry.isFolder)
            names.push_back(entry.name);
    }
    std::sort(names.begin(), names.end(), LessNoCase);
    return names;
}

} // namespace

void MountGameArchives(CFileSystem& fileSystem, const std::string& folder, bool preload)
{
    // These take the lowest slots, so their entries override the same names in the "*.dat"
    // archives. A failed mount is ignored and the rest still go in.
    for (const std::string& name : ArchiveFiles(folder, "*.ovr"))
        fileSystem.AddDatFile(name, preload);
    // Tried by name without checking that it exists; if it is missing, only a log line results.
    fileSystem.AddDatFile("out.dat", preload);
    for (const std::string& name : ArchiveFiles(folder, "*.dat")) {
        const std::string folded = dat::FoldName(name);
        // The folded comparison also catches spellings such as "OUT.DAT", which would otherwise be
        // mounted a second time.
        if (folded != "out.dat" && folded != "uninstall.dat")
            fileSystem.AddDatFile(name, preload);
    }
}
