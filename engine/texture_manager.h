// The manager of the textures' device images and their groups ("main" for
// the front end, "game" for play).
//
// Interim body: the textures issue builds the manager. Until then every
// declared texture keeps its own device image for the whole run, so a group
// switch has nothing to release or make, and shutdown only forgets.
#pragma once

class CTextureManager
{
  public:
    static CTextureManager& Instance();
    void SetActiveGroups(int mask) { m_activeGroups = mask; }
    int ActiveGroups() const { return m_activeGroups; }
    void ReleaseAll() {}

  private:
    int m_activeGroups = 1;
};
