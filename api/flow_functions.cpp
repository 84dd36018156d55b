// Script functions of game flow, input and the engine: the input queue,
// starting, resuming and leaving games, the player's settings, timers,
// colours, the log, the scene lock, sleeping, the score page and web
// addresses.
#include "api/document_opener.h"
#include "api/families.h"
#include "api/game_links.h"
#include "api/video_lock.h"
#include "frontend/score_page.h"

#include "engine/engine.h"
#include "engine/file_system.h"
#include "engine/log.h"
#include "engine/message_queue.h"
#include "engine/settings.h"
#include "engine/timer.h"
#include "frontend/menu_state.h"
#include "frontend/state_requests.h"
#include "platform/window.h"
#include "world/episodes.h"
#include "zrt/engine.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace fn
{

// ---- input ----

struct IsMessage : GameFunction<0> {
    static constexpr const char* kName = "IsMessage";
    static bool Run(ScriptArgs&, CVariable& r)
    {
        // Looks at the count only; the message stays queued until GetMessage takes it.
        ResultBool(r, CMessageQueue::Instance().Count() > 0);
        return true;
    }
};

// Takes one message off the queue and hands its three numbers back through the script's own
// arguments, which is why three are required. What Pop answers is not looked at, so a script tells
// an empty queue by asking IsMessage first.
struct GetMessage : GameFunction<3> {
    static constexpr const char* kName = "GetMessage";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        CMessage m;
        CMessageQueue::Instance().Pop(m);
        a.OutInt(0, m.type);
        a.OutInt(1, m.a);
        a.OutInt(2, m.b);
        return true;
    }
};

struct GetCursorPos : GameFunction<2> {
    static constexpr const char* kName = "GetCursorPos";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        // Without a window both stay 0, so the script's variables are written in either case.
        int x = 0, y = 0;
        if (platform::Window* window = Engine().Window())
            window->GetCursorPos(x, y);
        a.OutInt(0, x);
        a.OutInt(1, y);
        return true;
    }
};

// ---- game flow ----

struct BeginGame : GameFunction<2> {
    static constexpr const char* kName = "BeginGame";
    // Prepares the player completely and raises the start request last, so the request is not up
    // while the episode, level, lives and difficulty are still being set.
    static bool Run(ScriptArgs& a, CVariable&)
    {
        CPlayerLink& player = PlayerLink();
        const int episode = a.Int(0);
        // Runs before the assignments below, so the episode, level and lives given here stand over
        // whatever it sets.
        player.NewGame();
        player.episode = episode;
        player.level = a.Int(1);
        const int lives = CEpisodeList::Instance().GetLives(episode);
        // A negative answer means the episode names no lives of its own: 5 replaces the player's
        // lives, 0 does too, and -1 leaves them as they were after NewGame.
        if (lives >= 0)
            player.lives = lives;
        // Both fields get the same number here, but they are read apart: GetEpisode answers with
        // this one, GetPlayerEpisode with the episode field.
        player.chosenEpisode = episode;
        // The script's SetDifficulty stores only the setting; this call hands that setting to the
        // player for the game about to start.
        player.SetDifficulty(player.difficultySetting);
        g_startGameRequest = true;
        return true;
    }
};

struct CanResumeGame : GameFunction<0> {
    static constexpr const char* kName = "CanResumeGame";
    static bool Run(ScriptArgs&, CVariable& r)
    {
        ResultBool(r, save_link::CanResume());
        return true;
    }
};

struct ResumeGame : GameFunction<0> {
    static constexpr const char* kName = "ResumeGame";
    static bool Run(ScriptArgs&, CVariable&)
    {
        // The start is requested only when the saved game was read. After a failed read nothing
        // changes and the script is not told, so it asks CanResumeGame beforehand.
        if (save_link::ReadResume())
            g_startGameRequest = true;
        return true;
    }
};

// Only raises the request: the switch suspends the script thread, so it
// cannot run inside the script step that asks for it.
struct ExitToMainMenu : GameFunction<0> {
    static constexpr const char* kName = "ExitToMainMenu";
    static bool Run(ScriptArgs&, CVariable&)
    {
        g_exitToMenuRequest = true;
        return true;
    }
};

struct ExitGame : GameFunction<0> {
    static constexpr const char* kName = "ExitGame";
    static bool Run(ScriptArgs&, CVariable&)
    {
        LogPrintf("Exiting Game");
        // A request like the menu exit: the call returns and the script step goes on.
        g_quitRequest = true;
        return true;
    }
};

struct EndLevel : GameFunction<0> {
    static constexpr const char* kName = "EndLevel";
    static bool Run(ScriptArgs&, CVariable&)
    {
        world_link::SetEndedByRequest();
        return true;
    }
};

// ---- player and settings ----

