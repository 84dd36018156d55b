// libFuzzer harness for the interpreter: the input is loaded as source,
// every declared function is started as a process, and the scheduler makes
// a bounded number of passes. Scripts may fail in any way; the run-time
// must report, never crash, hang or trip a sanitizer.
#include "zrt/engine.h"
#include "zrt/script_function.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

class Discard : public CErrorHandler
{
  public:
    bool Report(const std::string&) override { return true; }
};

// echo(x...): reads every argument as a number, a text and a type name.
class Echo : public CSystemFunction
{
  public:
    Echo() : CSystemFunction("echo") {}
    bool Call(std::vector<CArgRef>& args, CVariable& result) override
    {
        for (auto& a : args) {
            CValue& v = a->GetValue();
            if (v.Code() == kTypeString)
                result.SetString(v.AsString());
            else if (v.Code() == kTypeInt || v.Code() == kTypeFloat)
                result.SetInt(v.AsInt());
        }
        return !args.empty();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CZrtEngine& engine = CZrtEngine::Instance();
    engine.SetErrorMessageHandler(new Discard);
    engine.SetErrorDumpHandler(new Discard);
    engine.SetPassSleep(false);
    engine.AddSystemFunction(new Echo, false);
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine.LoadSource(text);
    std::vector<std::string> names;
    for (const auto& f : engine.ScriptFunctions())
        names.push_back(f->Name());
    for (const auto& n : names)
        engine.PostCall(n, nullptr, {});
    // Scripts may loop or start processes without end: the run is bounded
    // by passes, live processes and executed statements.
    const uint64_t start = engine.StatementCount();
    for (int pass = 0; pass < 64; ++pass) {
        engine.Run(false, 0);
        if (engine.GetProcessCount() == 0 || engine.GetProcessCount() > 2000 ||
            engine.StatementCount() - start > 20000)
            break;
    }
    engine.KillAllProcesses();
    CZrtEngine::DestroyInstance();
    return 0;
}
