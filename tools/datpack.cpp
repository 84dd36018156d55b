// datpack: the game's archive packer.
//
//   datpack pack <folder> <archive> <version>   pack every file below the folder
//   datpack list <archive>                      show the version and the entries
//   datpack extract <archive> <folder>          write the entries below the folder
//
// Names in the archive are the files' paths relative to the folder, with '\'
// between folder parts, in an order sorted without regard to case. An archive
// whose version's signed low byte is 11 or more is scrambled. Bad input ends
// the program with a message and exit code 1.
#include "engine/dat_format.h"
#include "platform/directory.h"
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

int Fail(const std::string& message)
{
    std::fprintf(stderr, "datpack: %s\n", message.c_str());
    return 1;
}

int Usage()
{
    std::fprintf(stderr, "usage: datpack pack <folder> <archive> <version>\n"
                         "       datpack list <archive>\n"
                         "       datpack extract <archive> <folder>\n");
    return 2;
}

// Accepts the text only when all of it is one number that fits 32 bits: "0x1F" gives 31, while
// "12a" fails because reading stops before the end, "-1" because an unsigned read takes no sign,
// and 4294967296 because it overflows.
bool ParseVersion(const std::string& text, uint32_t& version)
{
    // At least one character must follow the prefix, so a bare "0x" is read as decimal, stops at
    // the x and is refused.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* begin = text.data() + (hex ? 2 : 0);
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(begin, end, version, hex ? 16 : 10);
    return !text.empty() && error == std::errc() && stop == end;
}

// Every regular file below root/relative (relative uses '/'), named in the
// archive by its path below root with '\\'.
bool Collect(const std::string& root, const std::string& relative,
             std::vector<dat::PackItem>& items, std::string& error)
{
    const std::string folder = relative.empty() ? root : root + "/" + relative;
    for (const platform::DirectoryEntry& entry : platform::ListDirectory(folder, "*")) {
        if (entry.name == "." || entry.name == "..")
            continue;
        // On disk "a\b" can be one file name, but in the archive it would look like file b in
        // folder a, so packing stops.
        if (entry.name.find('\\') != std::string::npos) {
            error = "file name \"" + entry.name + "\" holds a '\\', which separates folders";
            return false;
        }
        const std::string diskRelative =
            relative.empty() ? entry.name : relative + "/" + entry.name;
        if (entry.isFolder) {
            // Subfolders add to the same list, and a failure at any depth climbs back to Pack with
            // its message. Folders get no item of their own, so an empty one leaves no trace.
            if (!Collect(root, diskRelative, items, error))
                return false;
            continue;
        }
        dat::PackItem item;
        item.name = diskRelative;
        std::replace(item.name.begin(), item.name.end(), '/', '\\');
        if (platform::ReadWholeFile(root + "/" + diskRelative, item.data) !=
            platform::ReadResult::kOk) {
            error = "cannot read \"" + root + "/" + diskRelative + "\"";
            return false;
        }
        items.push_back(std::move(item));
    }
    return true;
}

// The input is checked and the archive built in memory before the output is opened, since "wb"
// empties an archive that is already there.
int Pack(const std::string& folder, const std::string& archivePath, const std::string& versionText)
{
    uint32_t version = 0;
    if (!ParseVersion(versionText, version))
        return Fail("version \"" + versionText + "\" is no 32-bit number");
    // Collect takes an empty listing for a folder with nothing in it and succeeds, so a wrong top
    // folder has to be caught here.
    if (platform::ListDirectory(folder, "*").empty())
        return Fail("cannot read folder \"" + folder + "\"");
    std::vector<dat::PackItem> items;
    std::string error;
    if (!Collect(folder, "", items, error))
        return Fail(error);
    // Folded names decide the order. The raw name breaks ties, so the result does not depend on
    // how the disk listed the files.
    std::sort(items.begin(), items.end(), [](const dat::PackItem& a, const dat::PackItem& b) {
        const std::string fa = dat::FoldName(a.name), fb = dat::FoldName(b.name);
        return fa != fb ? fa < fb : a.name < b.name;
    });
    // Sorting put equal folded names side by side, so comparing neighbours finds every clash.
    for (size_t i = 1; i < items.size(); ++i) {
        if (dat::FoldName(items[i - 1].name) == dat::FoldName(items[i].name))
            return Fail("names \"" + items[i - 1].name + "\" and \"" + items[i].name +
                        "\" differ only in case; the game could reach only the first");
    }
    std::vector<uint8_t> archive;
    if (!dat::BuildArchive(items, version, archive, error))
        return Fail(error);
    FILE* out = std::fopen(archivePath.c_str(), "wb");
    if (out == nullptr)
        return Fail("cannot write \"" + archivePath + "\"");
    const bool written = std::fwrite(archive.data(), 1, archive.size(), out) == archive.size();
    // fclose writes out what is still buffered, so a full disk may show only here. It stands first
    // in the condition so that the file is closed even after a short write.
    if (std::fclose(out) != 0 || !written) {
        std::remove(archivePath.c_str());
        return Fail("cannot write \"" + archivePath + "\"");
    }
    std::printf("%zu files, %zu bytes, version %u%s\n", items.size(), archive.size(), version,
                dat::IsScrambled(version) ? " (scrambled)" : "");
    return 0;
}

