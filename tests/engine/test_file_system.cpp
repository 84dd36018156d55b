// Archives and loose files: mount order and precedence, the order in which a
// name is resolved, Windows names, scrambling, preloading, and archives that
// lie about their contents.
#include "engine/dat_format.h"
#include "engine/file_system.h"
#include "engine/load_counters.h"
#include "log_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace
{

using engine_test::LogCapture;
using engine_test::TempFolder;

std::vector<uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Packs the entries (name, text) into an archive file below the folder.
std::string PackArchive(const TempFolder& folder, const std::string& file,
                        const std::vector<std::pair<std::string, std::string>>& entries,
                        uint32_t version = 1)
{
    std::vector<dat::PackItem> items;
    for (const auto& [name, text] : entries)
        items.push_back({name, Bytes(text)});
    std::vector<uint8_t> archive;
    std::string error;
    // A failed build is reported with the packer's own message, which points to the cause better
    // than the mismatches that would follow.
    EXPECT_TRUE(dat::BuildArchive(items, version, archive, error)) << error;
    return folder.Write(file, std::string(archive.begin(), archive.end()));
}

// A missing file becomes a text of its own, so one comparison covers both found and not found, and
// an empty file is not mistaken for a missing one.
std::string Text(const std::unique_ptr<CMemoryFile>& file)
{
    if (!file)
        return "<none>";
    return std::string(file->Data(), file->Data() + file->Size());
}

TEST(FileSystem, MountOrderIsSortedAndTheFirstArchiveWins)
{
    LogCapture log;
    TempFolder folder;
    // Every archive holds "shared.txt"; the first mounted must win.
    for (const char* name : {"zz.dat", "b.ovr", "A.OVR", "out.dat", "Uninstall.DAT", "c.dat"})
        PackArchive(folder, name, {{"shared.txt", name}, {std::string("only_") + name, name}});
    folder.Write("shared.txt", "loose");
    folder.Write("loose_only.txt", "loose");
    folder.Write("folder.dat/inside", "a folder, not an archive");

    CFileSystem fs;
    fs.SetBaseDir(folder.path + "/");
    MountGameArchives(fs, folder.path, false);
    // Six archive files were written and five are mounted: Uninstall.DAT is passed over, and so is
    // the directory that is merely named like an archive.
    EXPECT_EQ(fs.ArchiveCount(), 5);
    std::vector<std::string> added;
    for (const std::string& text : log.Texts()) {
        // 24 is the length of the prefix searched for above, so the archive's name is left.
        if (text.rfind("+ Added a new dat file: ", 0) == 0)
            added.push_back(text.substr(24));
    }
    // The .ovr files come first, so they override the rest, and case does not count in the
    // sorting. out.dat goes ahead of the other .dat files; by name alone c.dat would precede it.
    EXPECT_EQ(added, (std::vector<std::string>{"A.OVR", "b.ovr", "out.dat", "c.dat", "zz.dat"}));

    // Mounted archives also win against the loose file of the same name.
    EXPECT_EQ(Text(fs.Open("shared.txt", -1)), "A.OVR");
    EXPECT_EQ(Text(fs.Open("SHARED.TXT", -1)), "A.OVR");
    EXPECT_EQ(Text(fs.Open("only_c.dat", -1)), "c.dat");
    EXPECT_EQ(Text(fs.Open("only_Uninstall.DAT", -1)), "<none>") << "never mounted";
    EXPECT_EQ(Text(fs.Open("loose_only.txt", -1)), "loose");
    // Slots count from 0 in mount order: A.OVR, b.ovr, out.dat, then c.dat as 3. A slot number
    // confines the search to that archive, while -1 goes through them all.
    EXPECT_EQ(Text(fs.Open("shared.txt", 3)), "c.dat") << "one archive only";
    EXPECT_EQ(Text(fs.Open("shared.txt", 5)), "<none>") << "no such slot";
}

TEST(FileSystem, NamesResolveInFiveSteps)
{
    LogCapture log;
    TempFolder folder;
    // The same names are placed in several spots with different texts, so the text that comes back
    // tells which step found the file.
    PackArchive(folder, "data.dat",
                {{"levels\\in_archive.txt", "archive candidate"},
                 {"levels\\both.txt", "archive candidate"},
                 {"bare.txt", "archive bare"},
                 {"loose_wins.txt", "archive bare"}});
    folder.Write("levels/both.txt", "loose candidate");
    folder.Write("levels/loose_wins.txt", "loose candidate");
    folder.Write("bare.txt", "loose bare");
    folder.Write("loose_bare.txt", "loose bare");

    CFileSystem fs;
    fs.SetBaseDir(folder.path + "/");
    ASSERT_TRUE(fs.AddDatFile("data.dat", false));
    // The current directory is put before a name to form the first candidate; the bare name is
    // tried only when that one is found nowhere.
    fs.SetCurrentDir("levels\\");
    // The order is: archives with the current directory, loose files with it, archives by the bare
    // name, loose files by the bare name, failure. loose_wins.txt shows that the directory
    // outranks the archive: the loose levels\loose_wins.txt is taken although an archive holds the
    // bare name.
    struct Case {
        const char* name;
        const char* text;
        const char* resolvedName;
    } const cases[] = {
        {"in_archive.txt", "archive candidate", "levels\\in_archive.txt"}, // 1
        {"both.txt", "archive candidate", "levels\\both.txt"},             // 1 beats 2
        {"loose_wins.txt", "loose candidate", "levels\\loose_wins.txt"},   // 2 beats 3
        {"bare.txt", "archive bare", "bare.txt"},                          // 3 beats 4
        {"loose_bare.txt", "loose bare", "loose_bare.txt"},                // 4
        {"missing.txt", "<none>", ""},                                     // 5
    };
    for (const Case& c : cases) {
        const std::unique_ptr<CMemoryFile> file = fs.Open(c.name, -1);
        EXPECT_EQ(Text(file), c.text) << c.name;
        if (file) {
            // The file carries the name that matched, not the one asked for, so its directory is
            // the place where it was really found.
            EXPECT_EQ(file->Name(), c.resolvedName) << c.name;
            EXPECT_EQ(file->Directory(), DirName(c.resolvedName)) << c.name;
        }
    }
    EXPECT_TRUE(log.Has("- !!! File system can't find file: missing.txt"));
    EXPECT_TRUE(fs.Exists("bare.txt"));
    EXPECT_TRUE(fs.Exists("levels\\in_archive.txt"));
    // FileExists looks at loose files only, whereas Exists counts archive entries too.
    EXPECT_FALSE(fs.FileExists("levels\\in_archive.txt"));
    EXPECT_EQ(fs.Open("", -1), nullptr);
    fs.SetCurrentDir("");
    // The cut comes after the last separator of either kind, which stays on, so a file name can be
    // appended directly.
    EXPECT_EQ(DirName("a\\b/c.txt"), "a\\b/");
    EXPECT_EQ(DirName("c.txt"), "");
}

TEST(FileSystem, WindowsNamesFindArchiveEntriesAndLooseFiles)
{
    TempFolder folder;
    PackArchive(folder, "textures.dat", {{"Textures\\Ball.PNG", "ball"}});
    // The mixed case on disk matters here: on a system that tells cases apart, each part of the
    // path has to be matched without regard to case.
    folder.Write("Data/Menu/Logo.png", "logo");
    CFileSystem fs;
    fs.SetBaseDir(folder.path + "/");
    ASSERT_TRUE(fs.AddDatFile("TEXTURES.DAT", false)) << "archive names ignore case too";
    for (const char* name : {"Textures\\Ball.PNG", "textures\\ball.png", "TEXTURES/BALL.PNG"})
        EXPECT_EQ(Text(fs.Open(name, -1)), "ball") << name;
    for (const char* name : {"Data\\Menu\\Logo.png", "data\\menu\\LOGO.PNG", "DATA/menu/logo.png"})
        EXPECT_EQ(Text(fs.Open(name, -1)), "logo") << name;
    // The directory is given in yet another spelling, so the joined name must go through the same
    // matching as a full one.
    fs.SetCurrentDir("data\\MENU\\");
    EXPECT_EQ(Text(fs.Open("logo.png", -1)), "logo") << "through the current directory";
    fs.SetCurrentDir("");
}

TEST(FileSystem, LooseNamesStayInsideTheBaseDirectory)
{
    TempFolder folder;
    // This file lies beside the base directory, one level up, and does exist, so a name that got
    // out would give "outside" and not merely fail.
    folder.Write("secret.txt", "outside");
    folder.Write("game/inside.txt", "inside");
    CFileSystem fs;
    fs.SetBaseDir(folder.path + "/game/");
    // The folder "levels" is never created, so the ".." after it has to be worked out on the name
    // itself. Two ".." after one folder lead out of the base directory and are refused.
    struct Case {
        std::string name;
        const char* text;
    } const cases[] = {
        {"inside.txt", "inside"},
        {"levels\\..\\inside.txt", "inside"}, // ".." that stays inside is fine
        {"..\\secret.txt", "<none>"},
        {"levels\\..\\..\\secret.txt", "<none>"},
        {folder.path + "/secret.txt", "<none>"}, // absolute names
        {"\\etc\\hostname", "<none>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(fs.Open(c.name, -1)), c.text) << c.name;
        // FileExists has to agree with Open, or it would reveal files that cannot be opened.
        EXPECT_EQ(fs.FileExists(c.name), std::string(c.text) != "<none>") << c.name;
    }
}

TEST(FileSystem, ScrambledAndPlainArchives)
{
    TempFolder folder;
    // The length is given because the text holds a zero byte, at which a plain conversion would
    // stop: 11 characters and 3 bytes make 14.
    const std::string content = std::string("plain text \x00\x01\xff", 14);
    // The low byte of the version decides, read as a signed number: the cases fit "above 10".
    // 0x10B has the low byte 11 and is scrambled, while 0x80 and 0xFF read as negative and are
    // plain.
    struct Case {
        uint32_t version;
        bool scrambled;
    } const cases[] = {{10, false},   {11, true},    {0x7F, true},
                       {0x80, false}, {0x10B, true}, {0xFF, false}};
    for (const Case& c : cases) {
        const std::string name = "v" + std::to_string(c.version) + ".dat";
        const std::string path = PackArchive(folder, name, {{"file.bin", content}}, c.version);
        const std::string raw = engine_test::ReadText(path);
        // The content can be found in the raw file exactly when the archive is not scrambled.
        EXPECT_EQ(raw.find(content) == std::string::npos, c.scrambled) << c.version;
        EXPECT_EQ(dat::IsScrambled(c.version), c.scrambled) << c.version;
        CDatReader reader;
        ASSERT_TRUE(reader.Open(path, false));
        CMemoryFile file;
        ASSERT_TRUE(reader.Load(file, "file.bin"));
        EXPECT_EQ(std::string(file.Data(), file.Data() + file.Size()), content) << c.version;
    }
    // Tried for all 256 byte values, so no byte of a file can be lost on the way back.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(dat::UnscrambleByte(dat::ScrambleByte(static_cast<uint8_t>(b))), b);
}

TEST(FileSystem, FullLoadReadsFromMemoryUntilThePreloadsAreFreed)
{
    TempFolder folder;
    const std::string path = PackArchive(folder, "pre.dat", {{"a.txt", "original"}});
    CFileSystem fs;
    fs.SetBaseDir(folder.path + "/");
    ASSERT_TRUE(fs.AddDatFile("pre.dat", true));
    // Change the bytes on disk under the open archive: a preloaded archive
    // does not see it.
    std::string raw = engine_test::ReadText(path);
    // The payload is the end of the file, and both texts have 8 bytes, so the header and the entry
    // stay valid and only the content differs.
    raw.replace(raw.size() - 8, 8, "CHANGED!");
    // This mode writes over the existing file without emptying it, so the archive that is already
    // open sees the new bytes.
    FILE* out = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(out, nullptr);
    std::fwrite(raw.data(), 1, raw.size(), out);
    std::fclose(out);

    // The counter is shared by the whole program, so only its growth can be checked.
    const int before = g_loadedBytes.load();
    EXPECT_EQ(Text(fs.Open("a.txt", -1)), "original");
    EXPECT_EQ(g_loadedBytes.load() - before, 8) << "every load counts its bytes";
    fs.FreePreloads();
    // Without the preload the same open archive reads from disk again and now finds the changed
    // text.
    EXPECT_EQ(Text(fs.Open("a.txt", -1)), "CHANGED!");
}

// Writes raw archive bytes: a header and entries (name bytes, offset, size),
// then payload.
std::string RawArchive(const TempFolder& folder, const std::string& file, uint32_t count,
                       const std::vector<std::tuple<std::string, uint32_t, uint32_t>>& entries,
                       const std::string& payload)
{
    // Everything starts as zero, so a name shorter than its field is ended by the zeros behind it.
    std::vector<uint8_t> bytes(dat::kHeaderSize + entries.size() * dat::kEntrySize, 0);
    dat::WriteU32(bytes.data() + 4, 1);
    // The count is written as given, independent of the number of entries, so that a header can
    // claim more than the file holds.
    dat::WriteU32(bytes.data() + 8, count);
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t* entry = bytes.data() + dat::kHeaderSize + i * dat::kEntrySize;
        const auto& [name, offset, size] = entries[i];
        // No end is written after the name: one of 100 characters fills its field completely and
        // runs straight into the offset behind it.
        std::memcpy(entry, name.data(), std::min(name.size(), dat::kNameSize));
        dat::WriteU32(entry + 100, offset);
        dat::WriteU32(entry + 104, size);
    }
    // The payload follows the table directly, so its offset depends on the number of entries.
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return folder.Write(file, std::string(bytes.begin(), bytes.end()));
}

TEST(FileSystem, ArchivesThatLieAreRefused)
{
    TempFolder folder;
    // This is right for a table of four entries, which is why the cases that open are filled up to
    // four.
    const uint32_t payloadAt = dat::kHeaderSize + 4 * dat::kEntrySize;
    struct Case {
        const char* what;
        // The count is checked against the file's size before the table is used. With 5, the table
        // would need a whole entry more, and only the 4 bytes of payload are left.
        uint32_t count;
        // "far" asks for 5 of the 4 bytes. "wrap" adds up to 0x10 in 32 bits, 0xFFFFFFF0 + 0x20,
        // so a check that sums in that width would take it for a place inside the file.
        std::vector<std::tuple<std::string, uint32_t, uint32_t>> entries;
        bool opens;
        const char* logPrefix; // "" when nothing is logged
    } const cases[] = {
        {"count past the file", 0x7FFFFFFF, {}, false, "- Broken dat file "},
        {"count one too many",
         5,
         {{"a", payloadAt, 4}, {"b", payloadAt, 4}, {"c", payloadAt, 4}, {"d", payloadAt, 4}},
         false,
         "- Broken dat file "},
        {"name without an end",
         4,
         {{std::string(100, 'n'), payloadAt, 4},
          {"good", payloadAt, 4},
          {"c", payloadAt, 4},
          {"d", payloadAt, 4}},
         true,
         "- Broken dat file "},
        {"bytes past the end",
         4,
         {{"far", payloadAt, 5},
          {"good", payloadAt, 4},
          {"wrap", 0xFFFFFFF0u, 0x20},
          {"d", payloadAt, 4}},
         true,
         "- Broken dat file "},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const std::string path = RawArchive(folder, "bad.dat", c.count, c.entries, "DATA");
        CDatReader reader;
        EXPECT_EQ(reader.Open(path, true), c.opens) << c.what;
        EXPECT_TRUE(log.HasPrefix(c.logPrefix)) << c.what;
        // A refused archive has nothing to load from; the checks below are for those that open in
        // spite of a bad entry.
        if (!c.opens)
            continue;
        CMemoryFile file;
        // One bad entry must not cost the others: "good" stands beside it and still loads.
        EXPECT_TRUE(reader.Load(file, "good")) << c.what;
        EXPECT_EQ(std::string(file.Data(), file.Data() + file.Size()), "DATA");
        EXPECT_FALSE(reader.Load(file, "far"));
        EXPECT_FALSE(reader.Load(file, "wrap"));
        // The name without an end must not be cut to 99 characters and then be found under that
        // shorter name.
        EXPECT_FALSE(reader.Load(file, std::string(99, 'n')));
    }
    LogCapture log;
    // Too short for a header, and an entry of size 0.
    const std::string tiny = folder.Write("tiny.dat", "short");
    CDatReader tinyReader;
    EXPECT_FALSE(tinyReader.Open(tiny, false));
    EXPECT_TRUE(log.HasPrefix("- Broken dat file "));
    const std::string empty = RawArchive(folder, "zero.dat", 1, {{"zero", payloadAt, 0}}, "");
    CDatReader zeroReader;
    ASSERT_TRUE(zeroReader.Open(empty, false));
    CMemoryFile file;
    EXPECT_FALSE(zeroReader.Load(file, "zero")) << "an empty entry cannot be loaded";
    // An archive without entries is valid and opens; a search in it logs a message and gives -1.
    const std::string none = RawArchive(folder, "none.dat", 0, {}, "");
    CDatReader noneReader;
    ASSERT_TRUE(noneReader.Open(none, false));
    EXPECT_EQ(noneReader.FindEntry("x"), -1);
    EXPECT_TRUE(log.Has("- !!! Dat Reader not own files"));
    // A reader that was never opened must fail with a message and not reach for a file it does not
    // have.
    EXPECT_FALSE(CDatReader().Load(file, "x"));
    EXPECT_TRUE(log.Has("! Trying to load a file by invalid pointer!"));
}

TEST(FileSystem, ShortReadsFail)
{
    LogCapture log;
    TempFolder folder;
    // A file of /sys promises a page and holds a few bytes.
    const char* candidates[] = {"/sys/kernel/mm/transparent_hugepage/enabled",
                                "/sys/kernel/profiling", "/sys/power/state"};
    for (const char* candidate : candidates) {
        struct stat st {
        };
        // A candidate is used only if it exists, can be read and claims at least 64 bytes;
        // otherwise the next is tried, and one is enough.
        if (stat(candidate, &st) != 0 || st.st_size < 64 || access(candidate, R_OK) != 0)
            continue;
        CMemoryFile file;
        EXPECT_FALSE(file.LoadFromDisk(candidate));
        // A partly read file counts as not loaded, so a caller never works on half its content.
        EXPECT_FALSE(file.IsLoaded());
        EXPECT_TRUE(log.Has(std::string("! File wasn't read fully: ") + candidate));
        break;
    }
    const std::string path = folder.Write("five", "12345");
    platform::ReadOnlyFile handle;
    ASSERT_TRUE(handle.Open(path));
    CMemoryFile file;
    // The arguments are the handle, the size and the offset: 6 bytes cannot come out of a file of
    // 5.
    EXPECT_FALSE(file.LoadFromHandle(handle, 6, 0));
    EXPECT_FALSE(file.IsLoaded());
    EXPECT_TRUE(log.Has("! Error in memory file loading"));
    // The same object can be loaded after a failure. 3 bytes from offset 2 of "12345" are "345",
    // right up to the end of the file.
    EXPECT_TRUE(file.LoadFromHandle(handle, 3, 2));
    EXPECT_EQ(std::string(file.Data(), file.Data() + 3), "345");
    EXPECT_FALSE(file.LoadFromDisk(folder.path + "/missing"));
    EXPECT_TRUE(log.Has("- Can't open file: " + folder.path + "/missing"));
}

TEST(FileSystem, The255thArchiveIsRefused)
{
    LogCapture log;
    TempFolder folder;
    PackArchive(folder, "one.dat", {{"x", "x"}});
    CFileSystem fs;
    fs.SetBaseDir(folder.path + "/");
    // The same archive may be mounted again and again, each time in a new slot, so one small file
    // is enough to fill the table.
    for (int i = 0; i < CFileSystem::kMaxArchives; ++i)
        ASSERT_TRUE(fs.AddDatFile("one.dat", false)) << i;
    EXPECT_FALSE(fs.AddDatFile("one.dat", false));
    EXPECT_TRUE(log.Has("! Too much dat readers!"));
    // The refused archive must not be counted.
    EXPECT_EQ(fs.ArchiveCount(), 254);
}

TEST(FileSystem, PackerRefusesWhatTheFormatCannotHold)
{
    std::vector<uint8_t> archive;
    std::string error;
    // The name field has 100 bytes and needs one for the closing zero, so 99 characters are the
    // longest name. A zero inside a name would end it early for a reader, "a\0b" becoming "a", so
    // it is refused; the length of 3 is given to get that zero into the string.
    struct Case {
        std::string name;
        bool ok;
    } const cases[] = {{std::string(99, 'a'), true},
                       {std::string(100, 'a'), false},
                       {"", false},
                       {std::string("a\0b", 3), false}};
    for (const Case& c : cases) {
        EXPECT_EQ(dat::BuildArchive({{c.name, {1}}}, 1, archive, error), c.ok) << c.name.size();
        if (!c.ok) {
            // A refusal has to come with a reason for the caller to show.
            EXPECT_FALSE(error.empty());
        }
    }
}

} // namespace
