// The game's set of script functions: made one after another in a fixed
// order and handed to the run-time, after the built-in sets.
#include "api/families.h"

#include "zrt/system_function.h"

#include <cstring>

namespace
{

// The registration order of all game functions.
constexpr const char* kOrder[] = {
    "SetMaxLives",
    "IsMessage",
    "GetMessage",
    "GetCursorPos",
    "SetLightPath",
    "SetLight",
    "GetLight",
    "SetLightIntensity",
    "GetLightIntensity",
    "EndLevel",
    "IsHintEnabled",
    "HintEnabled",
    "IsUseJoystick",
    "UseJoystick",
    "GetVersion",
    "SendOnline",
    "ShellExecute",
    "CanSet32BPP",
    "SetLoadSize",
    "AddLoadSize",
    "GetTime",
    "GetGameTime",
    "LockVideo",
    "TryLockVideo",
    "UnlockVideo",
    "RGB",
    "RGBA",
    "Log_Event",
    "ZRTThreadSleep",
    "ShowCursor",
    "EnumBalls",
    "GetBallPos",
    "BeginGame",
    "ExitToMainMenu",
    "ExitGame",
    "CanResumeGame",
    "ResumeGame",
    "EnumEpisodes",
    "GetEpisodeName",
    "GetEpisodeTitle",
    "GetEpisodeImage",
    "GetEpisodeLevels",
    "GetEpisodeMaxLevel",
    "GetEpisodeMenuImage",
    "GetEpisodeHighScoresImage",
    "CreateText",
    "CreateImage",
    "MoveVisual",
    "IsVisualMoving",
    "CycleVisualColor",
    "IsVisualCyclingColor",
    "SlideVisualAlpha",
    "SetVisualPos",
    "SetVisualText",
    "GetVisualColor",
    "SetVisualColor",
    "GetVisualX",
    "GetVisualY",
    "SetVisualImage",
    "GetVisualImage",
    "GetVisualSize",
    "SetVisualScale",
    "GetVisualYScale",
    "GetVisualXScale",
    "GetVisualAngle",
    "SetVisualAngle",
    "SetVisualRect",
    "ShowVisual",
    "HideVisual",
    "DestroyVisual",
    "GetPlayerLives",
    "GetPlayerScore",
    "GetLevel",
    "EnumAllBricks",
    "EnumNeedToWinBricks",
    "CreateBrick",
    "CreateBonus",
    "SetBrickPathFromFile",
    "LoadBrickPathFromFileFunction",
    "SetBrickBonus",
    "GetBrickBonus",
    "GetBrickHandleByPos",
    "ApplyBrickVel",
    "GetBrickVel",
    "SetBrickVel",
    "GetBrickPos",
    "SetBrickPos",
    "GetBrickMass",
    "SetBrickMass",
    "GetBrickPhi",
    "SetBrickPhi",
    "ApplyBrickOmega",
    "GetBrickOmega",
    "SetBrickOmega",
    "SetBrickFlags",
    "GetBrickFlags",
    "SetBrickPath",
    "SetBrickRelPath",
    "RotateBrickNearPoint",
    "IsBrickExist",
    "ShowBrick",
    "HideBrick",
    "DestroyBrick",
    "MoveGroup",
    "ShowGroup",
    "HideGroup",
    "SetGroupPhi",
    "SetGroupFlags",
    "SetGroupRelPath",
    "ApplyGroupVel",
    "SetGroupVel",
    "ApplyGroupOmega",
    "SetGroupOmega",
    "DestroyGroup",
    "LoadFonts",
    "UnloadFonts",
    "CreateFont",
    "DeleteFont",
    "LoadSound",
    "PlaySound",
    "GetStreamLength",
    "LoadMusic",
    "AddToMusicQueue",
    "ClearMusicQueue",
    "PlayMusic",
    "StopMusic",
    "SetSoundVolume",
    "SetMusicVolume",
    "GetMusicVolume",
    "GetSoundVolume",
    "SetMusicAmplify",
    "SetSoundDelay",
    "GetRecordName",
    "GetRecordScore",
    "IsHighScore",
    "AddRecord",
    "SetRecord",
    "ClearRecords",
    "GetDifficulty",
    "GetEpisode",
    "SetDifficulty",
    "GetPlayerDifficulty",
    "GetPlayerEpisode",
    "SetBPP",
    "GetBPP",
    "SetBoardSensivity",
    "GetBoardSensivity",
};

} // namespace

// Gathers the tables of all families. The vector holds spans, not copies of the definitions, so
// each table has to outlive every use of the returned list.
std::vector<GameFunctionFamily> GameFunctionFamilies()
{
    // The order of the families matters only if two of them define the same name; otherwise the
    // name list alone decides when a function is registered.
    return {FlowFunctions(),  VisualFunctions(), SoundFunctions(),  EpisodeFunctions(),
            LightFunctions(), CursorFunctions(), RecordFunctions(), BrickFunctions()};
}

// The view stays valid for the whole run, because the list is a constant at namespace scope.
std::span<const char* const> GameFunctionOrder()
{
    return kOrder;
}

// Goes through the names in their fixed order and searches every family for each one. A new
// function therefore needs two entries, one in its family's table and one in the name list: a
// definition missing from the list is never registered, and a listed name without a definition is
// passed over silently. For example, "SetLightPath" is the fifth name, so it is registered after
// whatever the first four names match, although it is the first entry of its own table.
bool CFunctionSet::RegisterGameFunctions(bool replace)
{
    // Fetched once before the loops, so the vector is not rebuilt for every name.
    const std::vector<GameFunctionFamily> families = GameFunctionFamilies();
    for (const char* name : kOrder) {
        for (const GameFunctionFamily& family : families) {
            for (const GameFunctionDef& def : family) {
                // Compares the text, since equal names in different tables need not share an
                // address; case counts. The search does not stop at a match, so a second
                // definition of the same name would be made and registered too, with the same
                // replace flag. Each match allocates a new function object and no pointer to it is
                // kept here.
                if (std::strcmp(def.name, name) == 0)
                    Register(def.make(), replace);
            }
        }
    }
    return true;
}
