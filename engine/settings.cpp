/*
 * Keeps the player's options as text in section "init" of an ini file. Load gives each switch its
 * own default and narrows the colour depth to accepted values; Save writes the same six keys back
 * and reports a failure on stderr, not through its result. The text helpers at the end fix how
 * switches are spelled and compared for both.
 */
#include "engine/settings.h"

#include "platform/ini_profile.h"

#include <cstdio>
#include <loki/Singleton.h>
#include <mutex>
#include <string>

namespace
{

using CSettingsHolder = Loki::SingletonHolder<CSettings>;

constexpr size_t kValueBuffer = 512;

bool ReadSwitch(const std::string& path, const char* key, const char* defaultValue)
{
    return IsTrueText(platform::ReadProfileString(path, "init", key, defaultValue, kValueBuffer));
}

} // namespace

CSettings& CSettings::Instance()
{
    return CSettingsHolder::Instance();
}

bool CSettings::Load(const std::string& iniPath)
{
    dithering = ReadSwitch(iniPath, "dithering", "true");
    useKeyboard = ReadSwitch(iniPath, "usekeyboard", "true");
    useJoystick = ReadSwitch(iniPath, "usejoystick", "true");
    noSounds = ReadSwitch(iniPath, "nosounds", "false");
    const int depth = platform::TextToInt(
        platform::ReadProfileString(iniPath, "init", "colordepth", "default", kValueBuffer));
    // Any other number falls back to 32: 24 becomes 32, while 16 stays 16 and 0 is kept until Save
    // writes it as 32.
    colourDepth = (depth == 0 || depth == 16 || depth == 32) ? depth : 32;
    adapter = platform::TextToInt(
        platform::ReadProfileString(iniPath, "init", "adapter", "0", kValueBuffer));
    return true;
}

bool CSettings::Save(const std::string& iniPath)
{
    // The device always ends up with a real depth; 0 would read back as
    // "default" anyway.
    const int depth = colourDepth == 0 ? 32 : colourDepth;
    bool written = true;
    // The &= does not short-circuit, so one failed write does not keep the later keys from being
    // tried.
    written &= platform::WriteProfileString(iniPath, "init", "dithering", BoolToString(dithering));
    written &=
        platform::WriteProfileString(iniPath, "init", "usekeyboard", BoolToString(useKeyboard));
    written &=
        platform::WriteProfileString(iniPath, "init", "usejoystick", BoolToString(useJoystick));
    written &= platform::WriteProfileString(iniPath, "init", "nosounds", BoolToString(noSounds));
    written &= platform::WriteProfileString(iniPath, "init", "colordepth", std::to_string(depth));
    written &= platform::WriteProfileString(iniPath, "init", "adapter", std::to_string(adapter));
    // A data folder the player cannot write to would otherwise lose the
    // settings without a word; said once for each file, not at every save.
    static std::mutex saidLock;
    static std::string said;
    if (!written) {
        // Makes comparing and updating the shared path one step.
        std::lock_guard<std::mutex> guard(saidLock);
        if (said != iniPath) {
            said = iniPath;
            std::fprintf(stderr, "Cannot write the settings file %s\n", iniPath.c_str());
        }
    }
    return true;
}

const char* BoolToString(bool value)
{
    return value ? "true" : "false";
}

// Anything else, such as "1", "yes" or "true" with a trailing space, counts as off.
bool IsTrueText(std::string_view text)
{
    return EqualsNoCase(text, "true");
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Adding 32 takes 'A' (65) to 'a' (97); characters outside A to Z must match exactly.
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] + 32) : a[i];
        const char y = (b[i] >= 'A' && b[i] <= 'Z') ? static_cast<char>(b[i] + 32) : b[i];
        if (x != y)
            return false;
    }
    return true;
}
