// Time from starting the program to the first frame of its main menu, and the
// program's peak resident memory, over several runs on an X display.
//
// Each run copies the data folder (its game.ini with the log on and written
// at once, the joystick off) into a fresh folder, starts the program there
// with a fresh, empty XDG_DATA_HOME (so every run is a first start: the save
// file is made anew) and XDG_CONFIG_HOME (the program's key store stays out
// of the home folder), and watches:
// - log.txt, each new line stamped with the time it appeared;
// - the screen, read through MIT-SHM every few milliseconds and kept as a
//   grid of sample points whenever it changed;
// - the window, found by the process id it carries.
// From the moment the window shows, the space key is pressed every 50 ms, as
// an impatient player presses through the logos (a typed character skips
// them and the main menu passes it over; a click would land wherever the
// game's own pointer is, perhaps on a button); keys before the front end runs
// go nowhere. The presses stop when the front end logs "Menu: main menu".
// Once the screen has stood still for 1.5 s after loading (or 8 s have
// passed), its last picture is the settled main menu; the menu's first frame
// is the first picture after the "Loaded:" log line that matches it at most
// sample points. The peak resident memory is the process's VmHWM read then.
//
// Usage (inside an X session with a window manager, see run.sh):
//   bench_startup [-v] [-c cpus] <tessarine binary> <data folder> [runs]
// (7 runs by default).
// -v prints each run's log lines with the time they appeared and the times
// the screen changed. -c LIST starts the program on those processors only
// (through taskset): the program binds its own threads to the lowest one of
// its mask, and on a shared machine other copies of it may already crowd the
// machine's first processor.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kGridX = 32, kGridY = 24;
constexpr int kPollMs = 4;
constexpr int kKeyEveryMs = 50;
constexpr double kStillMs = 1500, kSettleLimitMs = 8000, kRunLimitMs = 60000;
constexpr double kMenuMatch = 0.8; // share of sample points equal to the menu's
constexpr int kChannelTolerance = 24;
constexpr double kMenuTargetMs = 1000, kMemoryTargetMb = 150;

// -v: every log line with the time it appeared, and the picture changes.
bool g_verbose = false;
// -c: the processors the program is started on ("" for all).
std::string g_cpus;

double Ms(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    double a = 0, b = 0, c = 0;
    in >> a >> b >> c;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", a, b, c);
    return text;
}

// A kB field of /proc/<pid>/status, or -1.
long StatusKb(pid_t pid, const char* field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return -1;
}

// game.ini with the log on at once and no joystick, as the test runs set it.
bool PrepareIni(const fs::path& ini)
{
    std::ifstream in(ini);
    if (!in)
        return false;
    std::string out, line;
    while (std::getline(in, line)) {
        if (line.rfind("Work=", 0) == 0)
            line = "Work=true";
        else if (line.rfind("ImmedWrite=", 0) == 0)
            line = "ImmedWrite=true";
        else if (line.rfind("usejoystick=", 0) == 0)
            line = "usejoystick=false";
        out += line + "\n";
    }
    in.close();
    std::ofstream(ini, std::ios::trunc) << out;
    return true;
}

class ScreenWatch
{
  public:
    ~ScreenWatch()
    {
        if (m_image) {
            XShmDetach(m_display, &m_shm);
            XDestroyImage(m_image);
            shmdt(m_shm.shmaddr);
        }
        if (m_display)
            XCloseDisplay(m_display);
    }

