// The working directory and reading files whole or by range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform
{

// The process's working directory without a trailing slash ("/" for the root);
// "" when it cannot be read.
std::string GetWorkingDirectory();

enum class ReadResult {
    kOk,
    kCannotOpen, // missing, unreadable, or a folder
    kShortRead,  // fewer bytes arrived than the file's size promised
};

// Reads the file at the path whole into data (replacing its contents). Reading
// goes on to the end of the file, so files whose size the system reports as 0
// are read too; fewer bytes than the reported size is a failure (kShortRead),
// never a success with part of the data. On failure data is left empty.
ReadResult ReadWholeFile(const std::string& path, std::vector<uint8_t>& data);

// True when the path names a regular file that can be opened for reading.
bool IsReadableFile(const std::string& path);

// A file opened for reading at given offsets. Reads use pread, which keeps no
// shared file position, so several threads may read one ReadOnlyFile at once.
class ReadOnlyFile
{
  public:
    ReadOnlyFile() = default;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile();

    // Opens a regular file; false when it is missing, unreadable or a folder.
    // An open file is closed first.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // The size when opened, in bytes.
    uint64_t Size() const { return m_size; }
    // Reads exactly size bytes from offset into dest. False, with dest's
    // contents undefined, when the range passes the end of the file or the
    // system delivers fewer bytes.
    bool ReadAt(uint64_t offset, void* dest, size_t size) const;

  private:
    int m_fd = -1;
    uint64_t m_size = 0;
};

} // namespace platform
