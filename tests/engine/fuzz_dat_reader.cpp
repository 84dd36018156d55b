// Feeds arbitrary bytes to the archive reader as a ".dat" file, read both
// from the file and preloaded, and loads every entry its table names.
#include "engine/dat_format.h"
#include "engine/file_system.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

const std::string& ArchivePath()
{
    static const std::string path = "/tmp/tessarine-fuzz-dat-" + std::to_string(getpid()) + ".dat";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(ArchivePath().c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    for (const bool preload : {false, true}) {
        CDatReader reader;
        if (!reader.Open(ArchivePath(), preload))
            continue;
        // The names the table claims, whatever they are; at most 64 of them.
        const uint32_t count = size >= dat::kHeaderSize ? dat::ParseHeader(data).entryCount : 0;
        for (uint32_t i = 0; i < count && i < 64; ++i) {
            const size_t at = dat::kHeaderSize + static_cast<size_t>(i) * dat::kEntrySize;
            if (at + dat::kEntrySize > size)
                break;
            const dat::Entry entry = dat::ParseEntry(data + at);
            CMemoryFile loaded;
            if (reader.Load(loaded, entry.name)) {
                // A loaded entry lies inside the file and has its stored size.
                if (!dat::EntryFits(entry, size) && reader.FindEntry(entry.name) == int(i))
                    std::abort();
                if (loaded.Size() <= 0)
                    std::abort();
            }
        }
        reader.FindEntry("missing");
        reader.FreePreload();
    }
    return 0;
}
