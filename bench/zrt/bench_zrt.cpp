// Script run-time workloads run as scheduler passes (single-pass Run in a
// loop, without the scheduler's sleeps), and the same work in Lua 5.4 run
// by its interpreter in the same invocation. Prints nanoseconds per
// executed statement and the ZRT/Lua ratio per equivalent operation.
//
// To add a workload, append a row to Workloads(): its ZRT source (a main
// function doing `ops` operations), the Lua chunk doing the same, and an
// optional setup that registers host functions.
#include "zrt/engine.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <time.h>
#include <vector>

// Heap allocations of the whole program, so that each workload can show how
// many its statements make once it runs in steady state.
namespace
{
std::atomic<uint64_t> g_allocations{0};
}
void* operator new(size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n != 0 ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

namespace
{

class Nop : public CSystemFunction
{
  public:
    Nop() : CSystemFunction("nop") {}
    bool Call(std::vector<CArgRef>& args, CVariable& result) override
    {
        if (!args.empty())
            result.SetInt(args[0]->GetValue().AsInt());
        return true;
    }
};

struct Workload {
    const char* name;
    int ops;
    std::string zrt; // declares main
    std::string lua; // a chunk doing ops operations; `ops` is defined
    std::function<void(CZrtEngine&)> setup;
};

const std::vector<Workload>& Workloads()
{
    static const std::vector<Workload> w = {
        {"counting loop", 100000, "function main { int i; while (i < 100000) { i += 1; } }",
         "local i = 0 while i < ops do i = i + 1 end", nullptr},
        {"recursive call", 4181, // calls of fib(18)
         "function fib(n) { if (n < 2) { return (n); } call fib(n - 1); int a = retval[0]; "
         "call fib(n - 2); return (a + retval[0]); } function main { call fib(18); }",
         "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end "
         "fib(18)",
         nullptr},
        {"string building", 20000,
         "function main { int i; string s; while (i < 20000) { s += \"x\"; i += 1; if (i % 100 "
         "== 0) { s = \"\"; } } }",
         "local s = '' for i = 1, ops do s = s .. 'x' if i % 100 == 0 then s = '' end end",
         nullptr},
        {"array appends", 20000,
         "function main { array a; int i; while (i < 20000) { a += i; i += 1; } }",
         "local a = {} for i = 1, ops do a[#a + 1] = i end", nullptr},
        {"host calls", 50000,
         "function main { int i; int s; while (i < 50000) { s = nop(i); i += 1; } }",
         "local abs = math.abs local s = 0 for i = 1, ops do s = abs(i) end",
         [](CZrtEngine& e) { e.AddSystemFunction(new Nop, false); }},
    };
    return w;
}

// Processor time of this thread: Lua's os.clock() measures processor time
// too, so a loaded machine does not skew the ratio.
double CpuNs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

struct Result {
    double nsPerOp = 0;
    double nsPerStatement = 0;
};
std::map<std::string, Result> g_zrt;

class Discard : public CErrorHandler
{
  public:
    bool Report(const std::string& text) override
    {
        std::fprintf(stderr, "script error: %s\n", text.c_str());
        return true;
    }
};

void RunZrt(benchmark::State& state, const Workload& w)
{
    CZrtEngine::DestroyInstance();
    CZrtEngine& e = CZrtEngine::Instance();
    e.SetErrorMessageHandler(new Discard);
    e.SetPassSleep(false);
    if (w.setup)
        w.setup(e);
    if (!e.LoadSource(w.zrt)) {
        state.SkipWithError("source does not load");
        return;
    }
    double ns = 0;
    uint64_t statements = 0;
    uint64_t runs = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        const uint64_t before = e.StatementCount();
        const uint64_t allocationsBefore = g_allocations.load(std::memory_order_relaxed);
        const double t0 = CpuNs();
        e.PostCall("main", nullptr, {});
        do {
            e.Run(false, 0);
        } while (e.GetProcessCount() > 0);
        ns += CpuNs() - t0;
        // The first run fills the caches of tokens and blocks.
        if (runs != 0)
            allocations += g_allocations.load(std::memory_order_relaxed) - allocationsBefore;
        statements += e.StatementCount() - before;
        ++runs;
    }
    Result& r = g_zrt[w.name];
    r.nsPerOp = ns / (static_cast<double>(runs) * w.ops);
    r.nsPerStatement = ns / static_cast<double>(statements);
    state.counters["ns/stmt"] = r.nsPerStatement;
    state.counters["ns/op"] = r.nsPerOp;
    // Per statement after the first run (a posted call itself allocates).
    state.counters["allocs/stmt"] = runs > 1
                                        ? static_cast<double>(allocations) /
                                              (static_cast<double>(statements) * (runs - 1) / runs)
                                        : 0.0;
    CZrtEngine::DestroyInstance();
}

// Runs the chunk in lua5.4 until at least 0.3 s have passed; ns per op, or
// a negative number when Lua is not there.
double RunLua(const Workload& w)
{
    const std::string script =
        "local ops = " + std::to_string(w.ops) + "\nlocal function work()\n" + w.lua +
        "\nend\nwork()\nlocal n, t0 = 0, os.clock()\n"
        "repeat work() n = n + 1 until os.clock() - t0 > 0.3\n"
        "print(string.format('%.3f', (os.clock() - t0) * 1e9 / (n * ops)))\n";
    char path[] = "/tmp/bench_zrt_XXXXXX.lua";
    const int fd = mkstemps(path, 4);
    if (fd < 0)
        return -1;
    FILE* f = fdopen(fd, "w");
    std::fputs(script.c_str(), f);
    std::fclose(f);
    const std::string cmd = std::string("lua5.4 ") + path + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    double ns = -1;
    if (p) {
        if (std::fscanf(p, "%lf", &ns) != 1)
            ns = -1;
        pclose(p);
    }
    std::remove(path);
    return ns;
}

} // namespace

int main(int argc, char** argv)
{
    for (const Workload& w : Workloads())
        benchmark::RegisterBenchmark(w.name, [&w](benchmark::State& s) {
            RunZrt(s, w);
        })->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%-18s %12s %12s %12s %10s\n", "workload", "ZRT ns/stmt", "ZRT ns/op",
                "Lua ns/op", "ZRT/Lua");
    bool haveLua = true;
    for (const Workload& w : Workloads()) {
        auto it = g_zrt.find(w.name);
        if (it == g_zrt.end())
            continue;
        const double lua = RunLua(w);
        if (lua <= 0) {
            haveLua = false;
            std::printf("%-18s %12.1f %12.1f %12s %10s\n", w.name, it->second.nsPerStatement,
                        it->second.nsPerOp, "-", "-");
        } else {
            std::printf("%-18s %12.1f %12.1f %12.1f %10.1f\n", w.name, it->second.nsPerStatement,
                        it->second.nsPerOp, lua, it->second.nsPerOp / lua);
        }
    }
    if (!haveLua)
        std::printf("lua5.4 not found: bench/zrt/run.sh installs it for the comparison\n");
    return 0;
}