bool ReadPlayer(CVariable& r, const std::atomic<int>& field)
{
    // The fields are atomic, so a read takes no scene lock. Each value is whole by itself, but two
    // calls, say for lives and then score, may fall on either side of a change.
    ResultInt(r, field.load());
    return true;
}

struct GetPlayerLives : GameFunction<0> {
    static constexpr const char* kName = "GetPlayerLives";
    static bool Run(ScriptArgs&, CVariable& r) { return ReadPlayer(r, PlayerLink().lives); }
};
struct GetPlayerScore : GameFunction<0> {
    static constexpr const char* kName = "GetPlayerScore";
    static bool Run(ScriptArgs&, CVariable& r) { return ReadPlayer(r, PlayerLink().score); }
};
struct GetLevel : GameFunction<0> {
    static constexpr const char* kName = "GetLevel";
    static bool Run(ScriptArgs&, CVariable& r) { return ReadPlayer(r, PlayerLink().level); }
};
struct GetPlayerEpisode : GameFunction<0> {
    static constexpr const char* kName = "GetPlayerEpisode";
    static bool Run(ScriptArgs&, CVariable& r) { return ReadPlayer(r, PlayerLink().episode); }
};
// The player's own difficulty, not the setting. After SetDifficulty(2) GetDifficulty gives 2 at
// once, while that call leaves this value alone.
struct GetPlayerDifficulty : GameFunction<0> {
    static constexpr const char* kName = "GetPlayerDifficulty";
    static bool Run(ScriptArgs&, CVariable& r) { return ReadPlayer(r, PlayerLink().difficulty); }
};
struct GetDifficulty : GameFunction<0> {
    static constexpr const char* kName = "GetDifficulty";
    static bool Run(ScriptArgs&, CVariable& r)
    {
        return ReadPlayer(r, PlayerLink().difficultySetting);
    }
};
struct GetEpisode : GameFunction<0> {
    static constexpr const char* kName = "GetEpisode";
    static bool Run(ScriptArgs&, CVariable& r) { return ReadPlayer(r, PlayerLink().chosenEpisode); }
};

struct SetDifficulty : GameFunction<1> {
    static constexpr const char* kName = "SetDifficulty";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        PlayerLink().difficultySetting = a.Int(0);
        return true;
    }
};

// Negative lives would leave a game that can never be lost: they count as 0.
struct SetMaxLives : GameFunction<1> {
    static constexpr const char* kName = "SetMaxLives";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        // SetMaxLives(-3) stores 0. Only startLives changes; the lives GetPlayerLives reports are
        // not touched by this call.
        PlayerLink().startLives = std::max(0, a.Int(0));
        return true;
    }
};

struct IsHintEnabled : GameFunction<0> {
    static constexpr const char* kName = "IsHintEnabled";
    static bool Run(ScriptArgs&, CVariable& r)
    {
        ResultBool(r, PlayerLink().hints.load());
        return true;
    }
};

struct HintEnabled : GameFunction<1> {
    static constexpr const char* kName = "HintEnabled";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        PlayerLink().hints = a.Flag(0);
        return true;
    }
};

struct IsUseJoystick : GameFunction<0> {
    static constexpr const char* kName = "IsUseJoystick";
    static bool Run(ScriptArgs&, CVariable& r)
    {
        // A switch not yet carried out already counts.
        const int pending = g_useJoystickRequest.load();
        // A negative request means that no switch is waiting, so the setting in force answers; 0
        // and 1 are the off and on that UseJoystick stores. The request is loaded once, so it
        // cannot change between the test and its use.
        ResultBool(r, pending >= 0 ? pending != 0 : CSettings::Instance().useJoystick);
        return true;
    }
};

// The controllers are read by the main and physics threads: the switch is
// carried out on the main thread (ApplyStateRequests).
struct UseJoystick : GameFunction<1> {
    static constexpr const char* kName = "UseJoystick";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        // There is one slot, not a queue: of two calls made before the main thread acts, the later
        // one counts.
        g_useJoystickRequest = a.Flag(0) ? 1 : 0;
        return true;
    }
};

struct SetBoardSensivity : GameFunction<1> {
    static constexpr const char* kName = "SetBoardSensivity";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        world_link::SetSensitivity(a.Float(0));
        return true;
    }
};

struct GetBoardSensivity : GameFunction<0> {
    static constexpr const char* kName = "GetBoardSensivity";
    static bool Run(ScriptArgs&, CVariable& r)
    {
        ResultFloat(r, world_link::GetSensitivity());
        return true;
    }
};

// ---- engine ----

struct GetVersion : GameFunction<0> {
    static constexpr const char* kName = "GetVersion";
    static bool Run(ScriptArgs&, CVariable& r)
    {
        ResultInt(r, Engine().GetVersion());
        return true;
    }
};

