// Script functions of visuals and fonts: pictures and texts made, placed,
// animated and destroyed by handle, and the fonts their texts use.
#include "api/data_names.h"
#include "api/families.h"
#include "api/visual_register.h"

#include "engine/engine.h"
#include "engine/font_manager.h"
#include "engine/visual.h"
#include "engine/visual_manager.h"
#include "engine/visual_text.h"

namespace fn
{
namespace
{

// Lets scripts create and control pictures and texts through integer handles, and manage fonts.
// The creating functions build a visual on the heap and pass it through RegisterVisual, which
// yields the handle. Later calls look the handle up afresh, so no pointer is kept here between
// calls, and an unknown handle makes them do nothing instead of failing. Functions meant for just
// one kind of visual also check the kind. Showing and hiding touch the engine's draw list, while
// the handle stays with the visual manager. The font functions go straight to the font manager.
constexpr int kText = 1;
// Both kind numbers are compared with GetType, so they must stay equal to what the text and
// picture classes return there.
constexpr int kPicture = 2;

// The visual of the handle in argument 0, or null.
Visual* FindVisual(ScriptArgs& a)
{
    return CVisualManager::Instance().Find(a.Int(0));
}

// The visual of the handle when it is of that kind, or null.
template <class T, int Kind> T* FindKind(ScriptArgs& a)
{
    Visual* v = FindVisual(a);
    // The static_cast checks nothing at run time, so the kind test before it is what makes it
    // valid. T and Kind must therefore be given as a matching pair. A text handle passed to a
    // picture function ends as null here and is treated like an unknown handle.
    return v && v->GetType() == Kind ? static_cast<T*>(v) : nullptr;
}

int Register(Visual* visual, bool show)
{
    // The lambda captures nothing, which lets it turn into the plain function pointer that
    // RegisterVisual takes.
    return RegisterVisual(visual, show,
                          [](Visual* v) { return CVisualManager::Instance().Add(v); });
}

} // namespace

// ---- creating ----

struct CreateText : GameFunction<2> {
    static constexpr const char* kName = "CreateText";
    // Refusal and failure look different: a call refused for its argument 0 leaves this -1 in
    // place, while a text that could not be registered gives handle 0.
    static void Preset(CVariable& r) { ResultInt(r, -1); }
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        // This test comes before the allocation, so a refused call has nothing to free.
        if (!a.IsString(0))
            return false;
        // The default has all 32 bits set. It passes through the signed argument type as -1 and
        // comes back as 0xFFFFFFFF, so no bit is lost on the way.
        const auto colour =
            static_cast<std::uint32_t>(a.IntOrVoid(2, static_cast<int32_t>(0xFFFFFFFFu)));
        // Argument 7 is read here ahead of 6, because 6 is not a property of the text: it is the
        // show flag, used at registration below.
        auto* text =
            new VisualText(a.String(0), a.Int(1), colour, a.FloatOrVoid(3, 0.0f),
                           a.FloatOrVoid(4, 0.0f), a.IntOrVoid(5, 0), a.FlagOrVoid(7, false), true);
        // Registration may delete the text and give 0, so the pointer must not be used after this
        // line.
        ResultInt(r, Register(text, a.FlagOrVoid(6, false)));
        return true;
    }
};

struct CreateImage : GameFunction<1> {
    static constexpr const char* kName = "CreateImage";
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        if (!a.IsString(0))
            return false;
        auto* image = new VisualImage(a.String(0), a.FloatOrVoid(1, 0.0f), a.FloatOrVoid(2, 0.0f),
                                      a.IntOrVoid(3, 0));
        // As with texts, the image may be gone after this call. Argument 4 is the show flag.
        ResultInt(r, Register(image, a.FlagOrVoid(4, false)));
        return true;
    }
};

// ---- placing and animating ----

struct SetVisualPos : GameFunction<2> {
    static constexpr const char* kName = "SetVisualPos";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        if (Visual* v = FindVisual(a)) {
            // The fallback is the current coordinate, so one axis can be set alone: a visual at
            // (10, 20) called with 50 and no third argument ends at (50, 20).
            v->x = a.FloatOrVoid(1, v->x);
            v->y = a.FloatOrVoid(2, v->y);
        }
        return true;
    }
};

struct MoveVisual : GameFunction<6> {
    static constexpr const char* kName = "MoveVisual";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        if (Visual* v = FindVisual(a))
            v->Move(a.Float(1), a.Float(2), a.Float(3), a.Float(4), a.Float(5));
        return true;
    }
};

struct IsVisualMoving : GameFunction<1> {
    static constexpr const char* kName = "IsVisualMoving";
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        if (Visual* v = FindVisual(a))
            ResultBool(r, v->moving);
        return true;
    }
};

