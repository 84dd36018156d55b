// Clocks, processor affinity, the per-user folders and the key store.
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "platform/key_store.h"
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <sched.h>

namespace
{

// Exercises tick counts, thread pinning, the per-user folders and the string store on the running
// system. Pinning is done in helper threads and its effect measured by counting the processors in
// the calling thread's mask, with -1 when that cannot be read. The folder and store tests steer
// the code through environment variables, which ScopedEnv puts back when its scope ends, and use a
// TempFolder where real folders are needed.
int ProcessorsOfThisThread()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    return sched_getaffinity(0, sizeof mask, &mask) == 0 ? CPU_COUNT(&mask) : -1;
}

struct TempFolder {
    std::string path;
    TempFolder()
    {
        char pattern[] = "/tmp/tessarine-misc-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
};

// Sets an environment variable for one scope.
struct ScopedEnv {
    std::string name;
    std::string saved;
    // Tells a variable that was unset from one set to an empty text; saved is empty in both cases.
    bool had;
    ScopedEnv(const char* n, const char* value) : name(n)
    {
        const char* old = std::getenv(n);
        had = old != nullptr;
        // The old value is copied before the variable changes, because the pointer from getenv may
        // not outlive a setenv or unsetenv.
        if (had)
            saved = old;
        // A null value removes the variable for the scope, so a test can see the fallback.
        if (value)
            setenv(n, value, 1);
        else
            unsetenv(n);
    }
    ~ScopedEnv()
    {
        if (had)
            setenv(name.c_str(), saved.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

TEST(SystemClock, CountersAgreeAndSleepWaits)
{
    const uint64_t before64 = platform::TickCount64();
    const uint32_t before32 = platform::TickCount32();
    platform::SleepMs(15);
    platform::SleepMs(0);
    platform::SleepMs(-5); // never sleeps for ever
    const uint64_t after64 = platform::TickCount64();
    const uint32_t after32 = platform::TickCount32();
    EXPECT_GE(after64 - before64, 15u);
    // The 32-bit count wraps after 2^32 ms, about 49.7 days. Cast back to 32 bits the difference
    // stays right across the wrap: from 4294967290 to 5 it is 11.
    EXPECT_GE(static_cast<uint32_t>(after32 - before32), 15u);
    EXPECT_EQ(static_cast<uint32_t>(after64), after32 - (after32 - static_cast<uint32_t>(after64)));
    // The two counts are read at different moments, so they may differ by the time between the
    // calls; up to a second is allowed.
    EXPECT_LE(static_cast<uint32_t>(platform::TickCount64() - after32), 1000u)
        << "the 32-bit count is the low half of the 64-bit one";
}

TEST(SystemThread, PinToLowestProcessorAndThreadLifecycle)
{
    const int lowest = platform::LowestProcessorOfProcess();
    ASSERT_GE(lowest, 0);
    // Pin a helper thread, not the test runner: the mask is per thread.
    platform::Thread worker;
    // Starts at a value that is neither a processor number nor the usual -1, so a thread that did
    // not run would show.
    int seenLowest = -2;
    bool pinned = false;
    ASSERT_TRUE(worker.Start([&] {
        pinned = platform::PinProcessToProcessor(lowest);
        seenLowest = platform::LowestProcessorOfProcess();
    }));
    // Refused until Join, even if the first function has already returned.
    EXPECT_FALSE(worker.Start([] {})) << "one thread per object at a time";
    // The variables are captured by reference, so they may be read only after Join. It also frees
    // the object for the second Start below.
    worker.Join();
    EXPECT_TRUE(pinned);
    EXPECT_EQ(seenLowest, lowest);
    EXPECT_FALSE(platform::PinProcessToProcessor(-1));

    // Inside an unpinned scope a bound thread, and the threads it starts, may
    // use every processor again; after it the thread is bound as before.
    const int all = ProcessorsOfThisThread();
    int inside = 0, started = 0, after = 0;
    ASSERT_TRUE(worker.Start([&] {
        platform::PinProcessToProcessor(lowest);
        {
            platform::ScopedUnpinnedThread unpinned;
            inside = ProcessorsOfThisThread();
            // On Linux a new thread inherits the mask of the thread that starts it, so a child of
            // a bound thread would be bound too without the scope above.
            std::thread child([&] { started = ProcessorsOfThisThread(); });
            child.join();
        }
        after = ProcessorsOfThisThread();
    }));
    worker.Join();
    EXPECT_EQ(inside, all);
    EXPECT_EQ(started, all);
    EXPECT_EQ(after, 1);

    platform::Thread ideal;
    // The sleep keeps the thread alive while the calls below address it.
    ASSERT_TRUE(ideal.Start([] { platform::SleepMs(20); }));
    EXPECT_TRUE(ideal.SetIdealProcessor(lowest));
    EXPECT_FALSE(ideal.SetIdealProcessor(-1));
    ideal.Join();
    EXPECT_FALSE(ideal.IsStarted());
}

TEST(SystemPaths, FoldersFollowTheBaseDirectoryRules)
{
    {
        // Absolute paths are taken as they are. The application's folder gets its name and a
        // closing slash added, while the plain folders end without one.
        ScopedEnv config("XDG_CONFIG_HOME", "/x/config");
        ScopedEnv data("XDG_DATA_HOME", "/x/data");
        EXPECT_EQ(platform::UserConfigFolder(), "/x/config");
        EXPECT_EQ(platform::ApplicationDataFolder("tessarine"), "/x/data/tessarine/");
    }
    {
        // A relative path in the variable counts as unset, so both folders fall back to their
        // places below HOME.
        ScopedEnv home("HOME", "/home/player");
        ScopedEnv config("XDG_CONFIG_HOME", "relative/is/ignored");
        ScopedEnv data("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(platform::UserConfigFolder(), "/home/player/.config");
        EXPECT_EQ(platform::UserDataFolder(), "/home/player/.local/share");
    }
    TempFolder open;
    // mkdtemp makes folders for their owner alone, so the mode has to be widened first to provoke
    // the refusal.
    chmod(open.path.c_str(), 0755);
    ScopedEnv runtime("XDG_RUNTIME_DIR", open.path.c_str());
    EXPECT_EQ(platform::UserRuntimeFolder(), "") << "a folder others may enter is not used";
    chmod(open.path.c_str(), 0700);
    EXPECT_EQ(platform::UserRuntimeFolder(), open.path);
}

TEST(SystemKeyStore, StringValuesSurviveExactlyAndOthersStay)
{
    TempFolder folder;
    // Declared after the folder and so undone before it: the variable is back before the folder is
    // deleted.
    ScopedEnv config("XDG_CONFIG_HOME", (folder.path + "/config").c_str());
    platform::KeyStore store("tessarine");
    const std::string key = "Software\\Kestrova\\Tessarine";
    EXPECT_FALSE(store.GetString(key, "Path").has_value());
    ASSERT_TRUE(store.SetString(key, "Other", "kept"));
    // Blanks at both ends and both kinds of quotes are what a profile lookup would strip or
    // misread, so the store must keep them some other way.
    ASSERT_TRUE(store.SetString(key, "Path", " /games/it's \"here\"/ "));
    // The value name is found in another case, and "?" would show a missing value.
    EXPECT_EQ(store.GetString(key, "path").value_or("?"), " /games/it's \"here\"/ ");
    ASSERT_TRUE(store.SetString(key, "Path", "/games/tessarine/"));
    EXPECT_EQ(store.GetString(key, "Path").value_or("?"), "/games/tessarine/");
    EXPECT_EQ(store.GetString(key, "Other").value_or("?"), "kept");
    // A line break is refused, as in the profile files.
    EXPECT_FALSE(store.SetString(key, "Path", "two\nlines"));
    EXPECT_EQ(store.FilePath(), folder.path + "/config/tessarine/registry.ini");
}

} // namespace
