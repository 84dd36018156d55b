// The one reading and writing layer of the game's script functions: how an
// argument is read (through references, as an int, a float or a text), what
// an omitted optional argument becomes, and how results and out-parameters
// are written. Every game function goes through it, so these rules live in
// one place only.
#pragma once

#include "zrt/system_function.h"
#include "zrt/value.h"
#include "zrt/variable.h"

#include <cstdint>
#include <string>
#include <vector>

class ScriptArgs
{
  public:
    explicit ScriptArgs(std::vector<CArgRef>& args) : m_args(args) {}

    int Count() const { return static_cast<int>(m_args.size()); }
    bool Has(int i) const { return i < Count(); }

    // The value of argument i, followed through references.
    CValue& Value(int i) const { return m_args[static_cast<size_t>(i)]->GetValue(); }
    CVariable& Var(int i) const { return *m_args[static_cast<size_t>(i)]; }

    int32_t Int(int i) const { return Value(i).AsInt(); }
    // Narrowed to the 32-bit float the game objects keep.
    float Float(int i) const { return static_cast<float>(Value(i).AsFloat()); }
    double Double(int i) const { return Value(i).AsFloat(); }
    const std::string& String(int i) const { return Value(i).AsString(); }
    bool Flag(int i) const { return Int(i) != 0; }

    // Type checks compare the value's type name.
    bool IsType(int i, const char* name) const;
    bool IsVoid(int i) const { return IsType(i, "void"); }
    bool IsString(int i) const { return IsType(i, "string"); }
    bool IsArray(int i) const { return IsType(i, "array"); }

    // An optional argument: its default when absent.
    int32_t IntOr(int i, int32_t fallback) const { return Has(i) ? Int(i) : fallback; }
    float FloatOr(int i, float fallback) const { return Has(i) ? Float(i) : fallback; }
    bool FlagOr(int i, bool fallback) const { return Has(i) ? Flag(i) : fallback; }
    // An optional argument whose default holds also when it is void.
    bool Given(int i) const { return Has(i) && !IsVoid(i); }
    int32_t IntOrVoid(int i, int32_t fallback) const { return Given(i) ? Int(i) : fallback; }
    float FloatOrVoid(int i, float fallback) const { return Given(i) ? Float(i) : fallback; }
    bool FlagOrVoid(int i, bool fallback) const { return Given(i) ? Flag(i) : fallback; }

    // Out-parameters. OutInt makes the script's variable an int whatever it
    // held; OutAssign uses the script's "=" so the variable keeps its type
    // (and a void variable cannot take it: the run-time reports the operator).
    void OutInt(int i, int32_t v) const { Var(i).SetInt(v); }
    void OutAssign(int i, int32_t v) const;
    void OutAssign(int i, double v) const;

  private:
    std::vector<CArgRef>& m_args;
};

// Results. Truth values are the ints 1 and 0.
inline void ResultInt(CVariable& result, int32_t v)
{
    result.SetInt(v);
}
inline void ResultBool(CVariable& result, bool v)
{
    result.SetInt(v ? 1 : 0);
}
inline void ResultFloat(CVariable& result, double v)
{
    result.SetFloat(v);
}
inline void ResultString(CVariable& result, const std::string& v)
{
    result.SetString(v);
}
// A two-element array result ([x, y] or [vx, vy]): the result becomes an
// array (one it already holds keeps its elements) and each element is
// appended with the script's "+=".
void ResultPair(CVariable& result, double a, double b);
void ResultIntPair(CVariable& result, int32_t a, int32_t b);
