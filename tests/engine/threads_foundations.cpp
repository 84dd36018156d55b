// The file system and the message queue under several threads at once: each
// thread resolves names against its own current directory, archive entries
// come back intact while preloads are freed, and queued messages keep order.
#include "engine/dat_format.h"
#include "engine/declarations.h"
#include "engine/file_system.h"
#include "engine/message_queue.h"
#include "log_capture.h"
#include "script_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

using engine_test::TempFolder;

// Four threads open the same short names at once, so only each thread's current directory decides
// which entry it gets. The directory has to be kept per thread for the contents to match.
TEST(FoundationThreads, FourThreadsOpenFilesWithTheirOwnCurrentDirectory)
{
    TempFolder folder;
    std::vector<dat::PackItem> items;
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 20; ++i) {
            // The letter gives the directory and the length gives the item: item5 of dir2 is 1205
            // bytes of 'c'. A mix-up of either kind therefore shows in the checks below.
            const std::string text(1000 + t * 100 + i, static_cast<char>('a' + t));
            items.push_back({"dir" + std::to_string(t) + "\\item" + std::to_string(i),
                             {text.begin(), text.end()}});
        }
    }
    std::vector<uint8_t> archive;
    std::string error;
    ASSERT_TRUE(dat::BuildArchive(items, 11, archive, error));
    folder.Write("all.dat", std::string(archive.begin(), archive.end()));
    for (int t = 0; t < 4; ++t)
        folder.Write("loose" + std::to_string(t) + "/note.txt",
                     std::string(1, static_cast<char>('a' + t)));

    CFileSystem fs;
    fs.SetBaseDir(folder.path + "/");
    ASSERT_TRUE(fs.AddDatFile("all.dat", true));
    std::atomic<int> failures{0};
    std::atomic<bool> freed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The number t is captured by value because the loop changes it while the threads run; the
        // rest is shared by reference and outlives the joins.
        threads.emplace_back([&, t] {
            const char letter = static_cast<char>('a' + t);
            for (int round = 0; round < 30; ++round) {
                fs.SetCurrentDir("dir" + std::to_string(t) + "\\");
                for (int i = 0; i < 20; ++i) {
                    const auto file = fs.Open("item" + std::to_string(i), -1);
                    if (!file || file->Size() != 1000 + t * 100 + i ||
                        std::count(file->Data(), file->Data() + file->Size(), letter) !=
                            file->Size())
                        ++failures;
                }
                fs.SetCurrentDir("loose" + std::to_string(t) + "\\");
                const auto note = fs.Open("note.txt", -1);
                if (!note || note->Size() != 1 || note->Data()[0] != letter)
                    ++failures;
                // Thread 0 frees the preloads once, in the middle of the other threads' rounds,
                // then opens entries for 19 more rounds itself. Both overlapping and later opens
                // must still give whole entries.
                if (t == 0 && round == 10) {
                    fs.FreePreloads();
                    freed = true;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(freed.load());
}

TEST(FoundationThreads, MessagesCrossThreadsInOrder)
{
    CMessageQueue& queue = CMessageQueue::Instance();
    CMessage m;
    // The queue is one instance for the whole process, so messages left in it would shift the
    // expected sequence.
    while (queue.Count() > 0)
        queue.Pop(m);
    constexpr int kCount = 5000;
    std::thread producer([&] {
        // The second value mirrors the first, so a message mixed from two others is noticed as
        // well as one out of order.
        for (int i = 1; i <= kCount; ++i)
            queue.Push({1, i, -i});
    });
    int expected = 1;
    int wrong = 0;
    while (expected <= kCount) {
        // This thread is the only one popping here, so a count above zero still holds when Pop is
        // reached.
        if (queue.Count() == 0) {
            std::this_thread::yield();
            continue;
        }
        queue.Pop(m);
        if (m.type != 1 || m.a != expected || m.b != -expected)
            ++wrong;
        // Counts pops, not matches: a wrong message is recorded and the loop goes on.
        ++expected;
    }
    producer.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace

namespace
{

TEST(FoundationThreads, ZrtRunTextStepsApartFromTheScriptThread)
{
    using namespace engine_test;
    TempFolder folder;
    g_fileSystem.SetBaseDir(folder.path + "/");
    CZrtEngine& engine = ScriptEngine();
    // Each call of busy bumps 300 times and sleeps after every 20th, 15 times in all, which leaves
    // gaps for the loader's lines to run in between.
    ASSERT_TRUE(engine.LoadSource("function busy { int i; while (i < 300) { bump(); i += 1; if (i "
                                  "% 20 == 0) { sleep 1; } } }"));
    std::string lines;
    for (int i = 0; i < 100; ++i)
        lines += "zrt_run \"bump(); bump();\"\n";
    folder.Write("run.txt", lines);
    g_bumps = 0;
    auto first = std::make_shared<std::atomic<bool>>(true);
    auto second = std::make_shared<std::atomic<bool>>(true);
    {
        ScriptThread scripts;
        engine.PostCall("busy", new CEntryWaiter(first), {});
        engine.PostCall("busy", new CEntryWaiter(second), {});
        CCommandLoader loader("run.txt", -1);
        // Waits until both flags are false, but for no more than 2000 sleeps of 2 ms, about 4 s.
        for (int i = 0; i < 2000 && (*first || *second); ++i)
            platform::SleepMs(2);
    }
    std::lock_guard<CProcessLock> lock(engine.ProcessLock());
    // Two busy calls give 600 and the 100 lines of two bumps give 200, so a bump lost between the
    // threads leaves the sum below 800.
    EXPECT_EQ(g_bumps, 2 * 300 + 100 * 2);
    g_fileSystem.SetBaseDir("");
}

} // namespace
