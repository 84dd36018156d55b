// Where the audio manager hears from: the playfield rectangle of the world,
// asked through the subsystem links (the world sits above the engine).
#pragma once

struct PlayfieldRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    float CentreX() const { return (left + right) / 2.0f; }
    float CentreY() const { return (top + bottom) / 2.0f; }
};

// The world's playfield rectangle as it is at the moment of the call.
PlayfieldRect WorldPlayfieldRect();
