/*
 * Checks the math functions that scripts call and the generator behind rand and arand. A table
 * runs the plain functions and compares success, result and messages as texts. The generator tests
 * repeat its arithmetic on their own and follow it step by step. Where a seed depends on the
 * clock, they read the clock before and after and accept any value from that span.
 */
#include "zrt/lib_math.h"

#include "tests/zrt/test_lib_support.h"
#include "zrt/crt.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <set>

namespace
{

// The order counts, since the first test compares it with the created set index by index. The list
// also drives the check for missing arguments.
const char* const kMathNames[] = {"rand", "arand", "log",  "log10", "pow",  "exp",   "sqrt", "abs",
                                  "fabs", "ftoi",  "itof", "cos",   "cosh", "acos",  "sin",  "sinh",
                                  "asin", "tan",   "tanh", "atan",  "ceil", "floor", "hypot"};

TEST(LibMath, CreatesItsFunctionsInRegistrationOrder)
{
    const auto set = CreateMathFunctions();
    ASSERT_EQ(set.size(), std::size(kMathNames));
    for (size_t i = 0; i < set.size(); ++i)
        EXPECT_EQ(set[i]->Name(), kMathNames[i]);
}

// The result text starts with the type, so a row fails when a function returns the right number as
// the wrong type. Extra arguments are ignored, as in sqrt(4, 9) = 2. A string argument counts as 0
// and leaves a message, but the call still succeeds.
TEST(LibMath, ResultsAndMessages)
{
    const auto set = CreateMathFunctions();
    ReportedMessages log;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* function;
        // The literal picks the argument type: 2 is passed as an int, 2.0 as a float.
        std::vector<TestArg> args;
        bool ok;
        const char* result;
        const char* messages;
    } rows[] = {
        {"abs", {-5}, true, "int 5", ""},
        {"abs", {2.9}, true, "int 2", ""}, // the float is truncated first
        {"abs", {INT_MIN}, true, "int -2147483648", ""},
        {"abs", {}, false, "void", "abs: parameter needed!"},
        {"fabs", {-2.5}, true, "float 2.5", ""},
        {"ftoi", {-2.7}, true, "int -2", ""},
        {"ftoi", {3e9}, true, "int -1294967296", ""}, // 3e9 - 2^32
        {"ftoi", {-3e9}, true, "int 1294967296", ""},
        {"ftoi", {1e300}, true, "int 0", ""}, // low bits of the x86 overflow value
        {"ftoi", {nan}, true, "int 0", ""},
        {"itof", {3}, true, "float 3", ""},
        {"itof", {2.9}, true, "float 2", ""},
        {"pow", {2, 10}, true, "float 1024", ""},
        {"pow", {2.0}, false, "void", "pow: need 2 parameters!"},
        {"pow", {10.0, 400.0}, true, "float inf", ""},
        {"hypot", {3, 4}, true, "float 5", ""},
        {"hypot", {3}, false, "void", "hypot: parameters needed!"},
        {"sqrt", {16}, true, "float 4", ""}, // an int converts exactly
        {"sqrt", {4.0, 9.0}, true, "float 2", ""},
        {"sqrt", {std::string("a")}, true, "float 0", "Variable \"\" cannot be casted into float!"},
        {"abs", {std::string("a")}, true, "int 0", "Variable \"\" cannot be casted into int!"},
        // Domain and range errors give the C library's values, no message.
        {"log", {0.0}, true, "float -inf", ""},
        {"log", {-1.0}, true, "float nan", ""},
        {"sqrt", {-1.0}, true, "float nan", ""},
        {"acos", {2.0}, true, "float nan", ""},
        {"exp", {1000.0}, true, "float inf", ""},
        {"log", {1.0}, true, "float 0", ""},
        {"log10", {1000.0}, true, "float 3", ""},
        {"exp", {0}, true, "float 1", ""},
        {"cos", {0}, true, "float 1", ""},
        {"cosh", {0}, true, "float 1", ""},
        {"sin", {0}, true, "float 0", ""},
        {"sinh", {0}, true, "float 0", ""},
        {"tan", {0}, true, "float 0", ""},
        {"tanh", {0}, true, "float 0", ""},
        {"asin", {1}, true, "float 1.5707963267948966", ""},
        {"atan", {1}, true, "float 0.78539816339744828", ""},
        {"acos", {-1}, true, "float 3.1415926535897931", ""},
        {"ceil", {-1.5}, true, "float -1", ""},
        {"floor", {-1.5}, true, "float -2", ""},
    };
    for (const Row& row : rows) {
        CSystemFunction* function = FindIn(set, row.function);
        ASSERT_NE(function, nullptr) << row.function;
        const CallOutcome out = CallWith(*function, row.args, log);
        // Several rows share a function name, so the row's index in the table is printed to tell
        // them apart.
        EXPECT_EQ(out.ok, row.ok) << row.function << " row " << (&row - rows);
        EXPECT_EQ(out.result, row.result) << row.function << " row " << (&row - rows);
        EXPECT_EQ(out.messages, row.messages) << row.function << " row " << (&row - rows);
    }

    // Every function of one argument names itself when it has none.
    for (const char* name : kMathNames) {
        const std::string n = name;
        // rand and arand work without arguments, and pow and hypot word their message differently;
        // the table above covers those two.
        if (n == "rand" || n == "arand" || n == "pow" || n == "hypot")
            continue;
        const CallOutcome out = CallWith(*FindIn(set, name), {}, log);
        EXPECT_FALSE(out.ok) << name;
        EXPECT_EQ(out.messages, n + ": parameter needed!");
    }
}

