// A level of the bundled episode, played by the program's own start-up and
// frame: bench_frame --level <data folder> <level> [seconds].
//
// The engine starts as the program does (its threads bound to the lowest
// processor of the mask, the loading screen, the "start" declarations and
// the front end's "main"), but the loading thread installs the play state at
// the given level (1 = the first) of episode 0 at difficulty "normal" instead
// of the front end. A scripted player then launches the ball and keeps the
// bottom board under the lowest ball. Frames are counted by a drawable above
// every layer. The loop is the program's own (frame, pacing to the display,
// window messages), so the figures are what a player sees:
// - frames drawn per second and the time between drawn frames (median, 95th
//   percentile, worst); the frame waits for a physics pass (every 20 ms) and
//   for the display's period;
// - the time a drawn frame takes (state step, draw list, present), which
//   says how many frames a second the machine could draw.
// Measuring starts 2 s after the level's "run" and ends after the given
// seconds (default 10) or when the level ends.
#include "api/api_links.h"
#include "api/saved_player_link.h"
#include "effects/effect_systems.h"
#include "engine/drawable.h"
#include "engine/engine.h"
#include "engine/game_state.h"
#include "engine/settings.h"
#include "frontend/play_state.h"
#include "frontend/save_links.h"
#include "platform/files.h"
#include "platform/gfx_device.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "world/ball.h"
#include "world/board.h"
#include "world/board_fire.h"
#include "world/body.h"
#include "world/brick.h"
#include "world/episodes.h"
#include "world/player.h"
#include "world/world.h"
#include "world/world_links.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;

std::atomic<int> g_level{0};

// Counts the frames drawn: the last entry of every drawn list.
class FrameProbe final : public CDrawable
{
  public:
    FrameProbe()
    {
        layer = INT_MAX;
        Engine().AddDrawable(this);
    }
    ~FrameProbe() override { Engine().RemoveDrawable(this); }
    void Draw() override { ++drawn; }
    std::atomic<long> drawn{0};
};

// The loading thread's last step: the game, as the main menu's "new game"
// starts it, but at the chosen level.
CGameState* StartLevel()
{
    CPlayer& player = Player();
    player.NewGame();
    player.episode = 0;
    player.level = g_level.load();
    const int lives = CEpisodeList::Instance().GetLives(0);
    if (lives >= 0)
        player.lives = lives;
    player.chosenEpisode = 0;
    player.SetDifficulty(1);
    // A bonus's first catch would open its hint window, which holds the game.
    player.hintsOn = false;
    return new CGamePlayState;
}

// Fires a held ball and puts the bottom board under the lowest ball in play,
// a little off its centre by turns so that the ball leaves at an angle.
void PlayerMove(long step)
{
    FireBoard(CBoard::kBottom);
    CScopedLock world(World().WorldLock());
    CScopedLock scene(Engine().SceneLock());
    CBoard* board = World().GetBoard(CBoard::kBottom);
    if (!board || board->dead)
        return;
    const CBall* lowest = nullptr;
    for (const CBall* b : World().Balls()) {
        if (!b->dead && b->inPlay &&
            (!lowest || b->Body().polygon.position.y > lowest->Body().polygon.position.y))
            lowest = b;
    }
    if (!lowest)
        return;
    const float offsets[] = {-30.0f, 20.0f, -15.0f, 35.0f};
    board->SetPosition(lowest->Body().polygon.position.x + offsets[step / 120 % 4], board->Y());
}

struct Figures {
    double median, p95, worst;
};

Figures Spread(std::vector<double> v)
{
    if (v.empty())
        return {0, 0, 0};
    std::sort(v.begin(), v.end());
    auto at = [&](double q) {
        return v[std::min(v.size() - 1, static_cast<std::size_t>(q * (v.size() - 1) + 0.5))];
    };
    return {at(0.5), at(0.95), v.back()};
}

double LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    double a = 0;
    in >> a;
    return a;
}

} // namespace

