/*
 * Makes the table, holding its defaults, on the first call.
 */
#include "engine/subsystem_links.h"

CSubsystemLinks& SubsystemLinks()
{
    static CSubsystemLinks links;
    return links;
}
