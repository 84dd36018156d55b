/*
 * Checks argument counts, converts arguments and hands finished function objects to a set. Call
 * rejects a short argument list, then goes to the virtual Run, which by default invokes the stored
 * operation.
 */
#include "zrt/lib_builtin.h"

CBuiltinFunction::CBuiltinFunction(const char* name, size_t needed, const char* missing,
                                   Operation operation)
    : CSystemFunction(name), m_needed(needed), m_missing(missing), m_operation(operation)
{
}

bool CBuiltinFunction::Call(std::vector<CArgRef>& args, CVariable& result)
{
    if (args.size() < m_needed)
        return ReportError("%s", m_missing);
    return Run(args, result);
}

bool CBuiltinFunction::Run(std::vector<CArgRef>& args, CVariable& result)
{
    // The constructor lets the operation default to null, so a subclass that passes none must
    // override Run.
    return m_operation(args, result);
}

std::vector<std::unique_ptr<CSystemFunction>> CreateBuiltins(std::span<const CBuiltinEntry> entries)
{
    std::vector<std::unique_ptr<CSystemFunction>> set;
    for (const CBuiltinEntry& e : entries)
        set.emplace_back(new CBuiltinFunction(e.name, e.needed, e.missing, e.operation));
    return set;
}

// The index is not checked here; the needed count tested in Call has to cover it.
CValue& ArgValue(std::vector<CArgRef>& args, size_t i)
{
    return args[i].Var().GetValue();
}

int32_t ArgInt(std::vector<CArgRef>& args, size_t i)
{
    return ArgValue(args, i).AsInt();
}

double ArgFloat(std::vector<CArgRef>& args, size_t i)
{
    return ArgValue(args, i).AsFloat();
}

const std::string& ArgString(std::vector<CArgRef>& args, size_t i)
{
    return ArgValue(args, i).AsString();
}

bool RegisterEach(CFunctionSet& set, std::vector<std::unique_ptr<CSystemFunction>> functions,
                  bool replace)
{
    // Ownership is released before Register runs, so the vector is left holding only null
    // pointers.
    for (auto& function : functions)
        set.Register(function.release(), replace);
    return true;
}
