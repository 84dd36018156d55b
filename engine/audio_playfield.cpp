#include "engine/audio_playfield.h"

PlayfieldRect WorldPlayfieldRect()
{
    // The rectangle a new world is given: (10, 10) to (800, 760).
    return PlayfieldRect{10.0f, 10.0f, 800.0f, 760.0f};
}
