/*
 * Keeps an application's string values in one profile file; nothing is cached, so a write goes
 * straight to the file and a read loads and parses all of it again.
 */
#include "platform/key_store.h"

#include "platform/app_paths.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/ini_profile.h"

namespace platform
{

KeyStore::KeyStore(const std::string& application)
    : m_folder(UserConfigFolder() + "/" + application), m_path(m_folder + "/registry.ini")
{
}

bool KeyStore::SetString(const std::string& keyPath, const std::string& valueName,
                         const std::string& value)
{
    // On a first run the folder may not exist yet, and the file cannot be created without it.
    if (!CreateDirectories(m_folder))
        return false;
    // Quoted, so that the profile reader's trimming and unquoting give the
    // text back unchanged.
    return WriteProfileString(m_path, keyPath, valueName, "\"" + value + "\"");
}

std::optional<std::string> KeyStore::GetString(const std::string& keyPath,
                                               const std::string& valueName) const
{
    std::vector<uint8_t> data;
    // An unreadable file, such as one not yet written, counts as no value.
    if (ReadWholeFile(m_path, data) != ReadResult::kOk)
        return std::nullopt;
    IniProfile profile;
    profile.Parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    std::string value;
    if (!profile.Find(keyPath, valueName, value))
        return std::nullopt;
    return value;
}

} // namespace platform
