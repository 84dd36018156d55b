// Feeds arbitrary bytes to the save file as its image: a refused image must
// be refused cleanly, and an accepted one must survive every step the game
// runs on it (settings, episode blocks, the resumable game, storing it all
// back) and still be a valid image afterwards.
#include "frontend/episode_view.h"
#include "frontend/player_link.h"
#include "frontend/records.h"
#include "frontend/save_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

void DeclareEpisodes()
{
    // Names that fuzzed blocks can hit: short ones, one of exactly 49
    // characters and one longer, which the file keeps cut to 49.
    episode_view::Insert("a", "", 3);
    episode_view::Insert("b", "B", 1);
    episode_view::Insert(std::string(49, 'x'), "", 300);
    episode_view::Insert(std::string(60, 'x'), "", 2);
    episode_view::Insert("", "", 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Nothing of the player's own data folder is touched.
    setenv("XDG_DATA_HOME", "/tmp/tessarine-fuzz-saves", 1);
    DeclareEpisodes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CSaveFile& file = CSaveFile::Instance();
    const bool valid = CSaveFile::IsValidImage(data, size);
    if (file.TakeImage(std::vector<uint8_t>(data, data + size)) != valid)
        std::abort();
    if (!valid)
        return 0;

    file.ApplySettings();
    file.ReadEpisodes();
    file.Init(); // with an image this writes nothing
    if (file.CanResume())
        file.ReadResume();
    file.RandomizeResumeByte();
    file.StoreSettings();
    file.WriteEpisodes();
    file.WriteEpisodes();
    for (int i = 0; i < episode_view::Count(); ++i)
        CRecordTable::Instance().AddRecord(i, i % 4, 1 << 20, "fuzz");
    file.WriteEpisodes();

    const std::vector<uint8_t> image = file.Image();
    if (!CSaveFile::IsValidImage(image.data(), image.size()))
        std::abort();
    // Every declared episode has its block unless the 127 blocks are all taken.
    if (image[2] < CSaveFile::kMaxBlocks)
        for (int i = 0; i < episode_view::Count(); ++i)
            if (file.FindEpisodeBlock(episode_view::Name(i)) < 0)
                std::abort();

    CRecordTable::DestroyInstance();
    return 0;
}
