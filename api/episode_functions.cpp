// Script functions listing the declared episodes for the episode menus.
// Their presets are set before the argument count is looked at, so a call
// without an index gives them too.
#include "api/families.h"

#include "world/episodes.h"

namespace fn
{
namespace
{

// The accessor is a template argument, so the text functions below differ only in the member they
// name. The index goes on as the script gave it; what an unknown episode yields is decided by
// CEpisodeList.
template <std::string (CEpisodeList::*Get)(int) const> bool EpisodeText(ScriptArgs& a, CVariable& r)
{
    ResultString(r, (CEpisodeList::Instance().*Get)(a.Int(0)));
    return true;
}

// Base of the functions that return text. They inherit the minimum of one argument and the empty
// preset, so a call without an index still leaves a string in the result.
struct EmptyText : GameFunction<1> {
    static void Preset(CVariable& r) { ResultString(r, std::string()); }
};

} // namespace

// Gives a count, not a list: the script passes an index to the functions below to learn about one
// episode.
struct EnumEpisodes : GameFunction<0> {
    static constexpr const char* kName = "EnumEpisodes";
    static bool Run(ScriptArgs&, CVariable& r)
    {
        ResultInt(r, CEpisodeList::Instance().Count());
        return true;
    }
};

struct GetEpisodeName : EmptyText {
    static constexpr const char* kName = "GetEpisodeName";
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        return EpisodeText<&CEpisodeList::GetName>(a, r);
    }
};
struct GetEpisodeTitle : EmptyText {
    static constexpr const char* kName = "GetEpisodeTitle";
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        return EpisodeText<&CEpisodeList::GetTitle>(a, r);
    }
};
struct GetEpisodeImage : EmptyText {
    static constexpr const char* kName = "GetEpisodeImage";
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        return EpisodeText<&CEpisodeList::GetImage>(a, r);
    }
};
struct GetEpisodeMenuImage : EmptyText {
    static constexpr const char* kName = "GetEpisodeMenuImage";
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        return EpisodeText<&CEpisodeList::GetMenuImage>(a, r);
    }
};
struct GetEpisodeHighScoresImage : EmptyText {
    static constexpr const char* kName = "GetEpisodeHighScoresImage";
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        return EpisodeText<&CEpisodeList::GetHighScoresImage>(a, r);
    }
};

// Its result is a number, so it cannot share the empty-text preset and sets 0 levels instead.
struct GetEpisodeLevels : GameFunction<1> {
    static constexpr const char* kName = "GetEpisodeLevels";
    static void Preset(CVariable& r) { ResultInt(r, 0); }
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        ResultInt(r, CEpisodeList::Instance().GetLevelCount(a.Int(0)));
        return true;
    }
};

// The preset is -1 rather than 0, so a call without an index does not read as level 0.
struct GetEpisodeMaxLevel : GameFunction<1> {
    static constexpr const char* kName = "GetEpisodeMaxLevel";
    static void Preset(CVariable& r) { ResultInt(r, -1); }
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        ResultInt(r, CEpisodeList::Instance().GetMaxLevel(a.Int(0)));
        return true;
    }
};

} // namespace fn

GameFunctionFamily EpisodeFunctions()
{
    using namespace fn;
    // A struct above takes part only through its line here. The table has static storage and so
    // outlives the call.
    static constexpr GameFunctionDef kDefs[] = {
        Def<EnumEpisodes>(),        Def<GetEpisodeName>(),
        Def<GetEpisodeTitle>(),     Def<GetEpisodeImage>(),
        Def<GetEpisodeLevels>(),    Def<GetEpisodeMaxLevel>(),
        Def<GetEpisodeMenuImage>(), Def<GetEpisodeHighScoresImage>(),
    };
    return kDefs;
}
