// Script functions of sounds and music, all through the audio manager.
#include "api/data_names.h"
#include "api/families.h"

#include "engine/audio_manager.h"

namespace fn
{

// Exposes sound and music to game scripts. A struct here pairs a script name with a Run step that
// works on the script's arguments and result, while the loaded sounds, the queue and the volumes
// belong to the single audio manager. File names are checked before a load, and a refused name
// counts as a failed load. Run gives true even when the manager reports failure, so a script
// learns of that only through the result, and functions that merely command the manager leave the
// result untouched. SoundFunctions gathers the structs into one table.
struct LoadSound : GameFunction<2> {
    static constexpr const char* kName = "LoadSound";
    static void Preset(CVariable& r) { ResultInt(r, -1); }
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        const std::string file = a.String(0);
        const int slot = a.Int(1);
        // Argument 2 falls back to 100 and argument 3 to true. A name that fails the check never
        // reaches the manager, and the -1 used instead is negative, so the test below treats it as
        // a failure.
        const int loaded =
            IsDataFileName(file)
                ? AudioManager::Instance().LoadSound(file, slot, a.IntOr(2, 100), a.FlagOr(3, true))
                : -1;
        // Slot -1 asks for the number itself, another slot only for success. If the manager
        // returns 7, a script that passed -1 gets 7 and one that passed 3 gets true; after a
        // failed load they get the negative number and false.
        if (slot == -1)
            ResultInt(r, loaded);
        else
            ResultBool(r, loaded >= 0);
        return true;
    }
};

struct PlaySound : GameFunction<1> {
    static constexpr const char* kName = "PlaySound";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        AudioManager::Instance().PlaySound(a.Int(0));
        return true;
    }
};

struct LoadMusic : GameFunction<1> {
    static constexpr const char* kName = "LoadMusic";
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        const std::string file = a.String(0);
        // There is no slot argument here, so the manager's number goes back as it is, or -1 for a
        // refused name.
        ResultInt(r, IsDataFileName(file)
                         ? AudioManager::Instance().LoadMusic(file, a.IntOr(1, 100))
                         : -1);
        return true;
    }
};

struct AddToMusicQueue : GameFunction<1> {
    static constexpr const char* kName = "AddToMusicQueue";
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        ResultBool(r, AudioManager::Instance().AddToMusicQueue(a.Int(0)));
        return true;
    }
};

struct ClearMusicQueue : GameFunction<0> {
    static constexpr const char* kName = "ClearMusicQueue";
    static bool Run(ScriptArgs&, CVariable&)
    {
        AudioManager::Instance().ClearMusicQueue();
        return true;
    }
};

struct PlayMusic : GameFunction<0> {
    static constexpr const char* kName = "PlayMusic";
    static bool Run(ScriptArgs&, CVariable&)
    {
        // The script names no music here; which one comes next is left to the manager.
        AudioManager::Instance().PlayNextMusic();
        return true;
    }
};

struct StopMusic : GameFunction<0> {
    static constexpr const char* kName = "StopMusic";
    static bool Run(ScriptArgs&, CVariable&)
    {
        AudioManager::Instance().StopMusic();
        return true;
    }
};

struct SetSoundVolume : GameFunction<1> {
    static constexpr const char* kName = "SetSoundVolume";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        AudioManager::Instance().SetSoundVolume(a.Int(0));
        return true;
    }
};

struct SetMusicVolume : GameFunction<1> {
    static constexpr const char* kName = "SetMusicVolume";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        AudioManager::Instance().SetMusicVolume(a.Int(0));
        return true;
    }
};

struct GetSoundVolume : GameFunction<0> {
    static constexpr const char* kName = "GetSoundVolume";
    static bool Run(ScriptArgs&, CVariable& r)
    {
        ResultInt(r, AudioManager::Instance().GetSoundVolume());
        return true;
    }
};

struct GetMusicVolume : GameFunction<0> {
    static constexpr const char* kName = "GetMusicVolume";
    static bool Run(ScriptArgs&, CVariable& r)
    {
        ResultInt(r, AudioManager::Instance().GetMusicVolume());
        return true;
    }
};

struct SetMusicAmplify : GameFunction<1> {
    static constexpr const char* kName = "SetMusicAmplify";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        AudioManager::Instance().SetMusicAmplify(a.Int(0));
        return true;
    }
};

struct SetSoundDelay : GameFunction<1> {
    static constexpr const char* kName = "SetSoundDelay";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        AudioManager::Instance().SetSoundDelay(a.Float(0));
        return true;
    }
};

struct GetStreamLength : GameFunction<0> {
    static constexpr const char* kName = "GetStreamLength";
    static bool Run(ScriptArgs&, CVariable& r)
    {
        ResultFloat(r, 0.0);
        return true;
    }
};

} // namespace fn

GameFunctionFamily SoundFunctions()
{
    using namespace fn;
    // A new struct also needs its entry here to be part of the family. The table is static, so it
    // outlives the call that returns it.
    static constexpr GameFunctionDef kDefs[] = {
        Def<LoadSound>(),       Def<PlaySound>(),       Def<GetStreamLength>(),
        Def<LoadMusic>(),       Def<AddToMusicQueue>(), Def<ClearMusicQueue>(),
        Def<PlayMusic>(),       Def<StopMusic>(),       Def<SetSoundVolume>(),
        Def<SetMusicVolume>(),  Def<GetMusicVolume>(),  Def<GetSoundVolume>(),
        Def<SetMusicAmplify>(), Def<SetSoundDelay>(),
    };
    return kDefs;
}
