// The ".dat" archive format, shared by the archive reader and the packer.
//
// Little-endian. A 12-byte header: a word nobody reads, the version (only its
// low byte counts, read as a signed number) and the entry count N. Then N
// entries of 128 bytes: the name (up to 99 bytes and a terminating NUL, folder
// parts separated by '\'), the offset of the entry's bytes from the start of
// the archive, their size, and 20 bytes nobody reads. The entries' bytes
// follow anywhere after the table.
//
// An archive whose version's signed low byte is 11 or more holds its entries'
// bytes scrambled, byte by byte, through one fixed mapping (ScrambleByte);
// reading undoes it (UnscrambleByte).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dat
{

inline constexpr size_t kHeaderSize = 12;
inline constexpr size_t kEntrySize = 128;
inline constexpr size_t kNameSize = 100; // the name field, NUL included
inline constexpr size_t kMaxNameLength = kNameSize - 1;
// Sizes are held as int by the loaded files, so no entry may be larger.
inline constexpr uint64_t kMaxEntrySize = 0x7FFFFFFF;

// The version's low byte read as a signed number: 0x80 and above are negative.
int8_t VersionByte(uint32_t version);
// Whether an archive of this version holds scrambled bytes.
bool IsScrambled(uint32_t version);

// The fixed mapping: an xor with 0x5A, then a rotation left by 3 bits. It is
// a bijection of byte values; UnscrambleByte is its inverse.
uint8_t ScrambleByte(uint8_t b);
uint8_t UnscrambleByte(uint8_t b);
void Scramble(uint8_t* data, size_t size);
void Unscramble(uint8_t* data, size_t size);

uint32_t ReadU32(const uint8_t* p);
void WriteU32(uint8_t* p, uint32_t value);

struct Header {
    uint32_t unused = 0;
    uint32_t version = 0;
    uint32_t entryCount = 0;
};

// One entry as stored, after checking.
struct Entry {
    std::string name; // as stored; empty when the name field has no NUL
    uint32_t offset = 0;
    uint32_t size = 0;
    bool nameTerminated = false;
};

Header ParseHeader(const uint8_t* bytes);
Entry ParseEntry(const uint8_t* bytes);
// Whether an entry table of the header's count fits into a file of the size.
bool TableFits(const Header& header, uint64_t fileSize);
// Whether the entry's bytes lie inside a file of the size (and are not larger
// than an int can count).
bool EntryFits(const Entry& entry, uint64_t fileSize);

// Names compare without regard to ASCII case, with '/' read as '\'.
std::string FoldName(std::string_view name);

// The most entries an archive can hold: the count and every offset are 32-bit.
inline constexpr uint64_t kMaxEntries = (0xFFFFFFFFull - kHeaderSize) / kEntrySize;

// One file to pack: its name in the archive and its bytes.
struct PackItem {
    std::string name;
    std::vector<uint8_t> data;
};

// Builds an archive of the items in their order, scrambled when the version
// asks for it. False with a message when an item cannot be stored: an empty
// name or one over 99 bytes, a name with a NUL byte, more entries or more
// bytes than 32-bit offsets can reach.
bool BuildArchive(const std::vector<PackItem>& items, uint32_t version,
                  std::vector<uint8_t>& archive, std::string& error);

} // namespace dat
