/*
 * Reads files through POSIX descriptors and reports the working directory. Whole reads, the
 * readability test and ReadOnlyFile share one opening helper, whose fstat runs on the open
 * descriptor, so size and type belong to the file actually opened. That size then sets the limits:
 * a whole read must reach it, and a ranged read may not pass it.
 */
#include "platform/files.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{

// Folders are refused here because open with O_RDONLY succeeds on them. On success the caller owns
// the descriptor.
int OpenRegularForReading(const std::string& path, struct stat& st)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::string GetWorkingDirectory()
{
    std::string buffer(PATH_MAX, '\0');
    if (getcwd(buffer.data(), buffer.size()) == nullptr)
        return {};
    buffer.resize(buffer.find('\0'));
    return buffer;
}

ReadResult ReadWholeFile(const std::string& path, std::vector<uint8_t>& data)
{
    data.clear();
    struct stat st {
    };
    const int fd = OpenRegularForReading(path, st);
    if (fd < 0)
        return ReadResult::kCannotOpen;
    const uint64_t expected = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    std::vector<uint8_t> buffer;
    // The 4096 for a reported size of 0 also gives the doubling below something to double.
    buffer.resize(expected > 0 ? expected : 4096);
    size_t total = 0;
    bool failed = false;
    for (;;) {
        // A zero-length read would look like the end of the file, so a full buffer grows first:
        // 100 bytes read into 100 grow it to 200, and the next read returns 0.
        if (total == buffer.size())
            buffer.resize(buffer.size() * 2);
        const ssize_t got = read(fd, buffer.data() + total, buffer.size() - total);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            failed = true;
            break;
        }
        if (got == 0)
            break;
        total += static_cast<size_t>(got);
    }
    close(fd);
    if (failed || total < expected)
        return ReadResult::kShortRead;
    buffer.resize(total);
    data.swap(buffer);
    return ReadResult::kOk;
}

bool IsReadableFile(const std::string& path)
{
    struct stat st {
    };
    const int fd = OpenRegularForReading(path, st);
    if (fd < 0)
        return false;
    close(fd);
    return S_ISREG(st.st_mode);
}

ReadOnlyFile::~ReadOnlyFile()
{
    Close();
}

bool ReadOnlyFile::Open(const std::string& path)
{
    Close();
    struct stat st {
    };
    const int fd = OpenRegularForReading(path, st);
    if (fd < 0)
        return false;
    m_fd = fd;
    m_size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    return true;
}

void ReadOnlyFile::Close()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_size = 0;
}

bool ReadOnlyFile::ReadAt(uint64_t offset, void* dest, size_t size) const
{
    // Subtracting cannot wrap once offset <= m_size, while offset + size could. With m_size 100,
    // offset 90 and size 20, 20 > 10 fails.
    if (m_fd < 0 || offset > m_size || size > m_size - offset)
        return false;
    auto* out = static_cast<uint8_t*>(dest);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(m_fd, out + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

} // namespace platform
