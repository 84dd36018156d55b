/*
 * Gives scripts their math functions: CreateMathFunctions makes one object per script name, and
 * RegisterMathFunctions passes the list to RegisterEach. A call on a float function reads its
 * arguments as doubles, runs a C library function through a stored pointer and writes the answer
 * to result. abs and ftoi go through zrt's integer helpers, so that extreme values have a defined
 * outcome. The random functions differ in having state: each object steps its own 32-bit seed and
 * counts its calls to know when to replace that seed from the clock.
 */
#include "zrt/lib_math.h"

#include "zrt/crt.h"
#include "zrt/lib_builtin.h"
#include "zrt/numeric.h"

#include <cmath>

// Scripts compare with NaN and read infinities back (log(0), sqrt(-1)); a
// fast-math build would fold those away.
#ifdef __FAST_MATH__
#error "the math set needs IEEE semantics: build without -ffast-math"
#endif

CRandomFunction::CRandomFunction(const char* name, int32_t startMultiplier, bool absolute)
    : CSystemFunction(name), m_absolute(absolute)
{
    // This reseeds the C library's generator of this thread as well: whatever
    // draws from it afterwards continues from this seed.
    crt::Srand(static_cast<uint32_t>(crt::Time()) * crt::TickCount());
    // Unsigned arithmetic wraps modulo 2^32, where a signed product could overflow. With r = 1,
    // rand starts at 214750613 + 2531011 = 217281624.
    const uint32_t r = static_cast<uint32_t>(crt::Rand());
    m_seed = r * static_cast<uint32_t>(startMultiplier) + 2531011u;
}

void CRandomFunction::Seed(int32_t seed)
{
    // A negative seed keeps its bit pattern. With the count at zero, the next 50 values depend on
    // the seed alone and can be repeated.
    m_seed = static_cast<uint32_t>(seed);
    m_calls = 0;
}

int32_t CRandomFunction::Next()
{
    // The 51st call replaces the seed and then still takes the step below, so the product of the
    // two clocks is stepped once before it is returned.
    if (++m_calls > 50) {
        m_seed = (static_cast<uint32_t>(crt::Clock()) + 10u) * static_cast<uint32_t>(crt::Time());
        m_calls = 0;
    }
    // Wraps modulo 2^32: seed 1 gives 46790624, and seed 0xFFFFFFFF gives 25315011 - 21475613 =
    // 3839398.
    m_seed = m_seed * 21475613u + 25315011u;
    // Only the returned value loses its sign; m_seed keeps all its bits, so rand and arand given
    // the same seed stay in step.
    const int32_t value = static_cast<int32_t>(m_seed);
    // The most negative value has no positive counterpart and stays as it is.
    return m_absolute && value < 0 ? zrt::WrapNeg(value) : value;
}

bool CRandomFunction::Call(std::vector<CArgRef>&, CVariable& result)
{
    result.SetInt(Next());
    return true;
}

namespace
{

// Functions of one float argument, or two, that map to the C library.
class CFloatFunction : public CBuiltinFunction
{
  public:
    // Leaves m_two null, which is how Run knows to read one argument and call m_one.
    CFloatFunction(const char* name, const char* missing, double (*one)(double))
        : CBuiltinFunction(name, 1, missing), m_one(one)
    {
    }
    CFloatFunction(const char* name, const char* missing, double (*two)(double, double))
        : CBuiltinFunction(name, 2, missing), m_two(two)
    {
    }

  protected:
    bool Run(std::vector<CArgRef>& args, CVariable& result) override
    {
        const double x = ArgFloat(args, 0);
        result.SetFloat(m_two ? m_two(x, ArgFloat(args, 1)) : m_one(x));
        return true;
    }

