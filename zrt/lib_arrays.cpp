/*
 * Implements the script functions that measure, empty and label arrays and edit their method
 * tables. A call passes the argument count check in CBuiltinFunction::Call, then
 * CArrayFunction::Run resolves the first argument to an array and hands it to the operation from
 * the function's table row. The operations keep no state between calls and work directly on the
 * array they are given.
 */
#include "zrt/lib_arrays.h"

#include "zrt/array_value.h"
#include "zrt/lib_builtin.h"
#include "zrt/vocabulary.h"

#include <string>

namespace
{

using ArrayOperation = bool (*)(CArrayValue& array, std::vector<CArgRef>& args, CVariable& result);

// A function whose first argument must be an array (seen through references).
class CArrayFunction : public CBuiltinFunction
{
  public:
    // Passes no operation to the base class, whose own pointer stays null; the Run override below
    // is what makes the object callable.
    CArrayFunction(const char* name, size_t needed, const char* missing, const char* notArray,
                   ArrayOperation operation)
        : CBuiltinFunction(name, needed, missing), m_notArray(notArray), m_operation(operation)
    {
    }

  protected:
    bool Run(std::vector<CArgRef>& args, CVariable& result) override
    {
        // Reading args[0] relies on Call having checked the count first, and on each table row
        // asking for at least one argument.
        CArrayValue* array = args[0].Var().GetArray();
        if (!array)
            return ReportError("%s", m_notArray);
        return m_operation(*array, args, result);
    }

  private:
    // Kept as a bare pointer, not a copy, so the text must outlive the object; the string literals
    // in the table do.
    const char* m_notArray;
    ArrayOperation m_operation;
};

bool Arsize(CArrayValue& array, std::vector<CArgRef>&, CVariable& result)
{
    // Counts elements only; labels and methods do not add to the size.
    result.SetInt(static_cast<int32_t>(array.GetElements().size()));
    return true;
}

// The in-methods stay.
bool Arclear(CArrayValue& array, std::vector<CArgRef>&, CVariable&)
{
    array.ClearElements();
    // Labels name element indexes, so any left behind would refer to elements that are gone.
    array.GetLabels().clear();
    array.GetMethods().clear();
    return true;
}

bool Arlabel(CArrayValue& array, std::vector<CArgRef>& args, CVariable&)
{
    // A copy, because ArgString returns a reference and the conversion of the next argument may
    // involve the same variable.
    const std::string name = ArgString(args, 1);
    array.SetLabel(name, ArgInt(args, 2));
    return true;
}

bool Ardellabel(CArrayValue& array, std::vector<CArgRef>& args, CVariable&)
{
    array.RemoveLabel(ArgString(args, 1));
    return true;
}

// The result is the answer: 1 with the index in out, or 0 with out unchanged;
// the call succeeds either way.
bool Argetlabel(CArrayValue& array, std::vector<CArgRef>& args, CVariable& result)
{
    // Only a placeholder: the value reaches the script only when the label was found.
    int32_t index = 0;
    const bool found = array.GetLabel(ArgString(args, 1), index);
    // out may be the array itself, so the array is not touched after it.
    if (found)
        args[2].Var().SetInt(index);
    result.SetInt(found ? 1 : 0);
    return true;
}

bool Arenum(CArrayValue& array, std::vector<CArgRef>& args, CVariable&)
{
    // Hands over the variable rather than its value, so that the enumeration works on the script's
    // own variable.
    array.EnumLabels(args[1].Var());
    return true;
}

bool Armethod(CArrayValue& array, std::vector<CArgRef>& args, CVariable&)
{
    // Copied so that the two texts stay independent even when a script passes one variable for
    // both.
    const std::string method = ArgString(args, 1);
    array.SetMethod(method, ArgString(args, 2));
    return true;
}

bool Ardelmethod(CArrayValue& array, std::vector<CArgRef>& args, CVariable&)
{
    array.RemoveMethod(ArgString(args, 1));
    return true;
}

// Looks in the method table only, not at the in-methods.
bool Argetmethod(CArrayValue& array, std::vector<CArgRef>& args, CVariable& result)
{
    // A local string, so the text does not depend on the array when args[2] is that same array and
    // gets overwritten.
    std::string function;
    const bool found = array.GetMethod(ArgString(args, 1), function);
    if (found)
        args[2].Var().SetString(function);
    result.SetInt(found ? 1 : 0);
    return true;
}

bool Arenummet(CArrayValue& array, std::vector<CArgRef>& args, CVariable&)
{
    array.EnumMethods(args[1].Var());
    return true;
}

// Appends with the array's own "+=" (so the value is copied as an append
// copies it) and labels the new element.
bool Armember(CArrayValue& array, std::vector<CArgRef>& args, CVariable& result)
{
    // Taken before the append, since the name may come from an element of the very array that is
    // about to grow.
    const std::string name = ArgString(args, 1);
    args[0].Var().BinaryOp(kOpAddAssign, args[2].Var(), result);
    // The size is read after the append, so the last index is size minus one: an array of 3
    // elements grows to 4 and the label gets index 3.
    array.SetLabel(name, static_cast<int32_t>(array.GetElements().size()) - 1);
    return true;
}

bool Arinmethod(CArrayValue& array, std::vector<CArgRef>& args, CVariable&)
{
    const std::string name = ArgString(args, 1);
    array.SetInMethod(name, ArgString(args, 2));
    return true;
}

bool Ardelinmethod(CArrayValue& array, std::vector<CArgRef>& args, CVariable&)
{
    array.RemoveInMethod(ArgString(args, 1));
    return true;
}

} // namespace

