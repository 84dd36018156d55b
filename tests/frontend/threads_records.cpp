// The script thread changes high scores while the save file copies them into
// its image and episodes are still being declared.
#include "save_fixture.h"

#include <atomic>
#include <thread>

namespace
{

using save_test::SaveFixture;

// Runs three threads against the same record table, episode list and save file. One adds, queries
// and clears scores, another inserts episodes, and the test's own thread keeps writing the
// episodes into the image and reading them back. The image is checked only after both helpers are
// joined, so the result doesn't depend on how they interleaved.
class RecordThreads : public SaveFixture
{
};

TEST_F(RecordThreads, ScriptsSaveFileAndDeclarationsMeet)
{
    episode_view::Insert("first", "", 5, 10);
    std::vector<uint8_t> image(118, 0);
    image[1] = 120;
    ASSERT_TRUE(CSaveFile::Instance().TakeImage(image));
    std::atomic<bool> stop{false};
    std::thread scripts([&] {
        for (int i = 0; !stop; ++i) {
            CRecordTable& table = CRecordTable::Instance();
            table.AddRecord(i % 3, i % 4, i, "s" + std::to_string(i));
            table.IsHighScore(i % 3, 0, i);
            if (i % 50 == 0)
                table.Clear(-1, -1);
            CSaveFile::Instance().CanResume();
        }
    });
    std::thread declarations([&] {
        for (int id = 0; id < 20 && !stop; ++id) {
            episode_view::Insert("late" + std::to_string(id), "", 2, id);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    for (int round = 0; round < 200; ++round) {
        CSaveFile::Instance().WriteEpisodes();
        CSaveFile::Instance().ReadEpisodes();
        CSaveFile::Instance().RandomizeResumeByte();
    }
    stop = true;
    scripts.join();
    declarations.join();
    // The loops may end with an insert after the last write. This write has no other thread
    // running, so byte 2 must match the count.
    CSaveFile::Instance().WriteEpisodes();
    const std::vector<uint8_t> out = CSaveFile::Instance().Image();
    EXPECT_TRUE(CSaveFile::IsValidImage(out.data(), out.size()));
    EXPECT_EQ(out[2], episode_view::Count());
}

} // namespace
