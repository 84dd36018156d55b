// Shared fixture of the run-time tests: a fresh run-time per test with
// handlers that record every message and dump, a test clock, and the host
// function rec(...) that records the values it is given.
#pragma once

#include "zrt/array_value.h"
#include "zrt/engine.h"
#include "zrt/executable.h"
#include "zrt/system_function.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace zrt_test
{

inline std::vector<std::string>* g_messages = nullptr;
inline std::vector<std::string>* g_dumps = nullptr;
inline std::vector<std::string>* g_records = nullptr;
inline int g_now = 1000;
inline int g_tick = 1; // added to the clock at every reading
inline int g_pass = 0; // number of the pass RunPasses is making

inline int TestClock()
{
    g_now += g_tick;
    return g_now;
}

class Collector : public CErrorHandler
{
  public:
    explicit Collector(std::vector<std::string>*& sink) : m_sink(sink) {}
    bool Report(const std::string& text) override
    {
        if (m_sink)
            m_sink->push_back(text);
        return true;
    }

  private:
    std::vector<std::string>*& m_sink;
};

// "int:5", "float:2.5", "string:abc", "void", "array:[int:1,string:x]".
inline std::string Describe(CValue& v)
{
    char buf[64];
    switch (v.Code()) {
    case kTypeInt:
        std::snprintf(buf, sizeof buf, "int:%d", v.AsInt());
        return buf;
    case kTypeFloat:
        std::snprintf(buf, sizeof buf, "float:%g", v.AsFloat());
        return buf;
    case kTypeString:
        return "string:" + v.AsString();
    case kTypeVoid:
        return "void";
    case kTypeArray: {
        std::string s = "array:[";
        bool first = true;
        for (auto& e : static_cast<CArrayValue&>(v).GetElements()) {
            if (!first)
                s += ",";
            first = false;
            s += Describe(e->GetValue());
        }
        return s + "]";
    }
    default:
        return std::string("ref:") + v.TypeName();
    }
}

class RecordFunction : public CSystemFunction
{
  public:
    RecordFunction() : CSystemFunction("rec") {}
    bool Call(std::vector<CArgRef>& args, CVariable&) override
    {
        std::string s;
        for (size_t i = 0; i < args.size(); ++i) {
            if (i)
                s += " ";
            s += Describe(args[i]->GetValue());
        }
        if (g_records)
            g_records->push_back(s);
        return true;
    }
};

// fail(): returns false without a report.
class FailFunction : public CSystemFunction
{
  public:
    FailFunction() : CSystemFunction("fail") {}
    bool Call(std::vector<CArgRef>&, CVariable&) override { return false; }
};

// setout(x, v): writes v into its first argument (an output parameter).
class SetOutFunction : public CSystemFunction
{
  public:
    SetOutFunction() : CSystemFunction("setout") {}
    bool Call(std::vector<CArgRef>& args, CVariable& result) override
    {
        if (args.size() < 2)
            return ReportError("setout: parameters needed!");
        args[0]->SetInt(args[1]->GetValue().AsInt());
        result.SetInt(1);
        return true;
    }
};

// recp(x): records "p<pass>:" and the value.
class RecordPassFunction : public CSystemFunction
{
  public:
    RecordPassFunction() : CSystemFunction("recp") {}
    bool Call(std::vector<CArgRef>& args, CVariable&) override
    {
        if (g_records && !args.empty())
            g_records->push_back("p" + std::to_string(g_pass) + ":" +
                                 Describe(args[0]->GetValue()));
        return true;
    }
};

// tlabel(a, name, index) and tmethod(a, name, function): array tables.
class LabelFunction : public CSystemFunction
{
  public:
    LabelFunction() : CSystemFunction("tlabel") {}
    bool Call(std::vector<CArgRef>& args, CVariable&) override
    {
        CArrayValue* a = args.size() == 3 ? args[0]->GetArray() : nullptr;
        if (!a)
            return ReportError("tlabel: bad arguments!");
        a->SetLabel(args[1]->GetValue().AsString(), args[2]->GetValue().AsInt());
        return true;
    }
};
class MethodFunction : public CSystemFunction
{
  public:
    MethodFunction() : CSystemFunction("tmethod") {}
    bool Call(std::vector<CArgRef>& args, CVariable&) override
    {
        CArrayValue* a = args.size() == 3 ? args[0]->GetArray() : nullptr;
        if (!a)
            return ReportError("tmethod: bad arguments!");
        a->SetMethod(args[1]->GetValue().AsString(), args[2]->GetValue().AsString());
        return true;
    }
};

// brk() asks the scheduler for a break; killall() records what
// KillAllProcesses answers from inside a step.
class BreakFunction : public CSystemFunction
{
  public:
    BreakFunction() : CSystemFunction("brk") {}
    bool Call(std::vector<CArgRef>&, CVariable&) override
    {
        CZrtEngine::Instance().RequestBreak();
        return true;
    }
};
class KillAllFunction : public CSystemFunction
{
  public:
    KillAllFunction() : CSystemFunction("killall") {}
    bool Call(std::vector<CArgRef>&, CVariable& result) override
    {
        result.SetInt(CZrtEngine::Instance().KillAllProcesses() ? 1 : 0);
        return true;
    }
};

class ZrtTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        CZrtEngine::DestroyInstance();
        g_messages = &messages;
        g_dumps = &dumps;
        g_records = &records;
        g_now = 1000;
        g_tick = 1;
        CZrtEngine& e = CZrtEngine::Instance();
        e.SetErrorMessageHandler(new Collector(g_messages));
        e.SetErrorDumpHandler(new Collector(g_dumps));
        SetGetTimeFunc(TestClock);
        e.AddSystemFunction(new RecordFunction, false);
        e.AddSystemFunction(new FailFunction, false);
        e.AddSystemFunction(new SetOutFunction, false);
        e.AddSystemFunction(new RecordPassFunction, false);
        e.AddSystemFunction(new LabelFunction, false);
        e.AddSystemFunction(new MethodFunction, false);
        e.AddSystemFunction(new BreakFunction, false);
        e.AddSystemFunction(new KillAllFunction, false);
        g_pass = 0;
    }
    void TearDown() override
    {
        CZrtEngine::DestroyInstance();
        g_messages = nullptr;
        g_dumps = nullptr;
        g_records = nullptr;
    }

    CZrtEngine& Engine() { return CZrtEngine::Instance(); }

    // Loads the source, posts main and runs single passes until nothing is
    // left (at most maxPasses); returns the number of passes.
    int RunMain(const std::string& source, int maxPasses = 10000)
    {
        Engine().LoadSource(source);
        Engine().PostCall("main", nullptr, {});
        return RunPasses(maxPasses);
    }
    int RunPasses(int maxPasses)
    {
        int passes = 0;
        do {
            ++g_pass;
            Engine().Run(false, 0);
            ++passes;
        } while (Engine().GetProcessCount() > 0 && passes < maxPasses);
        return passes;
    }
    // Runs body as the text of function main.
    int RunBody(const std::string& body, int maxPasses = 10000)
    {
        return RunMain("function main {" + body + "}", maxPasses);
    }

    std::vector<std::string> messages;
    std::vector<std::string> dumps;
    std::vector<std::string> records;
};

} // namespace zrt_test
