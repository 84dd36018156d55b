/*
 * Lets scripts act on the engine itself: each function here forwards to the one CZrtEngine
 * instance, and those that report something turn the answer into a script value. They hold no
 * state of their own, so what one call changes, such as the process-group number, a later call
 * sees through the engine. CreateSystemFunctions ties the functions to their script names in a
 * table, and RegisterSystemFunctions adds them to a function set.
 */
#include "zrt/lib_system.h"

#include "zrt/engine.h"
#include "zrt/lib_builtin.h"

#include <string>

namespace
{

// Creates a void global unless one of that name exists; an existing one
// keeps its value.
bool Addglvar(std::vector<CArgRef>& args, CVariable& result)
{
    CZrtEngine::Instance().Globals().Add(ArgString(args, 0));
    // The result is 1 whether the global was created or was already there.
    result.SetInt(1);
    return true;
}

bool Delglvar(std::vector<CArgRef>& args, CVariable& result)
{
    // A copy, so that the name outlives the removal even if its text belongs to the global being
    // removed.
    const std::string name = ArgString(args, 0);
    result.SetInt(CZrtEngine::Instance().Globals().Remove(name) ? 1 : 0);
    return true;
}

bool Processcount(std::vector<CArgRef>&, CVariable& result)
{
    result.SetInt(static_cast<int32_t>(CZrtEngine::Instance().GetProcessCount()));
    return true;
}

bool Execcount(std::vector<CArgRef>&, CVariable& result)
{
    result.SetInt(static_cast<int32_t>(CZrtEngine::Instance().GetExecCount()));
    return true;
}

bool Nextprocessgroup(std::vector<CArgRef>& args, CVariable&)
{
    CZrtEngine::Instance().SetProcessGroup(ArgInt(args, 0));
    return true;
}

bool Getnextprocessgroup(std::vector<CArgRef>&, CVariable& result)
{
    result.SetInt(CZrtEngine::Instance().GetProcessGroup());
    return true;
}

// The call starts as a new process at the next pass of the scheduler; an
// unknown name is dropped then.
bool Spawnprocess(std::vector<CArgRef>& args, CVariable&)
{
    CZrtEngine::Instance().PostCall(ArgString(args, 0), nullptr, {});
    return true;
}

bool Getfunctiontext(std::vector<CArgRef>& args, CVariable& result)
{
    const CScriptFunction* function = CZrtEngine::Instance().FindFunction(ArgString(args, 0));
    // An unknown name and a function with an empty text look the same to the script.
    result.SetString(function ? function->Text() : std::string());
    return true;
}

} // namespace

std::vector<std::unique_ptr<CSystemFunction>> CreateSystemFunctions()
{
    // The count in a row must cover the highest argument index its function reads: Addglvar reads
    // index 0, so 1.
    static const CBuiltinEntry entries[] = {
        {"addglvar", 1, "addglvar: parameter needed!", Addglvar},
        {"delglvar", 1, "delglvar: parameter needed!", Delglvar},
        {"processcount", 0, "", Processcount},
        {"execcount", 0, "", Execcount},
        {"nextprocessgroup", 1, "nextprocessgroup: parameter needed!", Nextprocessgroup},
        {"getnextprocessgroup", 0, "", Getnextprocessgroup},
        {"spawnprocess", 1, "spawnprocess: parameter needed!", Spawnprocess},
        {"getfunctiontext", 1, "getfunctiontext: parameter needed!", Getfunctiontext},
    };
    return CreateBuiltins(entries);
}

bool CFunctionSet::RegisterSystemFunctions(bool replace)
{
    return RegisterEach(*this, CreateSystemFunctions(), replace);
}
