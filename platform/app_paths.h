// The per-user folders of the freedesktop base-directory rules, in place of
// the Windows shell's special folders.
#pragma once

#include <string>

namespace platform
{

// $XDG_CONFIG_HOME, or ~/.config when it is unset or not an absolute path.
std::string UserConfigFolder();
// $XDG_DATA_HOME, or ~/.local/share; the application-data folder's root.
std::string UserDataFolder();
// $XDG_RUNTIME_DIR when it is set to an absolute path of a folder that belongs
// to this user and that no one else may enter; "" otherwise.
std::string UserRuntimeFolder();
// UserDataFolder() + "/" + application + "/" (not created here).
std::string ApplicationDataFolder(const std::string& application);

} // namespace platform
