// Whole-file reads, ranged reads, folder listings and the lookup of loose
// files named the Windows way.
#include "platform/directory.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Exercises file reads, wildcard matching, folder listings, case-blind lookup and folder creation
// against real files on disk. Tests that need files build a TempFolder, fill it through Make and
// compare results with names built from its path, so they share nothing with one another. The
// folder and its contents go when the object leaves scope, also when an ASSERT ends a test early.
// The short-read test looks at system files instead, and the wildcard test works on plain strings.
struct TempFolder {
    std::string path;
    TempFolder()
    {
        // mkdtemp writes the chosen letters over the X characters, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/tessarine-files-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
    // Makes a file below the folder, with any parent folders it needs, and returns its full path.
    // "Data/Textures/Ball.PNG" is cut at its last slash, so Data/Textures is made first and the
    // file then written into it.
    std::string Make(const std::string& relative, const std::string& text = "x") const
    {
        const std::string full = path + "/" + relative;
        const size_t slash = full.rfind('/');
        std::system(("mkdir -p '" + full.substr(0, slash) + "'").c_str());
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the path is returned.
        std::ofstream(full, std::ios::binary) << text;
        return full;
    }
};

TEST(SystemFiles, WholeFileReads)
{
    TempFolder folder;
    // The length is given because a string built from the literal alone would end at the zero byte
    // and hold just "a".
    const std::string path = folder.Make("data.bin", std::string("a\0b", 3));
    std::vector<uint8_t> data;
    ASSERT_EQ(platform::ReadWholeFile(path, data), platform::ReadResult::kOk);
    EXPECT_EQ(data, (std::vector<uint8_t>{'a', 0, 'b'}));

    // The vector still holds three bytes from the read above, so finding it empty afterwards shows
    // that a failed open clears it.
    EXPECT_EQ(platform::ReadWholeFile(folder.path + "/missing", data),
              platform::ReadResult::kCannotOpen);
    EXPECT_TRUE(data.empty());
    // Linux lets a folder be opened for reading, so a successful open alone is not enough to
    // report kOk.
    EXPECT_EQ(platform::ReadWholeFile(folder.path, data), platform::ReadResult::kCannotOpen);

    // An empty file is a success without bytes. The vector looks the same as after a failure, so
    // callers must go by the result.
    const std::string empty = folder.Make("empty", "");
    ASSERT_EQ(platform::ReadWholeFile(empty, data), platform::ReadResult::kOk);
    EXPECT_TRUE(data.empty());
}

TEST(SystemFiles, ShortReadIsAFailure)
{
    // Files of /sys report a size of a whole page but hold a few bytes: the
    // system delivers less than the size promised, the case of a file cut
    // short while it is read.
    const char* candidates[] = {"/sys/kernel/mm/transparent_hugepage/enabled",
                                "/sys/kernel/profiling", "/sys/power/state",
                                "/sys/kernel/uevent_seqnum"};
    for (const char* candidate : candidates) {
        struct stat st {
        };
        // Passes over files that are absent, unreadable or report under 64 bytes. The first one
        // left decides the test, and with none left it is skipped.
        if (stat(candidate, &st) != 0 || st.st_size < 64 || access(candidate, R_OK) != 0)
            continue;
        // Filled beforehand so that the check for an empty vector cannot pass by accident.
        std::vector<uint8_t> data{1, 2, 3};
        EXPECT_EQ(platform::ReadWholeFile(candidate, data), platform::ReadResult::kShortRead)
            << candidate;
        EXPECT_TRUE(data.empty()) << "no partial data is handed out";
        return;
    }
    GTEST_SKIP() << "no file here reports more bytes than it holds";
}

TEST(SystemFiles, RangedReadsStayInsideTheFile)
{
    TempFolder folder;
    const std::string path = folder.Make("range.bin", "0123456789");
    platform::ReadOnlyFile file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_EQ(file.Size(), 10u);
    char buffer[16] = {};
    // A range is good when it ends at or before byte 10: 4+3=7 passes and 8+3=11 fails. Reading
    // nothing at offset 10 is allowed, at 11 it is not. The last offset is 2^64-3, so adding 5
    // gives 2, which a plain test of the sum would let through.
    struct Case {
        uint64_t offset;
        size_t size;
        bool ok;
    } const cases[] = {
        {0, 10, true},         {4, 3, true}, {10, 0, true}, {8, 3, false}, // runs past the end
        {11, 0, false},                                                    // starts past the end
        {~0ull - 2, 5, false}, // offset + size wraps around
    };
    for (const Case& c : cases)
        EXPECT_EQ(file.ReadAt(c.offset, buffer, c.size), c.ok) << c.offset << "+" << c.size;
    // Read again because the loop checks just the returned flag, and its later cases may have
    // touched the buffer.
    ASSERT_TRUE(file.ReadAt(4, buffer, 3));
    EXPECT_EQ(std::string(buffer, 3), "456");
    // Zero bytes at offset 0 lie inside any file, so the refusal can come only from the object not
    // being open.
    EXPECT_FALSE(platform::ReadOnlyFile().ReadAt(0, buffer, 0)) << "not open";
    EXPECT_FALSE(file.Open(folder.path)) << "a folder is no file";
}

TEST(SystemFiles, WildcardsMatchLikeAWindowsSearch)
{
    // Case is ignored and the whole name must match, so "out.dat.bak" fails "*.dat". "*.*" also
    // takes names without a dot, such as README, whereas "*.dat" still wants its dot. The last
    // pattern can split the row of a's in many ways before it fails, which is costly for a matcher
    // that tries them all.
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } const cases[] = {
        {"*.dat", "out.dat", true},
        {"*.dat", "OUT.DAT", true},
        {"*.dat", "out.dat.bak", false},
        {"*.dat", "dat", false},
        {"*.*", "README", true},
        {"*.*", ".", true},
        {"*", "x.y", true},
        {"?.ovr", "a.ovr", true},
        {"?.ovr", "ab.ovr", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*a*a*a*a*b", "aaaaaaaaaaaaaaaa", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::MatchWildcard(c.pattern, c.name), c.match)
            << c.pattern << " " << c.name;
}

TEST(SystemFiles, ListingGivesMatchingNamesWithFolderFlags)
{
    TempFolder folder;
    folder.Make("b.dat");
    folder.Make("A.DAT");
    folder.Make("notes.txt");
    // Making the inner file creates music.dat as a folder. The inner file itself must stay out of
    // the listing, which covers one level.
    folder.Make("music.dat/inside.ogg"); // a folder whose name matches
    std::vector<platform::DirectoryEntry> entries = platform::ListDirectory(folder.path, "*.dat");
    // The system returns names in no set order. Comparing bytes puts capitals first, hence A.DAT
    // before b.dat.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    // Stops here on a wrong count, as the lines below index three entries.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "A.DAT");
    EXPECT_FALSE(entries[0].isFolder);
    EXPECT_EQ(entries[1].name, "b.dat");
    EXPECT_EQ(entries[2].name, "music.dat");
    EXPECT_TRUE(entries[2].isFolder);

    // "*.*" lists "." and ".." as folders, as a Windows search does.
    const auto all = platform::ListDirectory(folder.path, "*.*");
    // Three files and one folder were made; "." and ".." bring the count to six.
    EXPECT_EQ(all.size(), 6u);
    EXPECT_TRUE(std::any_of(all.begin(), all.end(),
                            [](const auto& e) { return e.name == ".." && e.isFolder; }));
    // The folder itself may be named the Windows way.
    const std::string windowsName = folder.path + "\\MUSIC.DAT";
    // Both the folder and the pattern differ in case from what is on disk, and the folder is
    // joined with a backslash.
    const auto inside = platform::ListDirectory(windowsName, "*.OGG");
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside[0].name, "inside.ogg");
    // A missing folder gives an empty list, the same answer as a folder without matches.
    EXPECT_TRUE(platform::ListDirectory(folder.path + "/none", "*").empty());
}

TEST(SystemFiles, LooseFilesAreFoundWithBackslashesAndAnyCase)
{
    TempFolder folder;
    folder.Make("Data/Textures/Ball.PNG");
    folder.Make("Data/textures/other.png"); // a second folder differing only in case
    folder.Make("Levels/level1.map");
    const std::string& root = folder.path;
    // An exact spelling wins: "Data\textures" gives the small-letter folder although Textures
    // matches too. OTHER.PNG needs both folders tried, as Textures holds just Ball.PNG. A doubled
    // backslash counts as one separator, and ".." cancels the part before it even when that part,
    // like "none", does not exist.
    struct Case {
        std::string name;
        std::string expected; // "" when nothing is found
    } const cases[] = {
        {root + "/Data/Textures/Ball.PNG", root + "/Data/Textures/Ball.PNG"},
        {root + "\\data\\textures\\ball.png", root + "/Data/Textures/Ball.PNG"},
        {root + "/DATA/TEXTURES/OTHER.PNG", root + "/Data/textures/other.png"},
        {root + "\\levels\\\\LEVEL1.MAP", root + "/Levels/level1.map"},
        {root + "\\levels\\..\\Data\\textures", root + "/Data/textures"},
        {root + "\\none\\..\\levels\\.\\level1.map", root + "/Levels/level1.map"},
        {root + "\\levels\\level2.map", ""},
        {root + "\\nothing\\level1.map", ""},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> found = platform::FindLooseFile(c.name);
        EXPECT_EQ(found.value_or(""), c.expected) << c.name;
    }

    // Relative names start at the working directory.
    const std::string saved = platform::GetWorkingDirectory();
    // The working directory belongs to the whole process, so it is put back below, before the
    // folder is deleted. The answer stays relative, as the name was.
    ASSERT_EQ(chdir(root.c_str()), 0);
    EXPECT_EQ(platform::FindLooseFile("levels\\LEVEL1.map").value_or(""), "Levels/level1.map");
    ASSERT_EQ(chdir(saved.c_str()), 0);
}

TEST(SystemFiles, LooseFileFinderFindsNamesBelowItsBaseAndSeesChanges)
{
    TempFolder folder;
    folder.Make("Data/Textures/Ball.PNG");
    folder.Make("Data/textures/other.png");
    folder.Make("Levels/level1.map");
    // Results are this text followed by the name as spelled on disk, so the base carries its own
    // closing slash.
    const std::string base = folder.path + "/";
    platform::LooseFileFinder finder;
    // Names are relative to the base. One that climbs above it finds nothing, and an empty name
    // finds nothing rather than the base itself.
    struct Case {
        const char* name;
        std::string expected; // "" when nothing is found
    } const cases[] = {
        {"Data/Textures/Ball.PNG", base + "Data/Textures/Ball.PNG"},
        {"data\\textures\\ball.png", base + "Data/Textures/Ball.PNG"},
        {"DATA/TEXTURES/OTHER.PNG", base + "Data/textures/other.png"},
        {"levels\\\\LEVEL1.MAP", base + "Levels/level1.map"},
        {"none\\..\\levels\\.\\level1.map", base + "Levels/level1.map"},
        {"levels\\level2.map", ""},
        {"..\\levels\\level1.map", ""}, // above the base
        {"", ""},
    };
    // Twice: the second round answers from the kept listings.
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases)
            EXPECT_EQ(finder.Find(base, c.name).value_or(""), c.expected) << c.name;

