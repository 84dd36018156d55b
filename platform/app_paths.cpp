/*
 * Finds the per-user folders from environment variables and only builds path strings, creating
 * nothing. The config and data folders share one lookup that falls back to the home folder, while
 * the runtime folder has no fallback and is checked on disk.
 */
#include "platform/app_paths.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return home;
    // Reached when HOME is unset or relative; the user database is asked before settling for the
    // last resort.
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return "/tmp";
}

// The variable's value when it is an absolute path, else home + fallback.
std::string BaseFolder(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/')
        return value;
    return HomeFolder() + fallback;
}

} // namespace

std::string UserConfigFolder()
{
    return BaseFolder("XDG_CONFIG_HOME", "/.config");
}

std::string UserDataFolder()
{
    return BaseFolder("XDG_DATA_HOME", "/.local/share");
}

std::string UserRuntimeFolder()
{
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    if (value == nullptr || value[0] != '/')
        return {};
    struct stat st {
    };
    // Mode 0700 passes, while 0750 leaves 050 after the mask and is refused.
    if (stat(value, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0)
        return {};
    return value;
}

std::string ApplicationDataFolder(const std::string& application)
{
    return UserDataFolder() + "/" + application + "/";
}

} // namespace platform