  private:
    double (*m_one)(double) = nullptr;
    double (*m_two)(double, double) = nullptr;
};

bool Abs(std::vector<CArgRef>& args, CVariable& result)
{
    const int32_t n = ArgInt(args, 0);
    result.SetInt(n < 0 ? zrt::WrapNeg(n) : n);
    return true;
}

bool Fabs(std::vector<CArgRef>& args, CVariable& result)
{
    result.SetFloat(std::fabs(ArgFloat(args, 0)));
    return true;
}

bool Ftoi(std::vector<CArgRef>& args, CVariable& result)
{
    // 4294967301.0 gives 5, since only the low 32 bits remain; NaN and infinities give 0, the low
    // half of INT64_MIN.
    result.SetInt(zrt::FloatToIntLow32(ArgFloat(args, 0)));
    return true;
}

bool Itof(std::vector<CArgRef>& args, CVariable& result)
{
    result.SetFloat(ArgInt(args, 0));
    return true;
}

// The overloaded <cmath> names need a definite type to become pointers.
double Log(double x)
{
    return std::log(x);
}
double Log10(double x)
{
    return std::log10(x);
}
double Pow(double x, double y)
{
    return std::pow(x, y);
}
double Exp(double x)
{
    return std::exp(x);
}
double Sqrt(double x)
{
    return std::sqrt(x);
}
double Cos(double x)
{
    return std::cos(x);
}
double Cosh(double x)
{
    return std::cosh(x);
}
double Acos(double x)
{
    return std::acos(x);
}
double Sin(double x)
{
    return std::sin(x);
}
double Sinh(double x)
{
    return std::sinh(x);
}
double Asin(double x)
{
    return std::asin(x);
}
double Tan(double x)
{
    return std::tan(x);
}
double Tanh(double x)
{
    return std::tanh(x);
}
double Atan(double x)
{
    return std::atan(x);
}
double Ceil(double x)
{
    return std::ceil(x);
}
double Floor(double x)
{
    return std::floor(x);
}
double Hypot(double x, double y)
{
    // Squares too large for a double do no harm on the way: 3e200 and 4e200 give 5e200.
    return std::hypot(x, y);
}

} // namespace

std::vector<std::unique_ptr<CSystemFunction>> CreateMathFunctions()
{
    std::vector<std::unique_ptr<CSystemFunction>> set;
    // The set takes ownership of each raw pointer as it is added.
    auto add = [&set](CSystemFunction* function) { set.emplace_back(function); };
    auto float1 = [&add](const char* name, const char* missing, double (*f)(double)) {
        add(new CFloatFunction(name, missing, f));
    };
    // The two start multipliers differ in one digit on purpose.
    add(new CRandomFunction("rand", 214750613, false));
    add(new CRandomFunction("arand", 214751613, true));
    float1("log", "log: parameter needed!", Log);
    float1("log10", "log10: parameter needed!", Log10);
    // Takes two doubles, so it cannot go through float1, whose pointer type has one.
    add(new CFloatFunction("pow", "pow: need 2 parameters!", Pow));
    float1("exp", "exp: parameter needed!", Exp);
    float1("sqrt", "sqrt: parameter needed!", Sqrt);
    // abs, ftoi and itof have an integer as argument, result or both, which CFloatFunction does
    // not handle.
    add(new CBuiltinFunction("abs", 1, "abs: parameter needed!", Abs));
    add(new CBuiltinFunction("fabs", 1, "fabs: parameter needed!", Fabs));
    add(new CBuiltinFunction("ftoi", 1, "ftoi: parameter needed!", Ftoi));
    add(new CBuiltinFunction("itof", 1, "itof: parameter needed!", Itof));
    float1("cos", "cos: parameter needed!", Cos);
    float1("cosh", "cosh: parameter needed!", Cosh);
    float1("acos", "acos: parameter needed!", Acos);
    float1("sin", "sin: parameter needed!", Sin);
    float1("sinh", "sinh: parameter needed!", Sinh);
    float1("asin", "asin: parameter needed!", Asin);
    float1("tan", "tan: parameter needed!", Tan);
    float1("tanh", "tanh: parameter needed!", Tanh);
    float1("atan", "atan: parameter needed!", Atan);
    float1("ceil", "ceil: parameter needed!", Ceil);
    float1("floor", "floor: parameter needed!", Floor);
    add(new CFloatFunction("hypot", "hypot: parameters needed!", Hypot));
    return set;
}

bool CFunctionSet::RegisterMathFunctions(bool replace)
{
    return RegisterEach(*this, CreateMathFunctions(), replace);
}
