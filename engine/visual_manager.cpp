#include "engine/visual_manager.h"

CVisualManager& CVisualManager::Instance()
{
    static CVisualManager manager;
    return manager;
}
