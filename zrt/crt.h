// The C run-time behaviour the game was written against, in one place.
//
// The game's scripts and its code rely on the Windows C library: rand() gives
// 0..32767 from a per-thread generator, clock() counts milliseconds since the
// process started, _itoa and _fcvt produce particular texts. glibc differs in
// each of these (and has no _itoa), so every part of the program that needs
// them calls these functions instead of the C library. Standard library only.
#pragma once

#include <cstdint>
#include <string>

namespace crt
{

// Largest value Rand() returns.
inline constexpr int kRandMax = 0x7FFF;

// Next value of the calling thread's generator, 0..kRandMax: the linear
// congruential generator state * 214013 + 2531011 (32-bit, wrapping), bits 16
// to 30 of the new state. Every thread starts with the state 1.
int Rand();

// Sets the calling thread's generator state to seed.
void Srand(uint32_t seed);

// Milliseconds since the process started, from a monotonic clock (not
// processor time as glibc's clock() would give). Wraps like a 32-bit long.
int32_t Clock();

// The system's millisecond tick count: monotonic, 32 bits, wrapping.
uint32_t TickCount();

// Calendar time in seconds since 1970 as a 32-bit number.
int32_t Time();

// value in the radix with lower-case digits 0-9, a-z. Radix 10 is signed
// ("-42"); any other radix shows the 32 bits as an unsigned number (-1 in
// radix 16 is "ffffffff"). A radix outside 2..36 gives the empty text.
std::string Itoa(int32_t value, int radix);

// Counts beyond this are taken as this: no double has a significant digit
// further than 340 places after the point (the conversion keeps 17
// significant digits), so a larger count would only add zeros.
inline constexpr int kFcvtMaxCount = 340;

// Decimal digits of |value| rounded to count digits after the decimal point,
// in the manner of _fcvt. The result has no leading zeros; *decimalPoint
// receives the number of digits before the point, which is 0 or negative when
// the value is below 1 (0.05 with count 2 gives "5" and -1) and may exceed the
// length of the digits when count is negative (12345 with count -2 gives
// "123" and 5). A value that rounds to 0 gives no digits and a point of 0.
// *negative is set for a value below 0.
//
// The value is first taken to 17 significant digits and that digit string is
// rounded half up, so exact binary ties round away from zero (2.5 with count
// 0 gives "3", 0.125 with count 2 gives "13"). NaN and infinities give no
// digits. count is clamped to -kFcvtMaxCount..kFcvtMaxCount.
std::string Fcvt(double value, int count, int* decimalPoint, bool* negative);

} // namespace crt
