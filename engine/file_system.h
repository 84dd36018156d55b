// Every data file of the game is read whole into memory, from a ".dat"
// archive or from a loose file. Names come from content written on Windows:
// folder parts are separated by '\' and letters may be in any case.
#pragma once

#include "engine/dat_format.h"
#include "platform/critical_section.h"
#include "platform/directory.h"
#include "platform/files.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// What a loaded file hands out: its bytes (not owned) and its names.
struct CFileData {
    const uint8_t* data = nullptr;
    int size = 0;
    std::string path;
    std::string name;
    std::string directory;
};

// One file read whole. Every successful load adds its size to the
// loaded-bytes counter.
class CMemoryFile
{
  public:
    CMemoryFile() = default;
    virtual ~CMemoryFile() = default;

    // Reads the file at the path. A file that cannot be opened logs
    // "- Can't open file: %s"; one that delivers fewer bytes than its size
    // logs "! File wasn't read fully: %s" and fails: a cut file is never
    // handed out as if it were whole.
    bool LoadFromDisk(const std::string& path);
    // Copies size bytes from buffer + offset. False for no buffer, a size of
    // 0 or an offset of 0 (the archive header lies there).
    bool LoadFromMemory(const uint8_t* buffer, int size, int64_t offset);
    // Reads size bytes at the offset of the open file. A size of 0 or a
    // negative offset fails; a short read logs "! Error in memory file
    // loading", leaves the file empty and fails.
    bool LoadFromHandle(const platform::ReadOnlyFile& file, int size, int64_t offset);

    bool IsLoaded() const { return m_loaded; }
    // False when no data is loaded.
    bool GetContents(CFileData& out) const;

    const uint8_t* Data() const { return m_data.data(); }
    uint8_t* MutableData() { return m_data.data(); }
    int Size() const { return m_size; }
    const std::string& Path() const { return m_path; }
    const std::string& Name() const { return m_name; }
    const std::string& Directory() const { return m_directory; }
    // The resolved name and, from it, the directory.
    void SetName(const std::string& name);
    void SetPath(const std::string& path) { m_path = path; }

  private:
    void Clear();
    bool m_loaded = false;
    std::vector<uint8_t> m_data;
    int m_size = 0;
    std::string m_path;
    std::string m_name;
    std::string m_directory;
};

// One ".dat" archive. Nothing in the file is trusted: an entry table that
// does not fit the file refuses the archive, and entries whose name has no
// end or whose bytes lie outside the file are refused, each with a "- " line.
// Loads from several threads at once are safe: entry bytes are read at their
// offset without a shared file position, and the preload buffer is guarded.
class CDatReader
{
  public:
    CDatReader() = default;
    virtual ~CDatReader() = default;

    // Opens the archive; with preload its whole file is read into memory.
    bool Open(const std::string& path, bool preload);
    // The index of the first usable entry whose name equals the name without
    // regard to case ('/' and '\' alike), else -1. An archive without entries
    // logs "- !!! Dat Reader not own files".
    int FindEntry(const std::string& name) const;
    // Loads the named entry into the file, unscrambled when the archive's
    // version asks for it.
    bool Load(CMemoryFile& file, const std::string& name) const;
    void FreePreload();

    int EntryCount() const { return static_cast<int>(m_entries.size()); }
    uint32_t Version() const { return m_header.version; }
    bool IsPreloaded() const;

  private:
    struct Entry {
        std::string name;
        uint32_t offset = 0;
        uint32_t size = 0;
        bool usable = false;
    };
    std::string m_path;
    dat::Header m_header;
    platform::ReadOnlyFile m_file;
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, int> m_index; // folded name -> first usable entry
    // Guards m_preload: FreePreload may run on one thread while another loads.
    // No other lock is taken while it is held.
    mutable platform::CriticalSection m_preloadLock;
    std::vector<uint8_t> m_preload;
};

// The game's files: archives mounted at start-up, then loose files, found
// relative to the directory of the declaration file being read (the current
// directory) and then by the name as given.
class CFileSystem
{
  public:
    static constexpr int kSlots = 255;
    static constexpr int kMaxArchives = 254;

    CFileSystem() = default;
    CFileSystem(const CFileSystem&) = delete;
    CFileSystem& operator=(const CFileSystem&) = delete;

    // The folder that loose names start from: the working directory with a
    // trailing separator.
    bool SetBaseDir(const std::string& dir);
    const std::string& GetBaseDir() const { return m_baseDir; }
    // The current directory belongs to the calling thread: a declaration file
    // read on one thread never changes how another thread resolves names.
    bool SetCurrentDir(const std::string& dir);
    std::string GetCurrentDir() const;

    // Opens base directory + name as the next archive. With 254 archives
    // mounted, logs "! Too much dat readers!" and fails. Mount at start-up,
    // before other threads open files.
    bool AddDatFile(const std::string& name, bool preload);
    // The slot of the first archive holding the name, else -1.
    int FindInDats(const std::string& name) const;
    // A loose file base directory + name can be read. Names may use '\' and
    // any case; names that are absolute or climb above the base directory
    // with ".." are never found.
    bool FileExists(const std::string& name) const;
    bool Exists(const std::string& name) const;
    // Loads the file. Slot -1: the current directory + name from the
    // archives, the same as a loose file, the name from the archives, the
    // name as a loose file, in that order; the first that exists decides.
    // Slot 0 or above: that archive only. Gives nothing when not found or
    // when the load fails.
    std::unique_ptr<CMemoryFile> Open(const std::string& name, int slot);
    void FreePreloads();
    int ArchiveCount() const { return m_count.load(std::memory_order_acquire); }

  private:
    // The path a loose name reads from: base directory + name, found as
    // FindLooseFile finds it.
    bool ResolveLoose(const std::string& name, std::string& path) const;
    bool LoadFromArchive(int slot, const std::string& name, CMemoryFile& file) const;

    std::string m_baseDir;
    // Loose names are found below the base directory with the folder
    // listings kept, so that a long list of missing names costs no folder
    // reads after the first.
    mutable platform::LooseFileFinder m_finder;
    std::array<std::unique_ptr<CDatReader>, kSlots> m_readers;
    std::atomic<int> m_count{0};
};

// The path cut after its last '\' or '/' (the separator kept); "" when it has
// none.
std::string DirName(const std::string& path);

// Mounts the archives of the folder (base directory) in the game's order:
// every "*.ovr", then "out.dat", then every other "*.dat" except
// "uninstall.dat". Names are compared without regard to case, and each group
// is sorted without regard to case so that the order, and with it which
// archive wins, is the same on every machine.
void MountGameArchives(CFileSystem& fileSystem, const std::string& folder, bool preload);

// The program's file system.
extern CFileSystem g_fileSystem;
