/*
 * Builds the table of play-state calls on first use with a body in each entry, so that callers can
 * call through it before the play state has filled it; the last front-end entry is kept here under
 * its own lock.
 */
#include "world/play_links.h"

#include <mutex>

namespace
{

std::mutex s_entryLock; // leaf lock: guards s_entry only
std::string s_entry;

} // namespace

CPlayLinks& PlayLinks()
{
    static CPlayLinks links = [] {
        CPlayLinks l;
        l.setFrontEndEntry = [](const std::string& name) {
            std::lock_guard<std::mutex> guard(s_entryLock);
            s_entry = name;
        };
        l.showMessagePicture = [](const std::string&) { return false; };
        l.openHelpScreen = [] {};
        l.openBonusHint = [](int) {};
        l.randomizeResumeMark = [] {};
        return l;
    }();
    return links;
}

std::string LastFrontEndEntry()
{
    std::lock_guard<std::mutex> guard(s_entryLock);
    return s_entry;
}
