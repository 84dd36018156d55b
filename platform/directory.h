// Folder listing with wildcard patterns, loose-file lookup for content written
// on Windows, and making folders.
#pragma once

#include <optional>
#include <string>
#include <string_view>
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

// Makes the folder and every missing folder above it (mode 0700 for the ones
// it makes). True when the folder exists afterwards.
bool CreateDirectories(const std::string& path);

} // namespace platform
