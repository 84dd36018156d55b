// The script fonts.
//
// Interim body: the fonts issue builds the manager. Until then no script font
// exists, so a device reset and shutdown have nothing to tell it.
#pragma once

class CFontManager
{
  public:
    static CFontManager& Instance();
    void OnLostDevice() {}
    void OnResetDevice() {}
    void Shutdown() {}
};