struct CycleVisualColor : GameFunction<4> {
    static constexpr const char* kName = "CycleVisualColor";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        // It is the alpha that cycles, in spite of the script name. Argument 4 is optional and off
        // by default.
        if (Visual* v = FindVisual(a))
            v->CycleAlpha(a.Int(1), a.Int(2), a.Float(3), a.FlagOr(4, false));
        return true;
    }
};

struct IsVisualCyclingColor : GameFunction<1> {
    static constexpr const char* kName = "IsVisualCyclingColor";
    // The type of the answer depends on the handle: a found visual gives a bool, an unknown one
    // leaves this integer 0.
    static void Preset(CVariable& r) { ResultInt(r, 0); }
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        if (Visual* v = FindVisual(a))
            ResultBool(r, v->cycling);
        return true;
    }
};

struct SlideVisualAlpha : GameFunction<4> {
    static constexpr const char* kName = "SlideVisualAlpha";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        if (Visual* v = FindVisual(a))
            v->SlideAlpha(a.Int(1), a.Int(2), a.Float(3));
        return true;
    }
};

struct SetVisualColor : GameFunction<2> {
    static constexpr const char* kName = "SetVisualColor";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        Visual* v = FindVisual(a);
        // Without the Given test, a call that leaves the colour out would still overwrite the
        // visual's colour.
        if (v && a.Given(1))
            v->SetColor(static_cast<std::uint32_t>(a.Int(1)));
        return true;
    }
};

struct GetVisualColor : GameFunction<1> {
    static constexpr const char* kName = "GetVisualColor";
    static void Preset(CVariable& r) { ResultInt(r, 0); }
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        if (Visual* v = FindVisual(a))
            ResultInt(r, static_cast<int32_t>(v->colour));
        return true;
    }
};

struct GetVisualX : GameFunction<1> {
    static constexpr const char* kName = "GetVisualX";
    // An unknown handle leaves an integer 0, while a found visual answers with a float.
    static void Preset(CVariable& r) { ResultInt(r, 0); }
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        if (Visual* v = FindVisual(a))
            ResultFloat(r, v->x);
        return true;
    }
};

struct GetVisualY : GameFunction<1> {
    static constexpr const char* kName = "GetVisualY";
    static void Preset(CVariable& r) { ResultInt(r, 0); }
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        if (Visual* v = FindVisual(a))
            ResultFloat(r, v->y);
        return true;
    }
};

struct SetVisualScale : GameFunction<3> {
    static constexpr const char* kName = "SetVisualScale";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        if (Visual* v = FindVisual(a)) {
            v->scaleX = a.Float(1);
            v->scaleY = a.Float(2);
        }
        return true;
    }
};

struct GetVisualXScale : GameFunction<1> {
    static constexpr const char* kName = "GetVisualXScale";
    static void Preset(CVariable& r) { ResultFloat(r, 0.0); }
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        if (Visual* v = FindVisual(a))
            ResultFloat(r, v->scaleX);
        return true;
    }
};

struct GetVisualYScale : GameFunction<1> {
    static constexpr const char* kName = "GetVisualYScale";
    static void Preset(CVariable& r) { ResultFloat(r, 0.0); }
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        if (Visual* v = FindVisual(a))
            ResultFloat(r, v->scaleY);
        return true;
    }
};

struct GetVisualSize : GameFunction<3> {
    static constexpr const char* kName = "GetVisualSize";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        // Both outputs are cleared before the lookup, so an unknown handle reports 0 by 0 and not
        // whatever the script's variables held before.
        a.OutAssign(1, int32_t{0});
        a.OutAssign(2, int32_t{0});
        if (Visual* v = FindVisual(a)) {
            int width = 0, height = 0;
            v->GetSize(width, height);
            a.OutAssign(1, width);
            a.OutAssign(2, height);
        }
        return true;
    }
};

struct ShowVisual : GameFunction<1> {
    static constexpr const char* kName = "ShowVisual";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        // Only the draw list changes here. The visual was already registered when it was created,
        // and its handle stays the same.
        if (Visual* v = FindVisual(a))
            Engine().AddDrawable(v);
        return true;
    }
};

struct HideVisual : GameFunction<1> {
    static constexpr const char* kName = "HideVisual";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        // The visual leaves the draw list but is not destroyed, so its handle stays valid and
        // ShowVisual can bring it back.
        if (Visual* v = FindVisual(a))
            Engine().RemoveDrawable(v);
        return true;
    }
};

struct DestroyVisual : GameFunction<0> {
    static constexpr const char* kName = "DestroyVisual";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        // Takes as many handles as the script passes and destroys them in argument order; with no
        // arguments the loop does nothing.
        for (int i = 0; i < a.Count(); ++i)
            CVisualManager::Instance().Destroy(a.Int(i));
        return true;
    }
};

