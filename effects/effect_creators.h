// Fills the world's effect table with the creators of the object, weapon
// and timed-bonus effects, and the engine's table with the laser's shared
// buffers around a device reset. Called by InstallEffectLinks.
#pragma once

void InstallEffectCreators();
