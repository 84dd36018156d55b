// The loading thread: one pass at start-up that reads the content while the
// main thread draws the loading screen, then installs the front end.
#pragma once

// Starts the thread (its handle is not kept; it ends by itself).
void StartLoadingThread();

// The thread's body, also callable directly by tests.
void LoadingThreadProc();
