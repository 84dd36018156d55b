// libFuzzer harness: any byte sequence given as source text must end in
// error messages, never a crash, a hang or a sanitizer report. The input is
// tokenized, scanned for declarations, and every declared function is
// tokenized as a body would need it; the run-time is then thrown away.
#include "zrt/engine.h"
#include "zrt/script_function.h"
#include "zrt/tokenizer.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

class Discard : public CErrorHandler
{
  public:
    bool Report(const std::string&) override { return true; }
};

class Dummy : public CSystemFunction
{
  public:
    explicit Dummy(const char* name) : CSystemFunction(name) {}
    bool Call(std::vector<CArgRef>&, CVariable&) override { return true; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CZrtEngine& engine = CZrtEngine::Instance();
    engine.SetErrorMessageHandler(new Discard);
    engine.AddSystemFunction(new Dummy("strlen"), false);
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        std::list<CToken> list;
        CTokenSink sink(list);
        CTokenizer tokenizer(text);
        tokenizer.Run(sink);
    }
    engine.LoadSource(text);
    for (const auto& f : engine.ScriptFunctions())
        f->GetTokens()->Release();
    CZrtEngine::DestroyInstance();
    return 0;
}