struct CanSet32BPP : GameFunction<0> {
    static constexpr const char* kName = "CanSet32BPP";
    static bool Run(ScriptArgs&, CVariable& r)
    {
        ResultBool(r, Engine().CanSet32BPP());
        return true;
    }
};

struct SetBPP : GameFunction<1> {
    static constexpr const char* kName = "SetBPP";
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        ResultBool(r, Engine().SetBPP(a.Int(0)));
        return true;
    }
};

struct GetBPP : GameFunction<0> {
    static constexpr const char* kName = "GetBPP";
    static bool Run(ScriptArgs&, CVariable& r)
    {
        ResultInt(r, Engine().GetBPP());
        return true;
    }
};

struct LockVideo : GameFunction<0> {
    static constexpr const char* kName = "LockVideo";
    static bool Run(ScriptArgs&, CVariable&)
    {
        // The lock outlasts this call. It belongs to the script until UnlockVideo or the end of
        // its process, and the RunStarts and RunEnded calls around each pass of the scripts take
        // it back and let it go in between.
        CScriptVideoLock::Instance().Lock();
        return true;
    }
};

struct TryLockVideo : GameFunction<1> {
    static constexpr const char* kName = "TryLockVideo";
    // A call without the argument leaves 0, which reads as "not locked", so a script does not take
    // the lock for its own by mistake.
    static void Preset(CVariable& r) { ResultInt(r, 0); }
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        a.Int(0); // read, without effect
        ResultBool(r, CScriptVideoLock::Instance().TryLock());
        return true;
    }
};

struct UnlockVideo : GameFunction<0> {
    static constexpr const char* kName = "UnlockVideo";
    static bool Run(ScriptArgs&, CVariable&)
    {
        CScriptVideoLock::Instance().Unlock();
        return true;
    }
};

struct SetLoadSize : GameFunction<1> {
    static constexpr const char* kName = "SetLoadSize";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        g_loadTotal = a.Int(0);
        return true;
    }
};

struct AddLoadSize : GameFunction<1> {
    static constexpr const char* kName = "AddLoadSize";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        // Adds to the total where SetLoadSize replaces it: SetLoadSize(100) and then
        // AddLoadSize(20) leave 120.
        g_loadTotal += a.Int(0);
        return true;
    }
};

struct GetTime : GameFunction<0> {
    static constexpr const char* kName = "GetTime";
    static bool Run(ScriptArgs&, CVariable& r)
    {
        ResultInt(r, static_cast<int32_t>(g_applicationTimer.GetTime()));
        return true;
    }
};

// Reads another timer than GetTime, so a span must be taken between two values of the same
// function.
struct GetGameTime : GameFunction<0> {
    static constexpr const char* kName = "GetGameTime";
    static bool Run(ScriptArgs&, CVariable& r)
    {
        ResultInt(r, static_cast<int32_t>(g_gameTimer.GetTime()));
        return true;
    }
};

struct Log_Event : GameFunction<1> {
    static constexpr const char* kName = "Log_Event";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        // The type is checked before the text is taken, so a number is refused with false instead
        // of being logged as text.
        if (!a.IsString(0))
            return false;
        // As data: a '%' in the text is written as it stands.
        LogPrintf("%s", a.String(0).c_str());
        return true;
    }
};

// A negative time sleeps 0; a long sleep is cut into short slices and ends
// early when the run-time is asked to break (a suspension, shutdown), so it
// never holds up the threads that wait for the script step.
struct ZRTThreadSleep : GameFunction<1> {
    static constexpr const char* kName = "ZRTThreadSleep";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        using namespace std::chrono;
        const int ms = std::max(0, a.Int(0));
        // The end is fixed once and the rest is measured anew in each round, so slices that
        // oversleep do not add up. The steady clock also keeps a change of the system time from
        // stretching the sleep. For a time of 0 the first test already ends the loop.
        const auto end = steady_clock::now() + milliseconds(ms);
        CZrtEngine& zrt = CZrtEngine::Instance();
        for (;;) {
            const auto now = steady_clock::now();
            // Tested before each slice, so a break is noticed after about one slice of 5 ms,
            // however long the script asked to sleep.
            if (now >= end || zrt.BreakRequested())
                break;
            // The last slice is only what remains: 12 ms goes as about 5, 5 and 2. The duration
            // type is spelled out because the two arguments may have different ones, and std::min
            // needs a common type.
            std::this_thread::sleep_for(
                std::min<steady_clock::duration>(end - now, milliseconds(5)));
        }
        return true;
    }
};