    bool Open()
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display || !XShmQueryExtension(m_display))
            return false;
        const int screen = DefaultScreen(m_display);
        m_root = RootWindow(m_display, screen);
        m_width = DisplayWidth(m_display, screen);
        m_height = DisplayHeight(m_display, screen);
        m_image = XShmCreateImage(m_display, DefaultVisual(m_display, screen),
                                  DefaultDepth(m_display, screen), ZPixmap, nullptr, &m_shm,
                                  m_width, m_height);
        if (!m_image)
            return false;
        m_shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(m_image->bytes_per_line) * m_height,
                             IPC_CREAT | 0600);
        if (m_shm.shmid < 0)
            return false;
        m_shm.shmaddr = m_image->data = static_cast<char*>(shmat(m_shm.shmid, nullptr, 0));
        m_shm.readOnly = False;
        // Marked for removal at once: it goes when both sides detach.
        const bool attached = XShmAttach(m_display, &m_shm);
        XSync(m_display, False);
        shmctl(m_shm.shmid, IPC_RMID, nullptr);
        m_pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
        m_clientsAtom = XInternAtom(m_display, "_NET_CLIENT_LIST", False);
        return attached;
    }

    // The grid of sample points of the screen as it is now.
    bool Sample(std::vector<std::uint32_t>& out)
    {
        if (!XShmGetImage(m_display, m_root, m_image, 0, 0, AllPlanes))
            return false;
        out.resize(kGridX * kGridY);
        for (int gy = 0; gy < kGridY; ++gy)
            for (int gx = 0; gx < kGridX; ++gx) {
                const int x = (2 * gx + 1) * m_width / (2 * kGridX);
                const int y = (2 * gy + 1) * m_height / (2 * kGridY);
                out[gy * kGridX + gx] =
                    static_cast<std::uint32_t>(XGetPixel(m_image, x, y)) & 0xFFFFFFu;
            }
        return true;
    }

    // Whether a window managed by the window manager belongs to pid and is
    // shown.
    // The window is the program's; 0 while none is shown.
    Window ShownWindow(pid_t pid)
    {
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        Window shown = 0;
        if (XGetWindowProperty(m_display, m_root, m_clientsAtom, 0, 1024, False, XA_WINDOW, &type,
                               &format, &count, &after, &data) == Success &&
            data) {
            const auto* windows = reinterpret_cast<const Window*>(data);
            for (unsigned long i = 0; i < count && !shown; ++i)
                if (PidOf(windows[i]) == pid && Viewable(windows[i]))
                    shown = windows[i];
            XFree(data);
        }
        return shown;
    }

  private:
    long PidOf(Window w)
    {
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(m_display, w, m_pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                               &count, &after, &data) == Success &&
            data) {
            if (count == 1)
                pid = static_cast<long>(*reinterpret_cast<const unsigned long*>(data));
            XFree(data);
        }
        return pid;
    }

    bool Viewable(Window w)
    {
        XWindowAttributes a;
        return XGetWindowAttributes(m_display, w, &a) && a.map_state == IsViewable;
    }

    Display* m_display = nullptr;
    Window m_root = 0;
    int m_width = 0, m_height = 0;
    XImage* m_image = nullptr;
    XShmSegmentInfo m_shm{};
    Atom m_pidAtom = 0, m_clientsAtom = 0;
};

// Picture distance: the share of sample points within the tolerance.
double Match(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    int same = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        bool close = true;
        for (int shift = 0; shift < 24; shift += 8) {
            const int ca = static_cast<int>((a[i] >> shift) & 0xFF);
            const int cb = static_cast<int>((b[i] >> shift) & 0xFF);
            close = close && std::abs(ca - cb) <= kChannelTolerance;
        }
        same += close;
    }
    return a.empty() ? 0 : static_cast<double>(same) / a.size();
}

bool Dark(const std::vector<std::uint32_t>& s)
{
    return std::all_of(s.begin(), s.end(), [](std::uint32_t p) {
        return ((p >> 16) & 0xFF) <= 8 && ((p >> 8) & 0xFF) <= 8 && (p & 0xFF) <= 8;
    });
}

struct Picture {
    double ms;
    std::vector<std::uint32_t> samples;
};

struct Run {
    double windowMs = -1, engineMs = -1, loadedMs = -1, blackMs = -1, pictureMs = -1, menuMs = -1;
    long peakKb = -1;
    std::string failure;
};

