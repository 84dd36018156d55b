// The loading thread: one pass at start-up that reads the content while the
// main thread draws the loading screen, then installs the front end.
#pragma once

// Starts the thread (its handle is not kept; it ends by itself).
void StartLoadingThread();

// The thread's body, also callable directly by tests.
void LoadingThreadProc();

// Shutdown: asks a loading thread that still runs to stop at its next step
// (a fade ends at once, declaration reading ends before its next command or
// file and a wait for a script's "main" at once, the front end is not
// installed) and waits until it has ended.
void StopLoadingThread();
