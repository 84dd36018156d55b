// Feeds arbitrary text to the declaration loader with a registry of test
// commands: a block, a one-line command and the engine's "load_files" (which
// may name the fuzzed file itself). Every handler takes its arguments apart.
// The loader takes the engine's other blocks with it; "zrt_entry" and
// "zrt_run" are kept out (see below).
#include "engine/declarations.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

void TakeApart(const std::string& arguments)
{
    int position = 0;
    size_t words = 0;
    for (std::string word = GetNextArg(arguments, position); !word.empty();
         word = GetNextArg(arguments, position)) {
        if (position < 0 || position > static_cast<int>(arguments.size()) ||
            ++words > arguments.size())
            std::abort(); // the position runs past the text or never advances
    }
}

const CCommand g_block(TakeApart, "def_fuzz", "end_fuzz");
const CCommand g_line(TakeApart, "add_fuzz", "endline");

const std::string& Folder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/tessarine-fuzz-decl-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_fileSystem.SetBaseDir(Folder() + "/");
    g_fileSystem.SetCurrentDir("");
    FILE* file = std::fopen((Folder() + "/fuzz.txt").c_str(), "wb");
    if (file == nullptr)
        return 0;
    // The script blocks hand their text to the script run-time, whose own
    // harnesses fuzz it; here they are renamed out of the way, so that no
    // input waits for a script thread or runs a script that never ends.
    std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t at = text.find("zrt_"); at != std::string::npos; at = text.find("zrt_", at))
        text[at + 2] = 'x';
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    {
        CCommandLoader loader("fuzz.txt", -1);
    }
    if (!g_fileSystem.GetCurrentDir().empty())
        std::abort(); // every loader gives the current directory back
    TakeApart(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
