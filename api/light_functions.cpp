// Script functions steering the scene light of a level.
#include "api/families.h"

#include "world/light.h"

namespace fn
{

struct SetLightPath : GameFunction<2> {
    static constexpr const char* kName = "SetLightPath";
    // Argument 0 is handed on as the variable itself, not as a value read from it; argument 1
    // counts as true for any int except 0.
    static bool Run(ScriptArgs& a, CVariable&)
    {
        CLightManager::Instance().SetPath(a.Var(0), a.Flag(1));
        return true;
    }
};

// (1, x, y) a directional light, (2, x, y, z) a point light, (0, x, y, z)
// off; any other count for the type does nothing.
struct SetLight : GameFunction<1> {
    static constexpr const char* kName = "SetLight";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        const int type = a.Int(0);
        // With three arguments only a directional light passes: (1, 10, 20) is set, while (2, 10,
        // 20) lacks its z and leaves the light unchanged.
        if (!(a.Count() >= 4 || (type == CLightManager::kDirectional && a.Count() == 3)))
            return true;
        // Argument 3 is read for a point light only, because a directional call may have just
        // three arguments and Float does not check the index.
        const float z = type == CLightManager::kPoint ? a.Float(3) : 0.0f;
        CLightManager::Instance().SetLight(type, a.Float(1), a.Float(2), z);
        return true;
    }
};

// The arguments are all outputs, so the number needed depends on the type of the current light and
// not on anything the script passes.
struct GetLight : GameFunction<3> {
    static constexpr const char* kName = "GetLight";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        CLightManager& light = CLightManager::Instance();
        const int type = light.GetType();
        if (!(a.Count() >= 4 || (type == CLightManager::kDirectional && a.Count() == 3)))
            return true;
        a.OutAssign(0, int32_t{type});
        a.OutAssign(1, double{light.X()});
        a.OutAssign(2, double{light.Y()});
        // For other types a fourth variable is accepted but keeps its old value.
        if (type == CLightManager::kPoint)
            a.OutAssign(3, double{light.Z()});
        return true;
    }
};

struct SetLightIntensity : GameFunction<1> {
    static constexpr const char* kName = "SetLightIntensity";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        CLightManager::Instance().SetIntensity(a.Float(0));
        return true;
    }
};

struct GetLightIntensity : GameFunction<0> {
    static constexpr const char* kName = "GetLightIntensity";
    static bool Run(ScriptArgs&, CVariable& r)
    {
        ResultFloat(r, CLightManager::Instance().Intensity());
        return true;
    }
};

} // namespace fn

GameFunctionFamily LightFunctions()
{
    using namespace fn;
    // Static, because the returned span only points at this table. The order here does not set the
    // registration order.
    static constexpr GameFunctionDef kDefs[] = {
        Def<SetLightPath>(),      Def<SetLight>(),          Def<GetLight>(),
        Def<SetLightIntensity>(), Def<GetLightIntensity>(),
    };
    return kDefs;
}
