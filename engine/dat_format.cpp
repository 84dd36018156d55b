/*
 * Reads and builds archives held in memory: a header, a table of fixed-size entries, then the file
 * bodies back to back. Parsing is split from checking: the parse functions trust their pointer, so
 * a caller needs enough bytes behind it and tests the results with the Fits functions. The low
 * byte of the version decides whether bodies are scrambled; header and table stay plain.
 */
#include "engine/dat_format.h"

#include <cstring>

namespace dat
{

namespace
{

constexpr uint8_t kXor = 0x5A;

// XOR, then rotate left by 3: 0 becomes 0x5A, then 0xD2. Unscr undoes the steps in reverse order.
constexpr uint8_t Scr(uint8_t b)
{
    const uint8_t x = static_cast<uint8_t>(b ^ kXor);
    return static_cast<uint8_t>((x << 3) | (x >> 5));
}

constexpr uint8_t Unscr(uint8_t b)
{
    const uint8_t x = static_cast<uint8_t>((b >> 3) | (b << 5));
    return static_cast<uint8_t>(x ^ kXor);
}

// Tries all 256 byte values at compile time, so a change to one mapping without the other does not
// build.
constexpr bool IsInverse()
{
    for (int b = 0; b < 256; ++b) {
        if (Unscr(Scr(static_cast<uint8_t>(b))) != b)
            return false;
    }
    return true;
}
static_assert(IsInverse(), "the archive mapping must be invertible");

} // namespace

int8_t VersionByte(uint32_t version)
{
    return static_cast<int8_t>(version & 0xFF);
}

// The byte is signed, so only low bytes 11 to 127 count: 267 (low byte 11) is scrambled, 200 (read
// as -56) is not.
bool IsScrambled(uint32_t version)
{
    return VersionByte(version) >= 11;
}

uint8_t ScrambleByte(uint8_t b)
{
    return Scr(b);
}
uint8_t UnscrambleByte(uint8_t b)
{
    return Unscr(b);
}

// Works in place, each byte independent of its position, so any part of a body can be converted
// alone.
void Scramble(uint8_t* data, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        data[i] = Scr(data[i]);
}

void Unscramble(uint8_t* data, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        data[i] = Unscr(data[i]);
}

// Little-endian on any host, and p needs no alignment.
uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void WriteU32(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

Header ParseHeader(const uint8_t* bytes)
{
    return {ReadU32(bytes), ReadU32(bytes + 4), ReadU32(bytes + 8)};
}

Entry ParseEntry(const uint8_t* bytes)
{
    Entry entry;
    const void* end = std::memchr(bytes, 0, kNameSize);
    entry.nameTerminated = end != nullptr;
    // Without a NUL inside the field the name stays empty and the flag is false; offset and size
    // are read regardless.
    if (entry.nameTerminated)
        entry.name.assign(reinterpret_cast<const char*>(bytes),
                          static_cast<const uint8_t*>(end) - bytes);
    entry.offset = ReadU32(bytes + kNameSize);
    entry.size = ReadU32(bytes + kNameSize + 4);
    return entry;
}

bool TableFits(const Header& header, uint64_t fileSize)
{
    // Keeps the unsigned subtraction below from wrapping.
    if (fileSize < kHeaderSize)
        return false;
    return header.entryCount <= (fileSize - kHeaderSize) / kEntrySize;
}

bool EntryFits(const Entry& entry, uint64_t fileSize)
{
    // Summed in 64 bits: offset 0xFFFFFFFF with size 2 would wrap to 1 in 32 bits and seem to fit.
    const uint64_t end = static_cast<uint64_t>(entry.offset) + entry.size;
    return entry.size <= kMaxEntrySize && end <= fileSize;
}

// Folds ASCII letters only, whatever the locale: "Data/A.PNG" gives "data\a.png".
std::string FoldName(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (c == '/')
            c = '\\';
    }
    return folded;
}

// Checks every item before writing any, so a failure leaves the archive empty and the reason in
// error.
bool BuildArchive(const std::vector<PackItem>& items, uint32_t version,
                  std::vector<uint8_t>& archive, std::string& error)
{
    archive.clear();
    if (items.size() > kMaxEntries) {
        error = "too many files: " + std::to_string(items.size()) + " (at most " +
                std::to_string(kMaxEntries) + ")";
        return false;
    }
    const uint64_t tableEnd = kHeaderSize + items.size() * kEntrySize;
    uint64_t total = tableEnd;
    for (const PackItem& item : items) {
        if (item.name.empty() || item.name.size() > kMaxNameLength) {
            error = "name \"" + item.name + "\" must have 1 to " + std::to_string(kMaxNameLength) +
                    " bytes, has " + std::to_string(item.name.size());
            return false;
        }
        if (item.name.find('\0') != std::string::npos) {
            error = "name \"" + item.name + "\" holds a NUL byte";
            return false;
        }
        if (item.data.size() > kMaxEntrySize) {
            error = "file \"" + item.name + "\" is too large";
            return false;
        }
        total += item.data.size();
        if (total > 0xFFFFFFFFull) {
            error = "the archive would pass 4 GiB, which 32-bit offsets cannot reach";
            return false;
        }
    }
    // The zero fill also pads each name field behind its name.
    archive.assign(static_cast<size_t>(total), 0);
    WriteU32(archive.data(), 0);
    WriteU32(archive.data() + 4, version);
    WriteU32(archive.data() + 8, static_cast<uint32_t>(items.size()));
    const bool scrambled = IsScrambled(version);
    // Offsets count from the start of the archive, so the first body begins right after the table.
    uint64_t offset = tableEnd;
    for (size_t i = 0; i < items.size(); ++i) {
        uint8_t* entry = archive.data() + kHeaderSize + i * kEntrySize;
        std::memcpy(entry, items[i].name.data(), items[i].name.size());
        WriteU32(entry + kNameSize, static_cast<uint32_t>(offset));
        WriteU32(entry + kNameSize + 4, static_cast<uint32_t>(items[i].data.size()));
        uint8_t* bytes = archive.data() + offset;
        if (!items[i].data.empty())
            std::memcpy(bytes, items[i].data.data(), items[i].data.size());
        if (scrambled)
            Scramble(bytes, items[i].data.size());
        offset += items[i].data.size();
    }
    return true;
}

} // namespace dat
