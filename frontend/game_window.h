// A modal window on the play state's stack (the help screen, a bonus hint).
#pragma once

#include "engine/window_message.h"

class CWindow
{
  public:
    virtual ~CWindow() = default;
    virtual void Draw() = 0;
    // -1 close this window, 0 handled, 1 not handled.
    virtual int OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) = 0;

    // Cleared while another window lies on top: an inactive window does not
    // highlight what lies under the cursor.
    bool active = true;
};
