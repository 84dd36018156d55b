// The per-user key store that stands in for the Windows registry: string
// values under a key path such as "Software\Maker\Game", kept in a profile
// file under the user's configuration folder.
#pragma once

#include <optional>
#include <string>

namespace platform
{

class KeyStore
{
  public:
    // The store of one application: UserConfigFolder() + "/" + application +
    // "/registry.ini".
    explicit KeyStore(const std::string& application);

    // Writes a string value (REG_SZ), creating the folder, the file and the
    // key as needed and keeping every other key and value. The text is kept
    // exactly, blanks and quotes included. False when it cannot be written or
    // holds a line break.
    bool SetString(const std::string& keyPath, const std::string& valueName,
                   const std::string& value);
    // The string value, or nothing when it was never written.
    std::optional<std::string> GetString(const std::string& keyPath,
                                         const std::string& valueName) const;

    const std::string& FilePath() const { return m_path; }

  private:
    std::string m_folder;
    std::string m_path;
};

} // namespace platform
