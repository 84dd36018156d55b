// Feeds arbitrary text to the world as a map file: every block a map can
// hold (the world's own, balls, boards, the light, episodes) takes its
// arguments apart, the loaded level runs a few steps, and the world is
// cleared again. Script blocks are renamed out of the way (no script thread
// runs here).
#include "engine/file_system.h"
#include "world/episodes.h"
#include "world/world.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{

const std::string& Folder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/tessarine-fuzz-map-XXXXXX";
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
    std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t at = text.find("zrt_"); at != std::string::npos; at = text.find("zrt_", at))
        text[at + 2] = 'x';
    FILE* file = std::fopen((Folder() + "/fuzz.map").c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);

    CWorld& world = World();
    if (world.Load("fuzz.map")) {
        world.levelRunning = true;
        world.PlaceBoards();
        for (int i = 0; i < 3; ++i) {
            world.Update(13.0, 13.0);
            world.RemoveDead();
        }
        world.Clear();
    }
    CEpisodeList::Instance().Clear();
    return 0;
}
