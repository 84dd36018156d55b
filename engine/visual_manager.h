// The script visuals (pictures and texts that scripts place on screen).
//
// Interim body: the script-visuals issue builds the manager. Until then no
// script can make a visual, so there is nothing to destroy.
#pragma once

class CVisualManager
{
  public:
    static CVisualManager& Instance();
    void DestroyAll() {}
};
