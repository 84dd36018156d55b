#include "platform/directory.h"

#include "platform/ascii_case.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <functional>
#include <sys/stat.h>

namespace platform
{

namespace
{

bool Exists(const std::string& path)
{
    struct stat st {
    };
    return lstat(path.c_str(), &st) == 0 || stat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path)
{
    struct stat st {
    };
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Every entry of the folder whose name equals the part without regard to
// case, in byte order.
std::vector<std::string> FindInFolderNoCase(const std::string& folder, std::string_view part)
{
    std::vector<std::string> found;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return found;
    while (dirent* entry = readdir(dir)) {
        if (EqualAsciiNoCase(entry->d_name, part))
            found.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

std::string Join(const std::string& folder, std::string_view part)
{
    if (folder.empty())
        return std::string(part);
    if (folder.back() == '/')
        return folder + std::string(part);
    return folder + "/" + std::string(part);
}

} // namespace

bool MatchWildcard(std::string_view pattern, std::string_view name)
{
    if (pattern == "*.*" || pattern == "*")
        return true;
    // Iterative matching with one backtrack point: linear in practice and never
    // exponential on patterns with many stars.
    size_t p = 0, n = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || FoldAsciiCase(pattern[p]) == FoldAsciiCase(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::vector<DirectoryEntry> ListDirectory(const std::string& folder, std::string_view pattern)
{
    std::vector<DirectoryEntry> entries;
    std::string path = folder.empty() ? std::string(".") : folder;
    if (!IsFolder(path)) {
        const std::optional<std::string> found = FindLooseFile(folder);
        if (!found || !IsFolder(*found))
            return entries;
        path = *found;
    }
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr)
        return entries;
    while (dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!MatchWildcard(pattern, name))
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK)
            isFolder = IsFolder(Join(path, name));
        entries.push_back({std::string(name), isFolder});
    }
    closedir(dir);
    return entries;
}

namespace
{

// Resolves parts[index..] below the folder. Two folders may differ only in
// case ("Data/Textures" and "Data/textures"), so a part that matches several
// entries tries each in turn until the rest of the path is found.
using FolderMatcher = std::function<std::vector<std::string>(const std::string&, std::string_view)>;

std::optional<std::string> ResolveParts(const std::string& folder,
                                        const std::vector<std::string_view>& parts, size_t index,
                                        const FolderMatcher& matching)
{
    if (index == parts.size())
        return Exists(folder) ? std::optional<std::string>(folder) : std::nullopt;
    const std::string_view part = parts[index];
    const std::string exact = Join(folder, part);
    if (part == "." || part == "..")
        return ResolveParts(exact, parts, index + 1, matching);
    bool exactExists = Exists(exact);
    if (exactExists) {
        if (std::optional<std::string> found = ResolveParts(exact, parts, index + 1, matching))
            return found;
    }
    for (const std::string& candidate : matching(folder, part)) {
        if (exactExists && candidate == part)
            continue;
        if (std::optional<std::string> found =
                ResolveParts(Join(folder, candidate), parts, index + 1, matching))
            return found;
    }
    return std::nullopt;
}

// The name's parts with '\' read as '/' and "." and ".." applied to the
// written path, as Windows does before it looks at the disk ("levels\..\x"
// means "x" even without a "levels"). A ".." left at the start stays, unless
// the name is absolute (above the root is the root).
std::vector<std::string_view> SplitParts(std::string_view wanted)
{
    std::vector<std::string_view> parts;
    size_t pos = 0;
    while (pos < wanted.size()) {
        size_t end = wanted.find_first_of("/\\", pos);
        if (end == std::string::npos)
            end = wanted.size();
        const std::string_view part = wanted.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".")
            continue; // also skips "//"
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
            continue;
        }
        if (part == ".." && wanted.front() == '/')
            continue;
        parts.push_back(part);
    }
    return parts;
}

} // namespace

std::optional<std::string> FindLooseFile(std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    std::string wanted(name);
    std::replace(wanted.begin(), wanted.end(), '\\', '/');
    if (Exists(wanted))
        return wanted;

    const std::vector<std::string_view> parts = SplitParts(wanted);
    if (parts.empty())
        return wanted.front() == '/' ? std::optional<std::string>("/") : std::nullopt;
    return ResolveParts(wanted.front() == '/' ? "/" : "", parts, 0, &FindInFolderNoCase);
}

std::optional<std::string> LooseFileFinder::Find(const std::string& base, std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    const std::vector<std::string_view> parts = SplitParts(name);
    if (parts.empty() || parts.front() == "..")
        return std::nullopt; // the base itself, or above it
    // A name that exists as written needs no listing.
    std::string exact = base;
    for (const std::string_view part : parts)
        exact = Join(exact, part);
    if (Exists(exact))
        return exact;
    return ResolveParts(base, parts, 0, [this](const std::string& folder, std::string_view part) {
        return Matching(folder, part);
    });
}

void LooseFileFinder::Forget()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_listings.clear();
}

std::vector<std::string> LooseFileFinder::Matching(const std::string& folder, std::string_view part)
{
    std::vector<std::string> found;
    const std::string path = folder.empty() ? std::string(".") : folder;
    struct stat st {
    };
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return found;
    std::lock_guard<std::mutex> guard(m_lock);
    Listing& listing = m_listings[path];
    if (listing.recent || listing.inode != st.st_ino ||
        listing.changed.tv_sec != st.st_mtim.tv_sec ||
        listing.changed.tv_nsec != st.st_mtim.tv_nsec) {
        listing.names.clear();
        if (DIR* dir = opendir(path.c_str())) {
            while (dirent* entry = readdir(dir)) {
                std::string entryName = entry->d_name;
                std::string folded = entryName;
                for (char& c : folded)
                    c = FoldAsciiCase(c);
                listing.names.emplace_back(std::move(folded), std::move(entryName));
            }
            closedir(dir);
        }
        std::sort(listing.names.begin(), listing.names.end());
        listing.inode = st.st_ino;
        listing.changed = st.st_mtim;
        // The system stamps a folder's change time from a coarse clock: a
        // change within the same tick as the one stamped leaves the time as
        // it was. A listing of a folder changed in the last two seconds is
        // therefore read again at every lookup until the change is older.
        struct timespec now {
        };
        clock_gettime(CLOCK_REALTIME, &now);
        listing.recent = now.tv_sec - st.st_mtim.tv_sec < 2;
    }
    std::string folded(part);
    for (char& c : folded)
        c = FoldAsciiCase(c);
    auto it = std::lower_bound(listing.names.begin(), listing.names.end(),
                               std::pair<std::string, std::string>(folded, std::string()));
    for (; it != listing.names.end() && it->first == folded; ++it)
        found.push_back(it->second);
    return found;
}

bool CreateDirectories(const std::string& path)
{
    if (path.empty())
        return false;
    if (IsFolder(path))
        return true;
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/')
            continue;
        const std::string prefix = path.substr(0, pos);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return IsFolder(path);
}

} // namespace platform
