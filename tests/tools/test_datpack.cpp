// datpack packs a folder the engine then reads, lists and extracts archives,
// and refuses what the format cannot hold or what would leave the folder.
#include "engine/dat_format.h"
#include "engine/file_system.h"
#include "platform/process_spawn.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace
{

// Runs the datpack program as a separate process and judges it by its exit code and by the files
// it leaves behind. Each test works in its own TempFolder, which is deleted when the object goes
// out of scope. The round trip packs a folder, opens the archive through the engine's file system,
// then extracts it and compares contents. The refusal test feeds datpack bad arguments, bad
// folders and archives built by hand.
struct TempFolder {
    std::string path;
    TempFolder()
    {
        char pattern[] = "/tmp/tessarine-datpack-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
    // Creates the parent folders first: content/Menu/menu.txt makes content/Menu. The stream is a
    // temporary, so the file is flushed and closed by the end of the statement and complete before
    // datpack is started.
    void Write(const std::string& relative, const std::string& text) const
    {
        const std::string full = path + "/" + relative;
        std::system(("mkdir -p '" + full.substr(0, full.rfind('/')) + "'").c_str());
        std::ofstream(full, std::ios::binary) << text;
    }
    // Returns an empty string for a missing file as well as for an empty one.
    std::string Read(const std::string& relative) const
    {
        std::ifstream in(path + "/" + relative, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// Gives -1 when the program could not be started, which matches none of the exit codes the tests
// expect.
int Datpack(const std::vector<std::string>& arguments)
{
    platform::ProgramStart start;
    start.program = DATPACK_PATH;
    start.arguments = arguments;
    int exitCode = -1;
    if (!platform::StartProgram(start, &exitCode))
        return -1;
    return exitCode;
}

// The marker keeps a file that was not found apart from one that is empty.
std::string Text(const std::unique_ptr<CMemoryFile>& file)
{
    return file ? std::string(file->Data(), file->Data() + file->Size()) : "<none>";
}

TEST(Datpack, PacksAFolderTheEngineReadsAndExtractsItBack)
{
    TempFolder t;
    t.Write("content/start.txt", "load_files menu\\menu.txt end_load");
    t.Write("content/Menu/menu.txt", "def_tex name x end_tex");
    // The length is passed because the first byte is zero; built from the bare literal, the string
    // would be empty.
    t.Write("content/Menu/Deep/pic.bin", std::string("\x00\x01\xfe\xff", 4));
    // Versions are accepted in decimal and in hex; 0x80 is 128 and 0x10B is 267.
    for (const char* version : {"10", "11", "0x80", "0x10B"}) {
        const std::string archive = t.path + "/out" + version + ".dat";
        ASSERT_EQ(Datpack({"pack", t.path + "/content", archive, version}), 0) << version;
        CFileSystem fs;
        fs.SetBaseDir(t.path + "/");
        ASSERT_TRUE(fs.AddDatFile(std::string("out") + version + ".dat", false));
        // Asks with other letter case and with backslashes than the file on disk, so the lookup
        // has to ignore both differences.
        EXPECT_EQ(Text(fs.Open("MENU\\deep\\PIC.BIN", -1)), std::string("\x00\x01\xfe\xff", 4))
            << version;
        EXPECT_EQ(Text(fs.Open("start.txt", -1)), "load_files menu\\menu.txt end_load");

        EXPECT_EQ(Datpack({"list", archive}), 0);
        const std::string out = t.path + "/x" + version;
        ASSERT_EQ(Datpack({"extract", archive, out}), 0);
        // Extraction must bring back the original case and turn the stored backslashes into
        // folders.
        EXPECT_EQ(t.Read(std::string("x") + version + "/Menu/Deep/pic.bin"),
                  std::string("\x00\x01\xfe\xff", 4));
        EXPECT_EQ(t.Read(std::string("x") + version + "/Menu/menu.txt"), "def_tex name x end_tex");
    }
    // Names are stored with '\' in a stable order.
    const std::string raw = t.Read("out10.dat");
    // 17 characters of name plus the closing zero byte make 18, so the terminator is checked too.
    EXPECT_NE(raw.find(std::string("Menu\\Deep\\pic.bin\0", 18)), std::string::npos);
    EXPECT_LT(raw.find("Menu\\Deep"), raw.find("start.txt"));
}

TEST(Datpack, RefusesBadInput)
{
    TempFolder t;
    t.Write("long/" + std::string(96, 'n') + ".txt", "x"); // 100 bytes: one too many
    t.Write("ok/a.txt", "a");
    // Two separate files on a case-sensitive disk, but one and the same name to a lookup that
    // ignores case.
    t.Write("twins/A.txt", "1");
    t.Write("twins/a.txt", "2");
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        // 1 stands for a command that failed, 2 for a command word that is not known. The value
        // 4294967296 is 2 to the 32nd, one more than 32 bits hold.
        int exitCode;
    } const cases[] = {
        {"name over 99 bytes", {"pack", t.path + "/long", t.path + "/long.dat", "1"}, 1},
        {"names differing in case", {"pack", t.path + "/twins", t.path + "/t.dat", "1"}, 1},
        {"no such folder", {"pack", t.path + "/none", t.path + "/n.dat", "1"}, 1},
        {"bad version", {"pack", t.path + "/ok", t.path + "/v.dat", "eleven"}, 1},
        {"version too large", {"pack", t.path + "/ok", t.path + "/v.dat", "4294967296"}, 1},
        {"missing archive", {"list", t.path + "/none.dat"}, 1},
        {"no command", {"unpack"}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Datpack(c.arguments), c.exitCode) << c.what;
    EXPECT_EQ(t.Read("long.dat"), "") << "nothing written on failure";

    // An archive whose entry names climb out of the target folder, and one
    // whose table lies about its size.
    for (const std::string& evil : {std::string("..\\escape.txt"), std::string("/abs.txt"),
                                    std::string("a\\..\\..\\b.txt")}) {
        // Built directly with the format library, which accepts these names, so that the refusal
        // tested is the one made on extraction. The last name goes down one folder and up two,
        // ending one above the target.
        std::vector<uint8_t> archive;
        std::string error;
        ASSERT_TRUE(dat::BuildArchive({{evil, {'x'}}}, 1, archive, error));
        t.Write("evil.dat", std::string(archive.begin(), archive.end()));
        EXPECT_EQ(Datpack({"extract", t.path + "/evil.dat", t.path + "/out"}), 1) << evil;
    }
    // The target is the out folder, so this is where the first name would have landed.
    EXPECT_EQ(t.Read("escape.txt"), "");
    std::string lying(12, '\0');
    // The entry count starts at byte 8, lowest byte first, and the other bytes stay zero.
    lying[8] = 100; // 100 entries in a 12-byte file
    t.Write("lying.dat", lying);
    EXPECT_EQ(Datpack({"list", t.path + "/lying.dat"}), 1);
}

} // namespace
