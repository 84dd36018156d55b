#include "engine/font_manager.h"

CFontManager& CFontManager::Instance()
{
    static CFontManager manager;
    return manager;
}
