/*
 * Judges a script's file name by its text alone, without looking at the disk, and logs each name
 * it turns down.
 */
#include "api/data_names.h"

#include "engine/log.h"

namespace
{

bool Inside(const std::string& name)
{
    if (name.empty())
        return true;
    if (name[0] == '/' || name[0] == '\\' || name[0] == '~')
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        // Whole path steps are compared, so "a/../b" is refused while "a..b" passes as an ordinary
        // name.
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

bool IsDataFileName(const std::string& name)
{
    if (Inside(name))
        return true;
    LogPrintf("! Refused file name outside the game data: %s", name.c_str());
    return false;
}