// Makes one CArrayFunction per table row, in row order; the caller owns the objects until it
// registers them.
std::vector<std::unique_ptr<CSystemFunction>> CreateArrayFunctions()
{
    struct Entry {
        const char* name;
        // Must be at least one more than the highest args index the operation reads, as the
        // operations do not check: Arlabel reads args[2], so its row says 3.
        size_t needed; // the array included
        const char* missing;
        const char* notArray;
        ArrayOperation operation;
    };
    static const Entry entries[] = {
        {"arsize", 1, "arsize: parameter needed!", "arsize: parameter can't be used as array!",
         Arsize},
        {"arclear", 1, "arclear: parameter needed!", "arclear: parameter can't be used as array!",
         Arclear},
        {"arlabel", 3, "arlabel: parameters needed!", "arlabel: parameter can't be used as array!",
         Arlabel},
        {"ardellabel", 2, "ardellabel: parameters needed!",
         "ardellabel: parameter can't be used as array!", Ardellabel},
        {"argetlabel", 3, "argetlabel: parameters needed!",
         "argetlabel: parameter can't be used as array!", Argetlabel},
        {"arenum", 2, "arenum: parameters needed!", "arenum: parameter can't be used as array!",
         Arenum},
        {"armethod", 3, "armethod: parameters needed!",
         "armethod: parameter can't be used as array!", Armethod},
        {"ardelmethod", 2, "ardelmethod: parameters needed!",
         "ardelmethod: parameter can't be used as array!", Ardelmethod},
        {"argetmethod", 3, "argetmethod: parameters needed!",
         "argetmethod: parameter can't be used as array!", Argetmethod},
        {"arenummet", 2, "arenummet: parameters needed!",
         "arenummet: parameter can't be used as array!", Arenummet},
        {"armember", 3, "armember: parameters needed!",
         "armember: parameter can't be used as array!", Armember},
        {"arinmethod", 3, "arinmethod: parameters needed!",
         "arinmethod: parameter can't be used as array!", Arinmethod},
        {"ardelinmethod", 2, "ardelinmethod: parameters needed!",
         "ardelinmethod: parameter can't be used as array!", Ardelinmethod},
    };
    std::vector<std::unique_ptr<CSystemFunction>> set;
    for (const Entry& e : entries)
        set.emplace_back(new CArrayFunction(e.name, e.needed, e.missing, e.notArray, e.operation));
    return set;
}

// A member of CFunctionSet defined here, next to the table it registers; replace is passed on
// unchanged for each function.
bool CFunctionSet::RegisterArrayFunctions(bool replace)
{
    return RegisterEach(*this, CreateArrayFunctions(), replace);
}
