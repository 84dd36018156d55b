#include "frontend/file_replace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{

std::string Describe(const char* step)
{
    return std::string(step) + ": " + std::strerror(errno);
}

// The folder part of path, "." when it has none; for syncing the rename.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

std::string TemporaryPathFor(const std::string& path)
{
    return path + ".tmp";
}

bool ReplaceFileContents(const std::string& path, const uint8_t* data, size_t size,
                         std::string& error)
{
    const std::string temp = TemporaryPathFor(path);
    // One program writes its folder at a time, so a fixed name suffices; it
    // also replaces a temporary file left behind by a program that died. A
    // link planted under that name is not followed.
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = Describe("open");
        return false;
    }
    bool ok = true;
    size_t done = 0;
    while (ok && done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? Describe("write") : "write: no progress";
            ok = false;
        } else {
            done += static_cast<size_t>(n);
        }
    }
    if (ok && fsync(fd) != 0) {
        error = Describe("flush");
        ok = false;
    }
    if (close(fd) != 0 && ok) {
        error = Describe("close");
        ok = false;
    }
    if (ok && g_beforeFileRename)
        g_beforeFileRename();
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        error = Describe("rename");
        ok = false;
    }
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    // Make the rename itself last across a power cut; a failure here leaves
    // a complete file either way, so it is not reported.
    const int dir = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}
