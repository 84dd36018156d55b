/*
 * Calls the built-in string functions directly, without the interpreter, and compares what they
 * leave behind. Two tests walk tables whose rows give a function name, its arguments and the
 * expected success, result and messages. Each row goes through FindIn and CallWith, which builds
 * the argument temporaries and empties the log before and after the call, so a message cannot
 * spill into the next row. The ReportedMessages object has to live as long as the calls, since it
 * installs the handler that collects the texts. A last test feeds ftoa random numbers and checks
 * properties of the text instead of fixed answers.
 */
#include "zrt/lib_strings.h"

#include "tests/zrt/test_lib_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

namespace
{

// Compared index by index with the created set, so a new function has to be added at its own
// place; the total of 57 in the script tests changes with it.
const char* const kStringNames[] = {"itoa10",   "itoa",       "ftoa",     "strlen",   "strleft",
                                    "strright", "strreplace", "strlower", "strupper", "strrev",
                                    "strset",   "strchr",     "chrtoi"};

TEST(LibStrings, CreatesItsFunctionsInRegistrationOrder)
{
    const auto set = CreateStringFunctions();
    // The loop indexes kStringNames by the size of the set, so a longer set must stop the test
    // here before it reads past the array.
    ASSERT_EQ(set.size(), std::size(kStringNames));
    for (size_t i = 0; i < set.size(); ++i)
        EXPECT_EQ(set[i]->Name(), kStringNames[i]);
}

TEST(LibStrings, ResultsAndMessages)
{
    const auto set = CreateStringFunctions();
    ReportedMessages log;
    const std::string s = "hello";
    const double inf = std::numeric_limits<double>::infinity();
    // The result is in the form Describe gives, so its type is checked along with its value; a
    // failed call leaves "void". In the rows below, itoa shows -1 in radix 16 by its 32 bits but
    // keeps the sign in radix 10. strreplace overwrites in place and does not grow the text: "XY"
    // at -1 in "abc" loses its X before the start and gives "Ybc". strchr uses the low byte, so
    // 256 + 66 is "B". A failed conversion is reported and counts as 0, and the call still
    // succeeds.
    struct Row {
        const char* function;
        std::vector<TestArg> args;
        bool ok;
        const char* result;
        const char* messages;
    } rows[] = {
        {"itoa10", {-42}, true, "string '-42'", ""},
        {"itoa10", {INT_MIN}, true, "string '-2147483648'", ""},
        {"itoa10", {}, false, "void", "itoa10: parameter needed!"},
        {"itoa", {255, 16}, true, "string 'ff'", ""},
        {"itoa", {5, 2}, true, "string '101'", ""},
        {"itoa", {-1, 16}, true, "string 'ffffffff'", ""},
        {"itoa", {-7, 10}, true, "string '-7'", ""},
        {"itoa", {0, 36}, true, "string '0'", ""},
        {"itoa", {5}, false, "void", "itoa: parameters needed!"},
        {"ftoa", {3.14159, 2}, true, "string '3.14'", ""},
        {"ftoa", {0.5, 2}, true, "string '.50'", ""},
        {"ftoa", {123.4, 0}, true, "string '123.'", ""},
        {"ftoa", {2.5, 1}, true, "string '2.5'", ""},
        {"ftoa", {-1.25, 2}, true, "string '-1.25'", ""},
        {"ftoa", {7, 1}, true, "string '7.0'", ""},  // an int converts
        {"ftoa", {2.5, 0}, true, "string '3.'", ""}, // ties away from zero
        {"ftoa", {0.125, 2}, true, "string '.13'", ""},
        {"ftoa", {99.96, 1}, true, "string '100.0'", ""},
        {"ftoa", {inf, 2}, true, "string 'inf'", ""},
        {"ftoa", {-inf, 2}, true, "string '-inf'", ""},
        {"ftoa", {1.5}, false, "void", "ftoa: parameters needed!"},
        {"ftoa",
         {std::string("x"), 1},
         true,
         "string '.0'",
         "Variable \"\" cannot be casted into float!"},
        {"strlen", {s}, true, "int 5", ""},
        {"strlen", {std::string()}, true, "int 0", ""},
        {"strlen", {5}, true, "int 0", "Variable \"\" cannot be casted into string!"},
        {"strlen", {}, false, "void", "strlen: parameter needed!"},
        {"strleft", {s, 2}, true, "string 'he'", ""},
        {"strleft", {std::string("hi"), 10}, true, "string 'hi'", ""},
        {"strleft", {s, 0}, true, "string ''", ""},
        {"strleft", {s, INT_MIN}, true, "string ''", ""},
        {"strleft", {s}, false, "void", "strleft: parameters needed!"},
        {"strright", {s, 2}, true, "string 'lo'", ""},
        {"strright", {std::string("hi"), 10}, true, "string 'hi'", ""},
        {"strright", {std::string("hi"), -1}, true, "string ''", ""},
        {"strright", {s}, false, "void", "strright: parameters needed!"},
        {"strreplace", {std::string("abcdef"), 2, std::string("XY")}, true, "string 'abXYef'", ""},
        {"strreplace", {std::string("abc"), 2, std::string("XYZ")}, true, "string 'abX'", ""},
        {"strreplace", {std::string("abc"), -1, std::string("XY")}, true, "string 'Ybc'", ""},
        {"strreplace", {std::string("abc"), INT_MIN, std::string("XY")}, true, "string 'abc'", ""},
        {"strreplace", {std::string("abc"), INT_MAX, std::string("XY")}, true, "string 'abc'", ""},
        {"strreplace", {std::string("abc"), 1}, false, "void", "strreplace: parameters needed!"},
        {"strlower", {std::string("AbZ-\xC9")}, true, "string 'abz-\xC9'", ""}, // ASCII only
        {"strlower", {}, false, "void", "strlower: parameter needed!"},
        {"strupper", {std::string("aBz_\xE9")}, true, "string 'ABZ_\xE9'", ""},
        {"strupper", {}, false, "void", "strupper: parameter needed!"},
        {"strrev", {std::string("abc")}, true, "string 'cba'", ""},
        {"strrev", {}, false, "void", "strrev: parameter needed!"},
        {"strset", {3, std::string("ab")}, true, "string 'ababab'", ""},
        {"strset", {0, std::string("ab")}, true, "string ''", ""},
        {"strset", {3}, false, "void", "strset: parameters needed!"},
        {"strchr", {65}, true, "string 'A'", ""},
        {"strchr", {256 + 66}, true, "string 'B'", ""},
        {"strchr", {-1}, true, "string '\xFF'", ""},
        {"strchr", {}, false, "void", "strchr: parameters needed!"},
        {"chrtoi", {std::string("A")}, true, "int 65", ""},
        {"chrtoi", {std::string("")}, true, "int 0", ""},
        {"chrtoi", {std::string("\xE9t\xE9")}, true, "int -23", ""},
        {"chrtoi", {}, false, "void", "chrtoi: parameters needed!"},
    };
    for (const Row& row : rows) {
        CSystemFunction* function = FindIn(set, row.function);
        // The pointer is dereferenced next, so a name that is not in the set has to end the test
        // here.
        ASSERT_NE(function, nullptr) << row.function;
        const CallOutcome out = CallWith(*function, row.args, log);
        // row refers to the array element itself, so the pointer difference is its index from 0.
        // It tells apart the many rows that use the same function.
        EXPECT_EQ(out.ok, row.ok) << row.function << " row " << (&row - rows);
        EXPECT_EQ(out.result, row.result) << row.function << " row " << (&row - rows);
        EXPECT_EQ(out.messages, row.messages) << row.function << " row " << (&row - rows);
    }
}

TEST(LibStrings, CasesThatWereUnsafeHaveSoundResults)
{
    // Each of these divided by zero, never ended, read or wrote outside a
    // buffer, or ran away with the memory.
    const auto set = CreateStringFunctions();
    ReportedMessages log;
    // 17 + 284 = 301 digits before the point, then the two places asked for.
    const std::string big = "10000000000000001" + std::string(284, '0') + ".00";
    // A count of -2 rounds to hundreds, so 12345.678 gives "12300." and 49 rounds to nothing,
    // which leaves the bare point. The tie in -12355 goes away from zero to -12360. For 0.5 the
    // places stop at 340, the 5 and 339 zeros. strset refuses INT_MAX copies of "ab" but accepts
    // as many of an empty text, because their joined length is 0.
    struct Row {
        const char* function;
        std::vector<TestArg> args;
        bool ok;
        // A string and not a pointer as in the table above, because some rows join their text at
        // run time and a pointer into the joined temporary would dangle.
        std::string result;
        const char* messages;
    } rows[] = {
        // Radixes without digits give no text.
        {"itoa", {5, 0}, true, "string ''", ""},
        {"itoa", {5, 1}, true, "string ''", ""},
        {"itoa", {5, -16}, true, "string ''", ""},
        {"itoa", {5, 37}, true, "string ''", ""},
        // The point before the first digit: zeros fill the places.
        {"ftoa", {0.05, 2}, true, "string '.05'", ""},
        {"ftoa", {0.0, 2}, true, "string '.00'", ""},
        {"ftoa", {0.004, 2}, true, "string '.00'", ""},
        {"ftoa", {-0.004, 2}, true, "string '-.00'", ""},
        {"ftoa", {0.0, 0}, true, "string '.'", ""},
        {"ftoa", {0.4, 0}, true, "string '.'", ""},
        // A negative count rounds before the point; zeros fill up to it.
        {"ftoa", {12345.678, -2}, true, "string '12300.'", ""},
        {"ftoa", {-12355.0, -1}, true, "string '-12360.'", ""},
        {"ftoa", {49.0, -2}, true, "string '.'", ""},
        {"ftoa", {5.0, INT_MIN}, true, "string '.'", ""},
        // Texts longer than the old 251 characters: 1e300 has 301 digits
        // before the point, 17 significant ones and then zeros.
        {"ftoa", {1e300, 2}, true, "string '" + big + "'", ""},
        // Places beyond the last one a double can show are not produced.
        {"ftoa", {0.5, INT_MAX}, true, "string '.5" + std::string(339, '0') + "'", ""},
        // Counts below 1 give the empty text; -1 would loop 4e9 times.
        {"strset", {-1, std::string("ab")}, true, "string ''", ""},
        {"strset", {INT_MIN, std::string("ab")}, true, "string ''", ""},
        {"strset", {INT_MAX, std::string("ab")}, false, "void", "strset: result too long!"},
        {"strset", {INT_MAX, std::string()}, true, "string ''", ""},
    };
    for (const Row& row : rows) {
        const CallOutcome out = CallWith(*FindIn(set, row.function), row.args, log);
        EXPECT_EQ(out.ok, row.ok) << row.function << " row " << (&row - rows);
        EXPECT_EQ(out.result, row.result) << row.function << " row " << (&row - rows);
        EXPECT_EQ(out.messages, row.messages) << row.function << " row " << (&row - rows);
    }
}

TEST(LibStrings, FtoaTextsReadBackWithinHalfAUnit)
{
    // Any value and count: exactly d places after the point, no leading zero,
    // and the text reads back within half a unit of the last place.
    const auto set = CreateStringFunctions();
    CSystemFunction& ftoa = *FindIn(set, "ftoa");
    ReportedMessages log;
    // The fixed seed repeats the same cases from run to run, though another standard library may
    // draw other numbers, since the distributions are not fixed by the standard.
    std::mt19937 random(20260101);
    for (int i = 0; i < 5000; ++i) {
        // Drawing the mantissa and the exponent apart spreads the sizes evenly from 1e-9 to 1e13;
        // a single uniform draw over that range would hardly give a value below 1.
        const double mantissa = std::uniform_real_distribution<double>(1.0, 10.0)(random);
        const int exponent = std::uniform_int_distribution<int>(-9, 12)(random);
        const double x = (random() & 1 ? -1 : 1) * mantissa * std::pow(10.0, exponent);
        const int d = std::uniform_int_distribution<int>(0, 9)(random);
        const CallOutcome out = CallWith(ftoa, {x, d}, log);
        // The prefix is 8 characters long, and together with the closing quote 9 are cut off:
        // "string '3.14'" has 13 characters and leaves the 4 of "3.14".
        ASSERT_EQ(out.result.substr(0, 8), "string '");
        const std::string text = out.result.substr(8, out.result.size() - 9);
        const size_t point = text.find('.');
        ASSERT_NE(point, std::string::npos) << text;
        EXPECT_EQ(text.size() - point - 1, static_cast<size_t>(d)) << x << " " << d;
        const size_t first = text[0] == '-' ? 1 : 0;
        // Either the point comes directly after the optional sign, as in "-.05", or the first
        // digit is not 0.
        EXPECT_TRUE(point == first || text[first] != '0') << text;
        const double back = std::strtod(text.c_str(), nullptr);
        // With 2 places the first term allows 0.005. The second covers the limited precision of a
        // double: near 1e12 with 9 places, half a unit is 5e-10 but neighbouring doubles lie about
        // 1.2e-4 apart, so the 1e-3 from the second term decides.
        EXPECT_LE(std::fabs(back - x), 0.5 * std::pow(10.0, -d) + std::fabs(x) * 1e-15)
            << x << " with " << d << " gave " << text;
    }
}

} // namespace
