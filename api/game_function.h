// How a game script function is written and made. Each function is a small
// struct named after its script name, holding its minimum argument count, an
// optional preset result and its body:
//
//     struct RGB : GameFunction<3> {
//         static constexpr const char* kName = "RGB";
//         static bool Run(ScriptArgs& a, CVariable& result);
//     };
//
// CScriptCall<F> is the run-time's function object of F (one class per
// function, no state of its own). Its Call sets the preset, returns true
// without doing anything when fewer than the minimum arguments came, and
// otherwise runs the body. A body returns false only where a type check
// fails the statement; every other outcome is true.
//
// A family (the functions of one kind) lists its functions in a table of
// GameFunctionDef; the registration walks the fixed order of all names and
// takes each from whichever family defines it (see registration.cpp).
#pragma once

#include "api/script_args.h"

#include "zrt/system_function.h"

#include <span>

template <int Min> struct GameFunction {
    static constexpr int kMin = Min;
    // No preset: the result stays as the run-time passed it.
    static void Preset(CVariable&) {}
};

template <class F> class CScriptCall final : public CSystemFunction
{
  public:
    CScriptCall() : CSystemFunction(F::kName) {}
    bool Call(std::vector<CArgRef>& args, CVariable& result) override
    {
        F::Preset(result);
        if (static_cast<int>(args.size()) < F::kMin)
            return true;
        ScriptArgs a(args);
        return F::Run(a, result);
    }
};

struct GameFunctionDef {
    const char* name;
    CSystemFunction* (*make)();
};

template <class F> CSystemFunction* MakeScriptCall()
{
    return new CScriptCall<F>;
}

template <class F> constexpr GameFunctionDef Def()
{
    return {F::kName, &MakeScriptCall<F>};
}

using GameFunctionFamily = std::span<const GameFunctionDef>;
