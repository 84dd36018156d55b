#include "platform/process_spawn.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform
{

namespace
{

int WaitForExit(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

bool StartProgram(const ProgramStart& start, int* exitCode)
{
    if (start.program.empty())
        return false;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(start.program.c_str()));
    for (const std::string& argument : start.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    if (!start.workingFolder.empty() &&
        posix_spawn_file_actions_addchdir_np(&actions, start.workingFolder.c_str()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    pid_t pid = 0;
    const bool searchPath = start.program.find('/') == std::string::npos;
    // glibc reports a program that cannot be run (missing, not executable, a
    // bad working folder) as an error here rather than as an exit code.
    const int error =
        searchPath
            ? posix_spawnp(&pid, start.program.c_str(), &actions, nullptr, argv.data(), environ)
            : posix_spawn(&pid, start.program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return false;

    if (exitCode != nullptr) {
        *exitCode = WaitForExit(pid);
        return true;
    }
    // Nobody waits for a started program; a small thread reaps it so that no
    // zombie is left behind.
    try {
        std::thread([pid] { WaitForExit(pid); }).detach();
    } catch (...) {
        // Without the thread the child is reaped at our exit; it still started.
    }
    return true;
}

bool OpenDocument(const std::string& document)
{
    if (document.empty())
        return false;
    ProgramStart start;
    start.program = "xdg-open";
    start.arguments.push_back(document.front() == '-' ? "./" + document : document);
    return StartProgram(start);
}

} // namespace platform
