#include "engine/texture_manager.h"

CTextureManager& CTextureManager::Instance()
{
    static CTextureManager manager;
    return manager;
}