// One step of the generator, worked out apart from the tested code. Unsigned arithmetic makes it
// wrap modulo 2^32, where signed overflow would be undefined. Step(1) is 21475613 + 25315011 =
// 46790624.
uint32_t Step(uint32_t seed)
{
    return seed * 21475613u + 25315011u;
}

// The values the 51st call may give: a reseed from clock() and the calendar
// time somewhere between the two readings around the call.
std::set<int32_t> ReseedValues(int32_t clock0, int32_t clock1, int32_t time0, int32_t time1)
{
    std::set<int32_t> values;
    // Both ends are included, because the clock may not have moved between the readings. With
    // clock readings 500 and 501 in a single second, the products are 510 * t and 511 * t, so at
    // most two values pass.
    for (int32_t c = clock0; c <= clock1; ++c) {
        for (int32_t t = time0; t <= time1; ++t)
            values.insert(static_cast<int32_t>(
                Step(static_cast<uint32_t>(c + 10) * static_cast<uint32_t>(t))));
    }
    return values;
}

TEST(LibMath, RandFollowsItsRecurrenceAndReseedsOnThe51stCall)
{
    const auto set = CreateMathFunctions();
    ReportedMessages log;
    // Seed and Next are reached through the concrete class. The pointer is only borrowed: set owns
    // the function and has to outlive it.
    auto* rand = dynamic_cast<CRandomFunction*>(FindIn(set, "rand"));
    ASSERT_NE(rand, nullptr);

    rand->Seed(12345);
    uint32_t seed = 12345;
    // These 50 calls go through the script interface and the later ones through Next. Both advance
    // the same count, so the next call is the 51st.
    for (int call = 1; call <= 50; ++call) {
        seed = Step(seed);
        ASSERT_EQ(CallWith(*rand, {}, log).result,
                  "int " + std::to_string(static_cast<int32_t>(seed)))
            << "call " << call;
    }
    // Two rounds show that the count starts again after a reseed: the 51st and the 102nd call
    // reseed, and the 50 calls between them are plain steps.
    for (int round = 0; round < 2; ++round) {
        const int32_t clock0 = crt::Clock(), time0 = crt::Time();
        const int32_t value = rand->Next();
        // The second readings must come after Next, so that the moment of the reseed lies between
        // the two pairs.
        const auto expected = ReseedValues(clock0, crt::Clock(), time0, crt::Time());
        EXPECT_TRUE(expected.count(value)) << "reseeded call of round " << round;
        // The next 50 calls step from the reseeded value again.
        seed = static_cast<uint32_t>(value);
        for (int call = 0; call < 50; ++call) {
            seed = Step(seed);
            ASSERT_EQ(rand->Next(), static_cast<int32_t>(seed)) << "round " << round;
        }
    }
}

TEST(LibMath, ArandGivesAbsoluteValuesButKeepsTheMostNegative)
{
    const auto set = CreateMathFunctions();
    auto* arand = dynamic_cast<CRandomFunction*>(FindIn(set, "arand"));
    ASSERT_NE(arand, nullptr);

    arand->Seed(1);
    uint32_t seed = 1;
    int negativeSteps = 0;
    // Stops at 50 calls, because the next one would reseed from the clock and leave the
    // recurrence.
    for (int call = 0; call < 50; ++call) {
        seed = Step(seed);
        const int32_t raw = static_cast<int32_t>(seed);
        negativeSteps += raw < 0;
        // Only the returned value loses its sign. The seed keeps the raw step, otherwise the two
        // sequences would part after the first negative one.
        ASSERT_EQ(arand->Next(), raw < 0 ? -raw : raw);
    }
    EXPECT_GT(negativeSteps, 0) << "the rows should cover negative steps";

    // The seed whose step is INT_MIN: invert the multiplier modulo 2^32.
    uint32_t inverse = 21475613u;
    // Newton's iteration for the inverse of an odd number modulo 2^32. The number itself is right
    // in its lowest 3 bits and each round doubles that: 6, 12, 24, 48, so five rounds are more
    // than the 32 bits need.
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - 21475613u * inverse;
    // Solves Step(before) = 0x80000000 by taking off the addend and multiplying by the inverse.
    // The assertion below confirms it.
    const uint32_t before = (0x80000000u - 25315011u) * inverse;
    ASSERT_EQ(Step(before), 0x80000000u);
    arand->Seed(static_cast<int32_t>(before));
    // 2147483648 does not fit into an int32_t, so this one value comes back negative.
    EXPECT_EQ(arand->Next(), INT_MIN);
}

TEST(LibMath, GeneratorsSeedFromTheCLibraryWhenBuilt)
{
    const int32_t time0 = crt::Time();
    const uint32_t tick0 = crt::TickCount();
    CRandomFunction rand("rand", 214750613, false);
    const uint32_t tick1 = crt::TickCount();
    const int32_t time1 = crt::Time();
    // Must directly follow the construction. It is the C library generator's next value after the
    // one the constructor drew, and the search below reseeds that same generator.
    const int afterwards = crt::Rand();

    const int32_t first = rand.Next();
    bool found = false;
    for (int32_t t = time0; t <= time1 && !found; ++t) {
        // Compares with != so that the loop also works when the tick count wraps: from 0xFFFFFFFF
        // to 1 it visits 0xFFFFFFFF, 0 and 1, where <= would visit none.
        for (uint32_t k = tick0; k != tick1 + 1 && !found; ++k) {
            crt::Srand(static_cast<uint32_t>(t) * k);
            const uint32_t r = static_cast<uint32_t>(crt::Rand());
            // The C library's generator went on from the same seed.
            if (static_cast<int32_t>(Step(r * 214750613u + 2531011u)) == first)
                found = crt::Rand() == afterwards;
        }
    }
    // A time and tick pair counts only if it explains both the first value and the C library value
    // drawn after it.
    EXPECT_TRUE(found);
}

} // namespace