int RunLevelBench(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_frame --level <data folder> <level> [seconds]\n");
        return 2;
    }
    const std::filesystem::path data = std::filesystem::absolute(argv[2]);
    g_level = std::max(1, std::atoi(argv[3])) - 1;
    const double seconds = argc > 4 ? std::max(1.0, std::atof(argv[4])) : 10.0;
    // The per-user files (save file, key store) go to a folder of this run.
    const std::filesystem::path user =
        std::filesystem::temp_directory_path() / ("bench_level_" + std::to_string(getpid()));
    std::filesystem::create_directories(user);
    setenv("XDG_DATA_HOME", user.c_str(), 1);
    setenv("XDG_CONFIG_HOME", user.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (chdir(data.c_str()) != 0) {
        std::fprintf(stderr, "bench_frame: no data folder %s\n", data.c_str());
        return 2;
    }

    InstallWorldLinks();
    InstallEffectLinks();
    InstallApiLinks();
    InstallSaveFileLinks();
    LinkSavedPlayerFields();
    // As the program's entry does: every thread on the lowest processor.
    const int processor = platform::LowestProcessorOfProcess();
    if (processor >= 0)
        platform::PinProcessToProcessor(processor);
    CSettings::Instance().Load(platform::GetWorkingDirectory() + "/game.ini");
    Engine().SetFrontEndFactory(&StartLevel);
    if (!Engine().Init()) {
        std::fprintf(stderr, "bench_frame: the engine did not start\n");
        return 1;
    }
    FrameProbe probe;

    std::vector<double> between, drawing;
    long frames = 0, step = 0;
    Clock::time_point measureFrom{}, lastDrawn{}, end{};
    bool measuring = false, ended = false;
    int bricks = 0, balls = 0;
    const auto limit = Clock::now() + std::chrono::seconds(60);
    platform::Message msg;
    for (;;) {
        const auto before = Clock::now();
        const long drawnBefore = probe.drawn.load();
        Engine().Frame();
        const auto after = Clock::now();
        const bool drew = probe.drawn.load() != drawnBefore;
        if (Engine().Device())
            Engine().Device()->PaceFrame();
        while (Engine().Window() && Engine().Window()->PeekMessage(msg))
            Engine().WndProc(Engine().Window(), msg.message, msg.wParam, msg.lParam);

        const bool running = g_loadingFinished.load() && World().IsLevelRunning();
        if (running)
            PlayerMove(step++);
        if (!measuring && running && measureFrom == Clock::time_point{})
            measureFrom = Clock::now() + std::chrono::seconds(2);
        if (!measuring && measureFrom != Clock::time_point{} && Clock::now() >= measureFrom) {
            measuring = true;
            end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(seconds));
            measureFrom = Clock::now();
            lastDrawn = Clock::time_point{};
        }
        if (measuring) {
            if (!running || Player().level.load() != g_level.load()) {
                ended = true;
                break;
            }
            if (drew) {
                ++frames;
                drawing.push_back(
                    std::chrono::duration<double, std::milli>(after - before).count());
                if (lastDrawn != Clock::time_point{})
                    between.push_back(
                        std::chrono::duration<double, std::milli>(after - lastDrawn).count());
                lastDrawn = after;
            }
            if (Clock::now() >= end)
                break;
        }
        if (Clock::now() > limit) {
            std::fprintf(stderr, "bench_frame: the level did not start within 60 s\n");
            return 1;
        }
    }
    const double measured = std::chrono::duration<double>(Clock::now() - measureFrom).count();
    {
        CScopedLock scene(Engine().SceneLock());
        bricks = static_cast<int>(World().Bricks().size());
        balls = static_cast<int>(World().Balls().size());
    }
    const Figures gap = Spread(between), draw = Spread(drawing);
    const double fps = frames / measured;
    std::printf("bench_frame: level %d of \"%s\", %.1f s played%s, %d bricks and %d balls at "
                "the end (%s, processor %d for the game's threads, load average %.2f)\n",
                g_level.load() + 1, CEpisodeList::Instance().GetTitle(0).c_str(), measured,
                ended ? " until the level ended" : "", bricks, balls,
                SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?", processor,
                LoadAverage());
    std::printf("level: %.1f fps drawn (target >= 60): %s\n", fps,
                fps >= 60 ? "within target" : "UNDER TARGET");
    std::printf("level: between drawn frames %.2f ms median, %.2f ms 95th percentile, %.2f ms "
                "worst\n",
                gap.median, gap.p95, gap.worst);
    std::printf("level: a drawn frame takes %.2f ms median (%.0f fps possible), %.2f ms 95th "
                "percentile, %.2f ms worst\n",
                draw.median, draw.median > 0 ? 1000.0 / draw.median : 0.0, draw.p95, draw.worst);
    std::error_code ignored;
    std::filesystem::remove_all(user, ignored);
    std::fflush(stdout);
    // The engine's threads and statics go with the process.
    std::_Exit(0);
}