// Packs four channels as 0xAARRGGBB. Only the low 8 bits of each count, so no channel spills into
// its neighbour: 256 becomes 0 and -1 becomes 255. Alpha 255, red 255, green 128 and blue 0 give
// 0xFFFF8000.
int32_t PackColour(int a, int r, int g, int b)
{
    // The shifts are done unsigned because an alpha of 128 or more reaches the top bit, which is
    // the sign bit of an int.
    const uint32_t argb = (static_cast<uint32_t>(a & 255) << 24) |
                          (static_cast<uint32_t>(r & 255) << 16) |
                          (static_cast<uint32_t>(g & 255) << 8) | static_cast<uint32_t>(b & 255);
    // The bits stay the same, so a script sees a negative number for an alpha of 128 or more;
    // 0xFFFF8000 reads as -32768.
    return static_cast<int32_t>(argb);
}

struct RGB : GameFunction<3> {
    static constexpr const char* kName = "RGB";
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        // Without an alpha argument the colour is fully opaque.
        ResultInt(r, PackColour(255, a.Int(0), a.Int(1), a.Int(2)));
        return true;
    }
};

struct RGBA : GameFunction<4> {
    static constexpr const char* kName = "RGBA";
    static bool Run(ScriptArgs& a, CVariable& r)
    {
        // Scripts give alpha last, PackColour takes it first.
        ResultInt(r, PackColour(a.Int(3), a.Int(0), a.Int(1), a.Int(2)));
        return true;
    }
};

// Opens only web addresses, with the user's own program and no shell;
// anything else a script asks for is refused and logged.
struct ShellExecute : GameFunction<2> {
    static constexpr const char* kName = "ShellExecute";
    static bool Run(ScriptArgs& a, CVariable&)
    {
        const std::string verb = a.String(0);
        const std::string& file = a.String(1);
        // Both conditions must hold. The verb is compared exactly, so "Open" is refused, and a
        // plain file name such as "notes.txt" fails because it has no http or https prefix.
        if ((verb.empty() || verb == "open") && IsWebAddress(file)) {
            // The opener's answer is not passed on, so the script cannot tell from this call
            // whether a program started.
            OpenWithUserProgram(file);
            return true;
        }
        LogPrintf("! Refused to open \"%s\" (verb \"%s\"): only web addresses are opened",
                  file.c_str(), verb.c_str());
        return true;
    }
};

// The score page goes to the player's own data folder and is opened with
// the user's program (no companion program exists here).
struct SendOnline : GameFunction<0> {
    static constexpr const char* kName = "SendOnline";
    static bool Run(ScriptArgs&, CVariable&)
    {
        // The path is asked for once, so the page that is opened is the one just written.
        const std::string page = ScoresPagePath();
        LogPrintf("Generating file");
        // A failed write ends the call here; otherwise a page left from an earlier call could be
        // opened as if it were new.
        if (!WriteScoresPage(page)) {
            LogPrintf("! Cannot write the score page %s", page.c_str());
            return true;
        }
        LogPrintf("Done generating file");
        // This path is made by the program, not given by the script, so it goes to the opener
        // without the web address test, which it would not pass.
        OpenWithUserProgram(page);
        Engine().SkipFrame();
        LogPrintf("Executed");
        return true;
    }
};

} // namespace fn

GameFunctionFamily FlowFunctions()
{
    using namespace fn;
    // A new function needs its struct above and a Def line here; without the line it is not part
    // of the family. The order of the lines need not follow that of the structs, as SetDifficulty
    // and GetDifficulty show.
    static constexpr GameFunctionDef kDefs[] = {
        Def<IsMessage>(),
        Def<GetMessage>(),
        Def<GetCursorPos>(),
        Def<BeginGame>(),
        Def<CanResumeGame>(),
        Def<ResumeGame>(),
        Def<ExitToMainMenu>(),
        Def<ExitGame>(),
        Def<EndLevel>(),
        Def<GetPlayerLives>(),
        Def<GetPlayerScore>(),
        Def<GetLevel>(),
        Def<GetPlayerEpisode>(),
        Def<GetPlayerDifficulty>(),
        Def<SetDifficulty>(),
        Def<GetDifficulty>(),
        Def<GetEpisode>(),
        Def<SetMaxLives>(),
        Def<IsHintEnabled>(),
        Def<HintEnabled>(),
        Def<IsUseJoystick>(),
        Def<UseJoystick>(),
        Def<SetBoardSensivity>(),
        Def<GetBoardSensivity>(),
        Def<GetVersion>(),
        Def<CanSet32BPP>(),
        Def<SetBPP>(),
        Def<GetBPP>(),
        Def<LockVideo>(),
        Def<TryLockVideo>(),
        Def<UnlockVideo>(),
        Def<SetLoadSize>(),
        Def<AddLoadSize>(),
        Def<GetTime>(),
        Def<GetGameTime>(),
        Def<Log_Event>(),
        Def<ZRTThreadSleep>(),
        Def<RGB>(),
        Def<RGBA>(),
        Def<ShellExecute>(),
        Def<SendOnline>(),
    };
    return kDefs;
}