// ---- picture and text content ----

struct SetVisualText : GameFunction<2> {
    static constexpr const char* kName = "SetVisualText";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        VisualText* v = FindKind<VisualText, kText>(a);
        // A picture's handle, or an argument 1 that is no string, leaves everything as it was.
        if (v && a.IsString(1))
            v->SetText(a.String(1), true);
        return true;
    }
};

struct SetVisualImage : GameFunction<2> {
    static constexpr const char* kName = "SetVisualImage";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        VisualImage* v = FindKind<VisualImage, kPicture>(a);
        if (v && a.IsString(1))
            v->SetImage(a.String(1));
        return true;
    }
};

struct GetVisualImage : GameFunction<1> {
    static constexpr const char* kName = "GetVisualImage";
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        // For a text or an unknown handle the result is left unwritten.
        if (VisualImage* v = FindKind<VisualImage, kPicture>(a))
            ResultString(r, v->TextureName());
        return true;
    }
};

struct SetVisualAngle : GameFunction<2> {
    static constexpr const char* kName = "SetVisualAngle";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        if (VisualImage* v = FindKind<VisualImage, kPicture>(a))
            v->rotation = a.Float(1);
        return true;
    }
};

struct GetVisualAngle : GameFunction<1> {
    static constexpr const char* kName = "GetVisualAngle";
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        if (VisualImage* v = FindKind<VisualImage, kPicture>(a))
            ResultFloat(r, v->rotation);
        return true;
    }
};

struct SetVisualRect : GameFunction<5> {
    static constexpr const char* kName = "SetVisualRect";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        if (VisualImage* v = FindKind<VisualImage, kPicture>(a))
            v->SetRect(a.Int(1), a.Int(2), a.Int(3), a.Int(4));
        return true;
    }
};

// ---- fonts ----

struct LoadFonts : GameFunction<1> {
    static constexpr const char* kName = "LoadFonts";
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        const std::string file = a.String(0);
        // The && stops at a refused name, so the font manager is not asked to load it and the
        // script gets false.
        ResultBool(r, IsDataFileName(file) && CFontManager::Instance().LoadFonts(file));
        return true;
    }
};

struct UnloadFonts : GameFunction<1> {
    static constexpr const char* kName = "UnloadFonts";
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        ResultBool(r, CFontManager::Instance().UnloadFonts(a.String(0)));
        return true;
    }
};

struct CreateFont : GameFunction<3> {
    static constexpr const char* kName = "CreateFont";
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        const std::string face = a.String(0);
        ResultInt(r, CFontManager::Instance().CreateFont(face, a.Int(1), a.Int(2)));
        return true;
    }
};

struct DeleteFont : GameFunction<1> {
    static constexpr const char* kName = "DeleteFont";
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        ResultBool(r, CFontManager::Instance().DeleteFont(a.Int(0)));
        return true;
    }
};

} // namespace fn

// Taking the add step as a function pointer keeps this routine free of the visual manager;
// Register above supplies the manager's Add.
int RegisterVisual(Visual* visual, bool show, int (*add)(Visual*))
{
    if (show)
        Engine().AddDrawable(visual);
    const int handle = add(visual);
    // 0 is the one value that means failure. After the delete the caller's pointer is dangling, so
    // callers may go on only with the returned handle.
    if (handle == 0)
        delete visual;
    return handle;
}

GameFunctionFamily VisualFunctions()
{
    using namespace fn;
    // The structs are bound to the family only through this list, so a function left out here is
    // not handed out. The order of entries need not follow the order of the structs above.
    static constexpr GameFunctionDef kDefs[] = {
        Def<CreateText>(),       Def<CreateImage>(),      Def<MoveVisual>(),
        Def<IsVisualMoving>(),   Def<CycleVisualColor>(), Def<IsVisualCyclingColor>(),
        Def<SlideVisualAlpha>(), Def<SetVisualPos>(),     Def<SetVisualText>(),
        Def<GetVisualColor>(),   Def<SetVisualColor>(),   Def<GetVisualX>(),
        Def<GetVisualY>(),       Def<SetVisualImage>(),   Def<GetVisualImage>(),
        Def<GetVisualSize>(),    Def<SetVisualScale>(),   Def<GetVisualYScale>(),
        Def<GetVisualXScale>(),  Def<GetVisualAngle>(),   Def<SetVisualAngle>(),
        Def<SetVisualRect>(),    Def<ShowVisual>(),       Def<HideVisual>(),
        Def<DestroyVisual>(),    Def<LoadFonts>(),        Def<UnloadFonts>(),
        Def<CreateFont>(),       Def<DeleteFont>(),
    };
    return kDefs;
}
