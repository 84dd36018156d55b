// Helpers of the built-in library tests: calling a function object through
// CSystemFunction::Call with argument temporaries, as the evaluator does, and
// reading back its result and the messages it reported.
#pragma once

#include "zrt/array_value.h"
#include "zrt/engine.h"
#include "zrt/system_function.h"
#include "zrt/variable.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace
{

// Collects every reported message text.
class CMessageLog : public CErrorHandler
{
  public:
    explicit CMessageLog(std::vector<std::string>* texts) : m_texts(texts) {}
    bool Report(const std::string& text) override
    {
        m_texts->push_back(text);
        return true;
    }

  private:
    std::vector<std::string>* m_texts;
};

// Installs a CMessageLog for its lifetime on a fresh run-time, which it
// destroys at the end so that no test leaves state for the next one.
class ReportedMessages
{
  public:
    ReportedMessages()
    {
        CZrtEngine::DestroyInstance();
        CZrtEngine::Instance().SetErrorMessageHandler(new CMessageLog(&texts));
    }
    ~ReportedMessages() { CZrtEngine::DestroyInstance(); }
    // The texts so far, joined by " | "; emptied.
    std::string Take()
    {
        std::string all;
        for (const std::string& t : texts)
            all += (all.empty() ? "" : " | ") + t;
        texts.clear();
        return all;
    }
    std::vector<std::string> texts;
};

// What a test passes: a value for a temporary, or a named variable that the
// argument references (so the function sees the script's own variable).
using TestArg = std::variant<int32_t, double, std::string, CVariable*>;

// A value as the tests compare it: "int 5", "float 0.5", "string 'ab'",
// "void", "array 2".
std::string Describe(CVariable& variable)
{
    CValue& v = variable.GetValue();
    char text[64];
    switch (v.Code()) {
    case kTypeInt:
        return "int " + std::to_string(v.AsInt());
    case kTypeFloat:
        if (std::isnan(v.AsFloat()))
            return "float nan"; // whatever its sign bit
        std::snprintf(text, sizeof text, "float %.17g", v.AsFloat());
        return text;
    case kTypeString:
        return "string '" + v.AsString() + "'";
    case kTypeVoid:
        return "void";
    case kTypeArray:
        return "array " + std::to_string(variable.GetArray()->GetElements().size());
    default:
        return std::string("type ") + v.TypeName();
    }
}

struct CallOutcome {
    bool ok;
    std::string result;   // Describe of the result variable
    std::string messages; // what was reported, joined by " | "
};

// Calls function with the arguments in temporaries and a fresh result
// temporary, as a script call would.
CallOutcome CallWith(CSystemFunction& function, const std::vector<TestArg>& values,
                     ReportedMessages& log)
{
    CArgRef result;
    std::vector<CArgRef> args;
    for (const TestArg& value : values) {
        CArgRef& arg = args.emplace_back();
        if (auto* i = std::get_if<int32_t>(&value))
            arg.Var().SetInt(*i);
        else if (auto* f = std::get_if<double>(&value))
            arg.Var().SetFloat(*f);
        else if (auto* s = std::get_if<std::string>(&value))
            arg.Var().SetString(*s);
        else
            arg.Var().SetRef(std::get<CVariable*>(value));
    }
    log.Take();
    const bool ok = function.Call(args, result.Var());
    return {ok, Describe(result.Var()), log.Take()};
}

// The function of that name among a set's objects, or null.
CSystemFunction* FindIn(const std::vector<std::unique_ptr<CSystemFunction>>& set,
                        const std::string& name)
{
    for (const auto& function : set) {
        if (function->Name() == name)
            return function.get();
    }
    return nullptr;
}

} // namespace
