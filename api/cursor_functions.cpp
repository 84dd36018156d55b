// The script function of the software cursor.
#include "api/families.h"

#include "engine/engine.h"
#include "engine/locks.h"
#include "frontend/cursor.h"

namespace fn
{

// ShowCursor(0) hides the pointer; ShowCursor(1, name) shows that texture
// (an unknown name keeps the pointer shown before). The change is made
// under the scene lock, which the frame draws under.
struct ShowCursor : GameFunction<1> {
    static constexpr const char* kName = "ShowCursor";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        const bool show = a.Flag(0);
        if (show && a.Count() < 2)
            return true;
        const std::string name = show ? a.String(1) : std::string();
        CCursor& cursor = CCursor::Instance();
        CScopedLock scene(Engine().SceneLock());
        if (show)
            cursor.SetTexture(name);
        else
            cursor.ClearTexture();
        return true;
    }
};

} // namespace fn

GameFunctionFamily CursorFunctions()
{
    static constexpr GameFunctionDef kDefs[] = {Def<fn::ShowCursor>()};
    return kDefs;
}
