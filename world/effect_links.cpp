/*
 * Holds the one shared effect table, built on first call.
 */
#include "world/effect_links.h"

CEffectLinks& EffectLinks()
{
    static CEffectLinks links;
    return links;
}
