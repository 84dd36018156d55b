// Fills the engine's save-file entries with the save file's operations.
#pragma once

// Call before CEngine::Init.
void InstallSaveFileLinks();
