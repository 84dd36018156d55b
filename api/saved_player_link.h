// Points the save file at the player's fields that the script functions keep,
// so that settings and games changed by scripts are the ones saved.
#pragma once

// Call once at start-up, before the engine starts.
void LinkSavedPlayerFields();