// Reads and checks an archive the way the game does.
bool ReadArchive(const std::string& path, dat::Header& header, std::vector<dat::Entry>& entries,
                 std::vector<uint8_t>& bytes, std::string& error)
{
    // The checks go from the outside in: ParseHeader and ParseEntry get bare pointers without a
    // length, so the file size and then the table size must be known before each is called.
    if (platform::ReadWholeFile(path, bytes) != platform::ReadResult::kOk) {
        error = "cannot read \"" + path + "\"";
        return false;
    }
    if (bytes.size() < dat::kHeaderSize) {
        error = "\"" + path + "\" is too short for an archive";
        return false;
    }
    header = dat::ParseHeader(bytes.data());
    if (!dat::TableFits(header, bytes.size())) {
        error = std::to_string(header.entryCount) + " entries do not fit into \"" + path + "\"";
        return false;
    }
    for (uint32_t i = 0; i < header.entryCount; ++i) {
        dat::Entry entry = dat::ParseEntry(bytes.data() + dat::kHeaderSize + i * dat::kEntrySize);
        if (!entry.nameTerminated) {
            error = "entry " + std::to_string(i) + " has a name without an end";
            return false;
        }
        // Extract builds its copy range from offset and size without another check and relies on
        // this one.
        if (!dat::EntryFits(entry, bytes.size())) {
            error = "entry \"" + entry.name + "\" lies outside the archive";
            return false;
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

int List(const std::string& path)
{
    dat::Header header;
    std::vector<dat::Entry> entries;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadArchive(path, header, entries, bytes, error))
        return Fail(error);
    std::printf("version %u%s, %u entries\n", header.version,
                dat::IsScrambled(header.version) ? " (scrambled)" : "", header.entryCount);
    for (const dat::Entry& entry : entries)
        std::printf("%10u %10u  %s\n", entry.offset, entry.size, entry.name.c_str());
    return 0;
}

// An entry name may only lead below the target folder.
bool SafeName(const std::string& name)
{
    // A leading separator would make the path absolute, and ':' can name a drive.
    if (name.empty() || name.front() == '\\' || name.front() == '/' ||
        name.find(':') != std::string::npos)
        return false;
    size_t pos = 0;
    // The <= gives a name ending in a separator one last, empty part, which is refused. For "a\b"
    // the parts are a (from 0) and b (from 2), and pos 4 ends the loop.
    while (pos <= name.size()) {
        // Both separators split, because Extract turns '\' into '/' and the two then mean the
        // same.
        size_t end = name.find_first_of("\\/", pos);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(pos, end - pos);
        if (part.empty() || part == "." || part == "..")
            return false;
        pos = end + 1;
    }
    return true;
}

int Extract(const std::string& path, const std::string& folder)
{
    dat::Header header;
    std::vector<dat::Entry> entries;
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadArchive(path, header, entries, bytes, error))
        return Fail(error);
    // This pass runs ahead of the writing, so a bad name at the end of the table stops the command
    // before any file is made.
    for (const dat::Entry& entry : entries) {
        if (!SafeName(entry.name))
            return Fail("entry name \"" + entry.name + "\" leads outside the folder");
    }
    for (const dat::Entry& entry : entries) {
        std::string relative = entry.name;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        const std::string target = folder + "/" + relative;
        // The '/' put after folder means one is found every time. For an entry without folder
        // parts the cut leaves the target folder itself, which is then created.
        const size_t slash = target.rfind('/');
        if (!platform::CreateDirectories(target.substr(0, slash)))
            return Fail("cannot make the folder of \"" + target + "\"");
        // Unscramble changes the data in place, so it works on a copy; entries may share bytes of
        // the archive.
        std::vector<uint8_t> data(bytes.begin() + entry.offset,
                                  bytes.begin() + entry.offset + entry.size);
        if (dat::IsScrambled(header.version))
            dat::Unscramble(data.data(), data.size());
        FILE* out = std::fopen(target.c_str(), "wb");
        if (out == nullptr)
            return Fail("cannot write \"" + target + "\"");
        const bool written = std::fwrite(data.data(), 1, data.size(), out) == data.size();
        if (std::fclose(out) != 0 || !written)
            return Fail("cannot write \"" + target + "\"");
    }
    std::printf("%zu files\n", entries.size());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The program name is left out, so "pack" with its three arguments counts 4. A known word with
    // a wrong count falls through to the usage text.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "pack")
        return Pack(args[1], args[2], args[3]);
    if (args.size() == 2 && args[0] == "list")
        return List(args[1]);
    if (args.size() == 3 && args[0] == "extract")
        return Extract(args[1], args[2]);
    return Usage();
}
