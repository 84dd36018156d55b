// Folder listing with wildcard patterns, loose-file lookup for content written
// on Windows, and making folders.
#pragma once

#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform
{

struct DirectoryEntry {
    std::string name; // the entry's own name, no folder part
    bool isFolder = false;
};

// Matches a name against a pattern in the way of a Windows file search:
// '*' stands for any run of characters (also none), '?' for one character,
// letters compare without regard to ASCII case. "*.*" matches every name, also
// names without a dot, as it does there.
bool MatchWildcard(std::string_view pattern, std::string_view name);

// Lists the folder's entries whose names match the pattern, in the order the
// system gives them ("." and ".." included when they match, as a Windows
// search gives them). The folder may be written with '\' and in any case
// (it is looked up like FindLooseFile). A folder that cannot be read gives an
// empty list. Callers that need a stable order sort the list themselves.
std::vector<DirectoryEntry> ListDirectory(const std::string& folder, std::string_view pattern);

// Content written on Windows names files with '\' and in any letter case.
// This finds the file or folder such a name means: '\' reads as '/', and each
// part of the path that does not exist as written is matched against the
// folder's entries without regard to ASCII case (among several that differ
// only in case, the one first in byte order wins, so the answer is stable).
// "." and ".." apply to the written path first, as on Windows: "a\..\b"
// means "b" whether or not "a" exists.
// A relative name is taken from the working directory. Gives the path as it
// exists on disk, or nothing when there is no such entry.
std::optional<std::string> FindLooseFile(std::string_view name);

// Finds what FindLooseFile finds for base + name, made for many lookups
// below one folder: the base is taken as written (it exists with that
// spelling, so the folders above it are never read), a name whose ".." parts
// climb above the base is not found, and the listings of the folders below
// the base are kept and read again only once a folder has changed. Safe to
// use from several threads.
class LooseFileFinder
{
  public:
    std::optional<std::string> Find(const std::string& base, std::string_view name);
    // Drops every kept listing (a new base folder).
    void Forget();

  private:
    struct Listing {
        struct timespec changed {
        };
        unsigned long long inode = 0;
        bool recent = false; // read again at every lookup (see Matching)
        // (name with ASCII case folded, name) in that order.
        std::vector<std::pair<std::string, std::string>> names;
    };
    // The entries of the folder named like part without regard to case, in
    // byte order.
    std::vector<std::string> Matching(const std::string& folder, std::string_view part);

    // Guards the listings; a leaf lock (no other lock is taken under it).
    std::mutex m_lock;
    std::unordered_map<std::string, Listing> m_listings;
};

// Makes the folder and every missing folder above it (mode 0700 for the ones
// it makes). True when the folder exists afterwards.
bool CreateDirectories(const std::string& path);

} // namespace platform
