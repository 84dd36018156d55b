/*
 * Writes out-parameters and array results through the script's own operators, so the conversion
 * rules of the run-time apply instead of a plain overwrite.
 */
#include "api/script_args.h"

#include "zrt/vocabulary.h"

#include <cstring>
#include <type_traits>

bool ScriptArgs::IsType(int i, const char* name) const
{
    // Has must come first, because Value does not check the index; an absent argument matches no
    // type.
    return Has(i) && std::strcmp(Value(i).TypeName(), name) == 0;
}

namespace
{

void Assign(CVariable& target, CVariable& value)
{
    // The operator needs somewhere to put its own result, which is not used.
    CVariable discard;
    target.BinaryOp(kOpAssign, value, discard);
}

template <class T> void Append(CVariable& array, T v)
{
    CVariable element;
    // Chosen by the C++ type, so ResultIntPair appends ints and ResultPair floats.
    if constexpr (std::is_integral_v<T>)
        element.SetInt(v);
    else
        element.SetFloat(v);
    CVariable discard;
    array.BinaryOp(kOpAddAssign, element, discard);
}

} // namespace

void ScriptArgs::OutAssign(int i, int32_t v) const
{
    CVariable value;
    value.SetInt(v);
    Assign(Var(i), value);
}

void ScriptArgs::OutAssign(int i, double v) const
{
    CVariable value;
    value.SetFloat(v);
    Assign(Var(i), value);
}

void ResultPair(CVariable& result, double a, double b)
{
    result.SetArray();
    Append(result, a);
    Append(result, b);
}

void ResultIntPair(CVariable& result, int32_t a, int32_t b)
{
    result.SetArray();
    Append(result, a);
    Append(result, b);
}
