// Built-in function calls: through the interpreter from a script loop, and
// directly through CSystemFunction::Call as the evaluator makes them.
#include "zrt/engine.h"
#include "zrt/lib_math.h"
#include "zrt/lib_strings.h"
#include "zrt/system_function.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Counts error messages, so that a script that fails is not timed as if it
// had run.
class CErrorCount : public CErrorHandler
{
  public:
    explicit CErrorCount(int* count) : m_count(count) {}
    bool Report(const std::string&) override
    {
        ++*m_count;
        return true;
    }

  private:
    int* m_count;
};

// A fresh run-time with the four built-in sets, as the host registers them.
CZrtEngine& FreshEngineWithBuiltins()
{
    CZrtEngine::DestroyInstance();
    CZrtEngine& engine = CZrtEngine::Instance();
    CFunctionSet::CreateMathInstance()->RegisterMathFunctions(false);
    CFunctionSet::CreateStringInstance()->RegisterStringFunctions(false);
    CFunctionSet::CreateSystemInstance()->RegisterSystemFunctions(false);
    CFunctionSet::CreateArrayInstance()->RegisterArrayFunctions(false);
    return engine;
}

// 1000 passes of a loop that makes five built-in calls each.
void BM_BuiltinCallsInScriptLoop(benchmark::State& state)
{
    CZrtEngine& engine = FreshEngineWithBuiltins();
    const std::string text = "int i = 0; int n = 0; string s; float f;"
                             "while (i < 1000) {"
                             "  s = itoa(i, 16); f = sqrt(itof(i)); s = ftoa(f, 2);"
                             "  n = n + strlen(s); i = i + 1;"
                             "}";
    int errors = 0;
    engine.SetErrorMessageHandler(new CErrorCount(&errors));
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.RunText(text, {}));
    if (errors != 0)
        state.SkipWithError("the script reported errors");
    state.SetItemsProcessed(state.iterations() * 5000);
    CZrtEngine::DestroyInstance();
}
BENCHMARK(BM_BuiltinCallsInScriptLoop)->Unit(benchmark::kMillisecond);

// One call with its arguments in temporaries, without the interpreter.
void BM_BuiltinCallDirect(benchmark::State& state, const char* name)
{
    auto strings = CreateStringFunctions();
    auto math = CreateMathFunctions();
    CSystemFunction* function = nullptr;
    for (auto* set : {&strings, &math}) {
        for (auto& f : *set) {
            if (f->Name() == name)
                function = f.get();
        }
    }
    CArgRef result;
    std::vector<CArgRef> args(2);
    const std::string n = name;
    if (n == "ftoa") {
        args[0]->SetFloat(3.14159);
        args[1]->SetInt(2);
    } else if (n == "itoa") {
        args[0]->SetInt(-123456);
        args[1]->SetInt(16);
    } else if (n == "strreplace") {
        args.emplace_back();
        args[0]->SetString("a text of some length");
        args[1]->SetInt(5);
        args[2]->SetString("XYZ");
    } else {
        args[0]->SetFloat(2.5);
        args[1]->SetFloat(3.5);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(function->Call(args, result.Var()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_BuiltinCallDirect, ftoa, "ftoa");
BENCHMARK_CAPTURE(BM_BuiltinCallDirect, itoa, "itoa");
BENCHMARK_CAPTURE(BM_BuiltinCallDirect, strreplace, "strreplace");
BENCHMARK_CAPTURE(BM_BuiltinCallDirect, pow, "pow");

} // namespace
