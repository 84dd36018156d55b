/*
 * Asks the links afresh on every call and keeps no copy.
 */
#include "engine/audio_playfield.h"

#include "engine/subsystem_links.h"

PlayfieldRect WorldPlayfieldRect()
{
    return SubsystemLinks().worldPlayfield();
}
