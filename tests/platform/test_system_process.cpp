// Single instance between two processes, and starting programs without a
// shell.
#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/process_spawn.h"
#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Exercises the single-instance claim between real processes and the starting of programs.
// AcquireInChild forks so that a rival claim comes from another process, and brings its result
// back as the exit code. The instance tests point XDG_RUNTIME_DIR at a new TempFolder before the
// first claim, so copies running elsewhere on the machine do not interfere. The spawn tests judge
// a start by its return value, by the exit code and by the files the program leaves in its folder.
struct TempFolder {
    std::string path;
    TempFolder()
    {
        char pattern[] = "/tmp/tessarine-proc-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
};

// Runs Acquire in a child process and gives its result as the exit code.
int AcquireInChild(const char* name)
{
    const pid_t pid = fork();
    if (pid == 0) {
        platform::SingleInstance instance(name);
        // _exit skips destructors and exit handlers, so the child neither deletes the parent's
        // temporary folder nor writes out test output it inherited. Its claim ends with the
        // process.
        _exit(static_cast<int>(instance.Acquire()));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // -1 stands for a child that did not exit normally and cannot be mistaken for an exit code,
    // which lies between 0 and 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SystemInstance, SecondProcessAsksTheFirstToRaiseItsWindow)
{
    TempFolder runtime;
    // Must come before the first claim. The folder is open to its owner alone, which a runtime
    // folder has to be in order to be used.
    setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1);
    using Result = platform::SingleInstance::Result;
    {
        platform::SingleInstance first("tessarine-test");
        ASSERT_EQ(first.Acquire(), Result::kFirst);
        EXPECT_FALSE(first.PollRaiseRequest());

        EXPECT_EQ(AcquireInChild("tessarine-test"), static_cast<int>(Result::kAnotherAnswered));
        EXPECT_TRUE(first.PollRaiseRequest());
        EXPECT_FALSE(first.PollRaiseRequest()) << "each request is reported once";

        // Two requests arrive before the next poll, which reports them together.
        EXPECT_EQ(AcquireInChild("tessarine-test"), static_cast<int>(Result::kAnotherAnswered));
        EXPECT_EQ(AcquireInChild("tessarine-test"), static_cast<int>(Result::kAnotherAnswered));
        EXPECT_TRUE(first.PollRaiseRequest()) << "two waiting requests read as one";
        EXPECT_FALSE(first.PollRaiseRequest());
        // Claims under different names do not affect each other, even while the first is still
        // held.
        EXPECT_EQ(AcquireInChild("other-program"), static_cast<int>(Result::kFirst));
    }
    // The first copy has ended: the next start is first again.
    EXPECT_EQ(AcquireInChild("tessarine-test"), static_cast<int>(Result::kFirst));
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(SystemInstance, LockDiesWithACrashedProcess)
{
    TempFolder runtime;
    setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1);
    using Result = platform::SingleInstance::Result;
    // A first copy that is killed leaves its socket file behind.
    const pid_t pid = fork();
    if (pid == 0) {
        platform::SingleInstance instance("tessarine-crash");
        if (instance.Acquire() != Result::kFirst)
            _exit(1);
        // Holds the claim until the signal comes. The exits around it keep the child from running
        // on into the parent's part of the test.
        pause();
        _exit(0);
    }
    // The parent cannot see when the child has made its claim, so it asks again every 10 ms, up to
    // 200 times, until an answer comes.
    for (int i = 0; i < 200 && AcquireInChild("tessarine-crash") != int(Result::kAnotherAnswered);
         ++i)
        platform::SleepMs(10);
    // SIGKILL leaves no chance to tidy up, so the socket file stays while the system drops the
    // lock.
    kill(pid, SIGKILL);
    // Waits until the process is really gone; a claim made earlier could still meet its lock.
    waitpid(pid, nullptr, 0);
    platform::SingleInstance next("tessarine-crash");
    EXPECT_EQ(next.Acquire(), Result::kFirst);
    EXPECT_EQ(AcquireInChild("tessarine-crash"), static_cast<int>(Result::kAnotherAnswered));
    EXPECT_TRUE(next.PollRaiseRequest()) << "the stale socket was replaced";
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(SystemSpawn, ArgumentsReachTheProgramUntouched)
{
    TempFolder folder;
    // Each argument becomes one file name exactly as written: a shell would
    // split, unquote, expand or run parts of these.
    const std::vector<std::string> names = {"two words", "it's \"quoted\"", "$(touch pwned)", "a;b",
                                            "*",         "back\\slash"};
    platform::ProgramStart start;
    start.program = "touch";
    start.arguments = names;
    // The names are relative, so touch makes the files in this folder and the listing below finds
    // them.
    start.workingFolder = folder.path;
    int exitCode = -1;
    // Asking for the exit code makes the call wait for the program to end, so the files are there
    // when the folder is listed.
    ASSERT_TRUE(platform::StartProgram(start, &exitCode));
    EXPECT_EQ(exitCode, 0);
    auto entries = platform::ListDirectory(folder.path, "*");
    std::vector<std::string> made;
    for (const auto& e : entries) {
        // Leaves out folders, "." and ".." among them, as touch makes plain files.
        if (!e.isFolder)
            made.push_back(e.name);
    }
    // Listings have no set order, so both sides are sorted before they are compared.
    std::sort(made.begin(), made.end());
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(made, expected);
}

TEST(SystemSpawn, FailuresAreReported)
{
    TempFolder folder;
    platform::ProgramStart start;
    // A name with a path is tried at that place; the bare name further down has to be searched
    // for. Both failures must reach the caller.
    start.program = folder.path + "/no-such-program";
    EXPECT_FALSE(platform::StartProgram(start));
    start.program = "no-such-program-anywhere";
    EXPECT_FALSE(platform::StartProgram(start));
    // This program exists, so the failure can come only from the missing working folder.
    start.program = "true";
    start.workingFolder = folder.path + "/missing";
    EXPECT_FALSE(platform::StartProgram(start));
    start.workingFolder.clear();
    int exitCode = -1;
    // A program that runs and ends with code 1 has still been started: the call succeeds and the
    // code tells the rest.
    start.program = "false";
    ASSERT_TRUE(platform::StartProgram(start, &exitCode));
    EXPECT_EQ(exitCode, 1);
    EXPECT_FALSE(platform::OpenDocument(""));
}

} // namespace