// Runs `command` in the background; a finished one is reaped by Reap.
pid_t Spawn(const std::vector<std::string>& command, const char* outPath = "/dev/null")
{
    std::vector<char*> argv;
    for (const std::string& s : command)
        argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool Exited(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

void Stop(pid_t pid)
{
    if (Exited(pid))
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (Exited(pid))
            return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

Run RunOnce(ScreenWatch& screen, const fs::path& binary, const fs::path& data, const fs::path& work)
{
    Run run;
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work / "user-data");
    fs::copy(data, work / "data", fs::copy_options::recursive, ec);
    if (ec || !PrepareIni(work / "data" / "game.ini")) {
        run.failure = "cannot copy the data folder";
        return run;
    }
    setenv("XDG_DATA_HOME", (work / "user-data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (work / "user-data").c_str(), 1);
    const fs::path logPath = work / "data" / "log.txt";
    const std::string stderrPath = (work / "stderr.txt").string();

    const auto start = Clock::now();
    if (chdir((work / "data").c_str()) != 0) {
        run.failure = "cannot enter the data folder";
        return run;
    }
    // taskset replaces itself with the program: the process id stays.
    const pid_t pid = g_cpus.empty()
                          ? Spawn({binary.string()}, stderrPath.c_str())
                          : Spawn({"taskset", "-c", g_cpus, binary.string()}, stderrPath.c_str());
    if (pid < 0) {
        run.failure = "cannot start the program";
        return run;
    }

    std::vector<Picture> pictures;
    std::vector<std::uint32_t> now;
    std::string logTail;
    std::ifstream log;
    pid_t presser = -1;
    Window window = 0;
    bool menuLogged = false;
    double lastKey = -1e9, lastChange = 0;
    for (;;) {
        const double t = Ms(start);
        if (Exited(pid)) {
            run.failure = "the program ended (see " + stderrPath + ")";
            break;
        }
        if (t > kRunLimitMs) {
            run.failure = "no main menu within 60 s";
            break;
        }

        // New log lines, stamped now.
        if (!log.is_open())
            log.open(logPath);
        if (log.is_open()) {
            std::string chunk(4096, '\0');
            for (;;) {
                log.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                const std::streamsize got = log.gcount();
                if (got <= 0)
                    break;
                logTail.append(chunk.data(), static_cast<size_t>(got));
            }
            log.clear();
            size_t newline;
            while ((newline = logTail.find('\n')) != std::string::npos) {
                const std::string line = logTail.substr(0, newline);
                logTail.erase(0, newline + 1);
                if (g_verbose)
                    std::printf("  %7.1f  %s\n", t, line.c_str());
                if (run.engineMs < 0 && line.find("+ Engine init OK") != std::string::npos)
                    run.engineMs = t;
                if (run.loadedMs < 0 && line.find("Loaded: ") != std::string::npos)
                    run.loadedMs = t;
                if (line.find("Menu: main menu") != std::string::npos)
                    menuLogged = true;
            }
        }

        if (!window && (window = screen.ShownWindow(pid)) != 0)
            run.windowMs = t;
        if (window && !menuLogged && t - lastKey >= kKeyEveryMs) {
            if (presser > 0 && Exited(presser))
                presser = -1;
            if (presser < 0) {
                // The key goes to the focused window: ask for the focus each time.
                presser =
                    Spawn({"xdotool", "windowactivate", std::to_string(window), "key", "space"});
                lastKey = t;
            }
        }

        if (screen.Sample(now) && (pictures.empty() || now != pictures.back().samples)) {
            pictures.push_back({t, now});
            lastChange = t;
        }
        // Settled: a picture drawn after loading that has stood still.
        if (run.loadedMs >= 0 && !pictures.empty() && pictures.back().ms > run.loadedMs &&
            !Dark(pictures.back().samples) &&
            (t - lastChange >= kStillMs || t - run.loadedMs >= kSettleLimitMs)) {
            run.peakKb = StatusKb(pid, "VmHWM");
            if (run.peakKb < 0)
                run.failure = "the program ended while the menu settled (see " + stderrPath + ")";
            break;
        }
        usleep(kPollMs * 1000);
    }
    if (presser > 0)
        waitpid(presser, nullptr, 0);
    Stop(pid);
    if (chdir("/") != 0)
        run.failure = "cannot leave the data folder";
    if (!run.failure.empty())
        return run;

    // The settled picture is the menu; its first frame is the earliest
    // picture after loading that matches it.
    const std::vector<std::uint32_t>& menu = pictures.back().samples;
    for (const Picture& p : pictures) {
        if (p.ms < run.loadedMs)
            continue;
        if (run.blackMs < 0 && Dark(p.samples))
            run.blackMs = p.ms;
        else if (run.blackMs >= 0 && run.pictureMs < 0 && !Dark(p.samples))
            run.pictureMs = p.ms;
        if (g_verbose)
            std::printf("  %7.1f  picture: %.2f of the menu's points%s\n", p.ms,
                        Match(p.samples, menu), Dark(p.samples) ? ", dark" : "");
        if (Match(p.samples, menu) >= kMenuMatch) {
            run.menuMs = p.ms;
            break;
        }
    }
    if (run.menuMs < 0) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "no picture after loading matched the settled one (%zu pictures, the "
                      "last at %.0f ms, loaded at %.0f ms)",
                      pictures.size(), pictures.back().ms, run.loadedMs);
        run.failure = text;
        return run;
    }
    fs::remove_all(work, ec);
    return run;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// "median (min .. max)".
std::string Spread(const std::vector<double>& v, const char* unit, int digits = 0)
{
    char text[128];
    std::snprintf(text, sizeof text, "%.*f %s (%.*f .. %.*f)", digits, Median(v), unit, digits,
                  *std::min_element(v.begin(), v.end()), digits,
                  *std::max_element(v.begin(), v.end()));
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    for (;;) {
        if (argc > 1 && std::strcmp(argv[1], "-v") == 0) {
            g_verbose = true;
            --argc;
            ++argv;
        } else if (argc > 2 && std::strcmp(argv[1], "-c") == 0) {
            g_cpus = argv[2];
            argc -= 2;
            argv += 2;
        } else {
            break;
        }
    }
    if (argc < 3) {
        std::fprintf(
            stderr,
            "usage: bench_startup [-v] [-c cpus] <tessarine binary> <data folder> [runs]\n");
        return 2;
    }
    const fs::path binary = fs::absolute(argv[1]);
    const fs::path data = fs::absolute(argv[2]);
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
    if (!fs::exists(binary) || !fs::exists(data / "game.ini")) {
        std::fprintf(stderr, "bench_startup: no program at %s or no game.ini in %s\n",
                     binary.c_str(), data.c_str());
        return 2;
    }
    // The program must open a window on this display, and make no sound.
    unsetenv("SDL_VIDEODRIVER");
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ScreenWatch screen;
    if (!screen.Open()) {
        std::fprintf(stderr, "bench_startup: no X display with MIT-SHM (DISPLAY=%s)\n",
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        return 2;
    }
    const fs::path work = fs::temp_directory_path() / ("bench_startup_" + std::to_string(getpid()));

    std::printf(
        "bench_startup: %d runs of %s in a copy of %s, fresh XDG_DATA_HOME each; "
        "the space key every %d ms from the window's showing skips the logos; processors %s; "
        "load average %s\n",
        runs, binary.c_str(), data.c_str(), kKeyEveryMs, g_cpus.empty() ? "all" : g_cpus.c_str(),
        LoadAverage().c_str());
    std::printf("%4s %9s %9s %9s %9s %9s %9s %9s\n", "run", "window", "init", "loaded", "black",
                "picture", "menu ms", "peak MB");
    std::vector<double> menus, peaks;
    for (int i = 0; i < runs; ++i) {
        const Run r = RunOnce(screen, binary, data, work);
        if (!r.failure.empty()) {
            std::printf("%4d failed: %s\n", i + 1, r.failure.c_str());
            continue;
        }
        const double mb = r.peakKb / 1024.0;
        std::printf("%4d %9.0f %9.0f %9.0f %9.0f %9.0f %9.0f %9.1f\n", i + 1, r.windowMs,
                    r.engineMs, r.loadedMs, r.blackMs, r.pictureMs, r.menuMs, mb);
        menus.push_back(r.menuMs);
        peaks.push_back(mb);
    }
    std::printf("(window: shown; init: \"+ Engine init OK\" in log.txt; loaded: \"Loaded:\" in "
                "log.txt; black: the loading screen gone; picture: the first picture after it; "
                "menu: the main menu's first frame; times from the start, +/- %d ms)\n",
                kPollMs);
    if (menus.empty()) {
        std::printf("bench_startup: no run reached the main menu\n");
        return 1;
    }
    const double menu = Median(menus), peak = Median(peaks);
    std::printf("to the main menu: %s (target < %.0f ms): %s\n", Spread(menus, "ms").c_str(),
                kMenuTargetMs, menu < kMenuTargetMs ? "within target" : "OVER TARGET");
    std::printf("peak resident memory: %s (target < %.0f MB): %s\n", Spread(peaks, "MB", 1).c_str(),
                kMemoryTargetMb, peak < kMemoryTargetMb ? "within target" : "OVER TARGET");
    std::printf("load average after the runs: %s\n", LoadAverage().c_str());
    return menus.size() == static_cast<size_t>(runs) ? 0 : 1;
}
