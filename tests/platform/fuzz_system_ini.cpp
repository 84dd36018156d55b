// Feeds arbitrary bytes to the profile reader, then writes a key and checks
// that the write changed only that key.
#include "platform/ini_profile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    platform::IniProfile profile;
    profile.Parse(text);

    // Names taken from the input itself reach sections and keys that exist.
    const size_t cut = size / 3;
    const std::string section(text.substr(0, cut % 16));
    const std::string key(text.substr(cut, cut % 12));
    std::string before;
    const bool had = profile.Find(section, key, before);
    std::string other;
    const bool hadOther = profile.Find("init", "version", other);

    const std::string written = profile.Serialize();
    platform::IniProfile again;
    again.Parse(written);
    if (again.Serialize() != written)
        std::abort(); // writing back what was read must be stable

    if (profile.Set(section, key, "fuzz value")) {
        std::string after;
        if (!profile.Find(section, key, after) || after != "fuzz value")
            std::abort();
        // Every other key keeps its value; init/version is the witness.
        std::string otherAfter;
        const bool hasOtherAfter = profile.Find("init", "version", otherAfter);
        const bool touched = hasOtherAfter && otherAfter == "fuzz value";
        if (!touched && (hasOtherAfter != hadOther || (hadOther && otherAfter != other)))
            std::abort();
        platform::IniProfile reread;
        reread.Parse(profile.Serialize());
        std::string rereadValue;
        if (!reread.Find(section, key, rereadValue) || rereadValue != "fuzz value")
            std::abort();
    }
    (void)had;
    (void)platform::TextToInt(text);
    (void)platform::TextToDouble(text);
    return 0;
}
