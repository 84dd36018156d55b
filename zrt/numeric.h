// Integer arithmetic as the script language defines it: 32-bit two's
// complement that wraps, and the conversions an x86 processor gives for
// cases that standard C++ leaves undefined. The rest of the game uses the
// float-to-int helpers wherever a float becomes an integer.
#pragma once

#include <cmath>
#include <cstdint>

namespace zrt
{

inline int32_t WrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapMul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t WrapNeg(int32_t a)
{
    return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
}

// Truncating division; the caller has excluded b == 0. INT_MIN / -1 wraps to
// INT_MIN instead of trapping.
inline int32_t WrapDiv(int32_t a, int32_t b)
{
    if (b == -1)
        return WrapNeg(a);
    return a / b;
}
// Remainder with the sign of a; INT_MIN % -1 is 0.
inline int32_t WrapMod(int32_t a, int32_t b)
{
    if (b == -1)
        return 0;
    return a % b;
}
// Shifts use the low five bits of the count, as x86 does.
inline int32_t ShiftLeft(int32_t a, int32_t count)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) << (count & 31));
}
// Arithmetic shift right: the sign is kept.
inline int32_t ShiftRight(int32_t a, int32_t count)
{
    const int n = count & 31;
    const uint32_t u = static_cast<uint32_t>(a);
    if (a >= 0)
        return static_cast<int32_t>(u >> n);
    return static_cast<int32_t>(~(~u >> n));
}

// Float to 32-bit int by truncation toward zero, as cvttsd2si does: NaN,
// infinities and values outside the int range give INT_MIN (0x80000000).
inline int32_t FloatToIntX86(double v)
{
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Float to 64-bit int by truncation, as the 64-bit cvttsd2si does: NaN,
// infinities and values outside the range give INT64_MIN.
inline int64_t FloatToInt64X86(double v)
{
    if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0))
        return INT64_MIN;
    return static_cast<int64_t>(v);
}

// The low 32 bits of the 64-bit truncation (what a 32-bit compiler's float
// to long long conversion followed by a cast to int gives).
inline int32_t FloatToIntLow32(double v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(FloatToInt64X86(v))));
}

} // namespace zrt