    // A file made after its folder was listed is found in any case, and one
    // removed is no longer found.
    folder.Make("Levels/Level2.map");
    // Levels was listed in the rounds above, before this file existed, so a miss in a kept listing
    // must not be taken as final.
    EXPECT_EQ(finder.Find(base, "levels\\LEVEL2.MAP").value_or(""), base + "Levels/Level2.map");
    ASSERT_EQ(std::remove((base + "Data/textures/other.png").c_str()), 0);
    // The kept listing may still name the removed file, so a hit in it needs checking against the
    // disk as well.
    EXPECT_EQ(finder.Find(base, "data\\TEXTURES\\OTHER.PNG").value_or(""), "");
}

TEST(SystemFiles, CreateDirectoriesMakesEveryLevel)
{
    TempFolder folder;
    const std::string deep = folder.path + "/a/b/c";
    EXPECT_TRUE(platform::CreateDirectories(deep));
    // A folder that already exists counts as success, and a closing slash does not matter.
    EXPECT_TRUE(platform::CreateDirectories(deep + "/"));
    struct stat st {
    };
    EXPECT_EQ(stat(deep.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    folder.Make("file");
    // "file" is a regular file and cannot hold a folder, so the call has to report failure.
    EXPECT_FALSE(platform::CreateDirectories(folder.path + "/file/sub"));
}

} // namespace
