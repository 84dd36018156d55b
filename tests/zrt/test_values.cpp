// Values, references and arrays as scripts see them: each case runs a body
// and compares what rec(...) received and the messages reported.
#include "zrt/numeric.h"
#include "zrt/ref_value.h"
#include "zrt_test_util.h"

#include <cmath>
#include <limits>

using namespace zrt_test;

namespace
{

// One script and its outcome. Each rec call adds one record, with its arguments joined by spaces,
// so rec(a, b) gives a single string such as "int:3 int:2". Messages are compared in the order
// they were reported.
struct ScriptCase {
    const char* name;
    const char* body;
    std::vector<std::string> records;
    std::vector<std::string> messages;
};

// Often the second of two messages: after an expression fails, the statement also reports that its
// semicolon was not reached, as in rec(a b).
const char* const kSemicolon = "awaiting \";\" after expression!";
// The quotes are empty because the value that fails to convert is a temporary, which has no name;
// nameof(1 + 2) is empty for the same reason.
const char* const kStrCast = "Variable \"\" cannot be casted into string!";

class ValuesTest : public ZrtTest
{
  protected:
    // Records and messages are cleared per case, since they would otherwise pile up in the
    // fixture. The pool must be back at 0 after each body, including those that stop on an error,
    // so that no temporary outlives its script.
    void RunCases(const std::vector<ScriptCase>& cases)
    {
        for (const ScriptCase& c : cases) {
            records.clear();
            messages.clear();
            RunBody(c.body);
            EXPECT_EQ(records, c.records) << c.name;
            EXPECT_EQ(messages, c.messages) << c.name;
            EXPECT_EQ(CTempPool::Instance().Top(), 0u) << c.name;
        }
    }
};

// The left operand sets the type of a sum: 5 + 2.7 cuts 2.7 to 2 and gives 7, while 2.7 + 5 gives
// 7.7. Shift counts use their low five bits, so 5 >> 33 is 5 >> 1 = 2, and 1 << -1 is 1 << 31, the
// smallest int.
TEST_F(ValuesTest, NumbersAndText)
{
    // Twenty-four doublings of one character make 2^24 bytes, exactly the limit, so the 25th
    // doubling fails and rec is not reached. Chained assignment runs from the left: a = b = c sets
    // a to 2 and then to 3, leaving b alone. In the assignment value case the second argument
    // records 2, not 5, because x is passed as a variable and the third argument changes it before
    // the call. Both sides of || are evaluated, so b becomes 2 even though a already decided the
    // result.
    RunCases({
        {"left int decides", "rec(5 + 2.7);", {"int:7"}, {}},
        {"left float decides", "rec(2.7 + 5);", {"float:7.7"}, {}},
        {"concatenation", "rec(\"ab\" + \"cd\");", {"string:abcd"}, {}},
        {"no number to text", "rec(\"ab\" + 1);", {"string:ab"}, {kStrCast}},
        {"divide by zero",
         "rec(7 / 0, 7 % 0);",
         {"int:0 int:0"},
         {"divide by zero!", "divide by zero!"}},
        {"divide-assign by zero keeps x",
         "int x = 9; rec(x /= 0);",
         {"int:9"},
         {"divide by zero!"}},
        {"same-level operators group left to right",
         "int a = 10 - 3 - 2; int b; b = 100 / 10 / 5; rec(a, b, 10 - 3 - 2, 100 / 10 / 5);",
         {"int:5 int:2 int:5 int:2"},
         {}},
        // Texts stop at 16 MiB, as strset does: one more byte is an error.
        {"text up to the limit",
         "string s = \"x\"; int n; while (n < 24) { s = s + s; n += 1; } rec(n);",
         {"int:24"},
         {}},
        {"text past the limit by +",
         "string s = \"x\"; int n; while (n < 30) { s = s + s; n += 1; } rec(n);",
         {},
         {"string result too long!"}},
        {"text past the limit by +=",
         "string s = \"x\"; int n; while (n < 24) { s += s; n += 1; } s += \"y\"; rec(n);",
         {},
         {"string result too long!"}},
        {"truncating division", "rec(-7 / 2, -7 % 2, 1 << 33);", {"int:-3 int:-1 int:2"}, {}},
        {"INT_MIN by -1 wraps",
         "int m = 0x80000000; rec(m / -1, m % -1, m * -1, -m);",
         {"int:-2147483648 int:0 int:-2147483648 int:-2147483648"},
         {}},
        {"wrapping add", "int m = 0x7fffffff; m += 1; rec(m);", {"int:-2147483648"}, {}},
        {"shift counts",
         "rec(-8 >> 1, 1 << 31, 5 >> 33, 1 << -1);",
         {"int:-4 int:-2147483648 int:2 int:-2147483648"},
         {}},
        {"out of range float to int",
         "int x; x = 65536.0 * 65536.0; rec(x);",
         {"int:-2147483648"},
         {}},
        {"float modulo is unknown", "rec(2.5 % 2);", {"void"}, {"unknown binary op: %"}},
        {"void takes no operator", "void v; rec(v + 1);", {"void"}, {"unknown binary op: +"}},
        {"string index",
         "rec(\"abc\"[1], \"abc\"[3], \"abc\"[-1]);",
         {"string:b string: string:"},
         {}},
        {"string compare bytes",
         "rec(\"ab\" < \"b\", \"\xe9\" > \"a\", \"ab\" == \"ab\");",
         {"int:1 int:1 int:1"},
         {}},
        {"retype to float", "int x = 1; x := 2.5; rec(x);", {"float:2.5"}, {}},
        {"retype to int resets", "int x = 4; x := int; rec(x);", {"int:0"}, {}},
        {"retype to ref keeps", "int x = 4; x := ref; rec(x);", {"int:4"}, {}},
        {"assignments left to right",
         "int a = 1; int b = 2; int c = 3; a = b = c; rec(a, b);",
         {"int:3 int:2"},
         {}},
        {"assignment value",
         "int x; rec((x = 5) + 1, x, nameof(x = 2));",
         {"int:6 int:2 string:x"},
         {}},
        {"types and names",
         "int x; float f; ref r = f; rec(typeof(x), typeof(r), nameof(1 + 2));",
         {"string:int string:float string:"},
         {}},
        {"explicit ref is no number",
         "int y = 3; int x; rec(y = &x);",
         {"int:0"},
         {"Variable \"\" cannot be casted into int!"}},
        {"comma list value", "rec((1, 2, 3));", {"int:3"}, {}},
        // The item after a comma starts from a value: x is not written.
        {"comma list keeps variables", "int x = 1; rec((x, 5), x);", {"int:5 int:1"}, {}},
        {"comma before semicolon", "int x; x = 1, ;", {}, {"awaiting r-value after \",\"!"}},
        {"empty right operand",
         "int x = 4; x = ;",
         {},
         {"Variable \"\" cannot be casted into int!"}},
        {"no short circuit",
         "int a; int b; rec(setout(a, 1) || setout(b, 2), a, b);",
         {"int:1 int:1 int:2"},
         {}},
        {"trailing comma in call", "int a = 2; rec(a, );", {"int:2"}, {}},
        {"missing comma in call",
         "int a; int b; rec(a b);",
         {},
         {"\")\" is awaiting!", kSemicolon}},
        {"no postfix increment", "int x; x++;", {}, {kSemicolon}},
        {"prefix increment",
         "int x = 1; rec(++x, --x, -x, !x, ~x);",
         {"int:1 int:1 int:-1 int:0 int:-2"},
         {}},
    });
}

// A plain assignment to an attached reference writes to its target, while a star on the left moves
// the reference: after *r = y, r = 5 changes y and x stays 1. An array on the right of += becomes
// one nested element and is not merged, so [1] += itself gives [1,[1]].
TEST_F(ValuesTest, ReferencesAndArrays)
{
    // The -= operator removes by index, not by value: list -= 0 drops the first element, and the
    // old list[1] becomes list[0]. An index past the end reads as void and removes nothing, both
    // without a message. Copying an array resolves its references, so when x goes from 4 to 9, a
    // shows 9 through its reference and b keeps 4.
    RunCases({
        {"chain ends on final variable",
         "int x = 3; ref r1 = x; ref r2 = r1; x = 7; rec(r2, typeof(r2));",
         {"int:7 string:int"},
         {}},
        {"assign through attached ref",
         "int x = 1; int y = 2; ref r = x; r = y; rec(x, y);",
         {"int:2 int:2"},
         {}},
        {"re-seat with star",
         "int x = 1; int y = 2; ref r = x; *r = y; r = 5; rec(x, y);",
         {"int:1 int:5"},
         {}},
        {"star on a temporary",
         "rec(*ref);",
         {},
         {"operator * can be used only with a named refs!", kSemicolon}},
        {"unattached ref to temporary",
         "ref r; rec(r = 5);",
         {"void"},
         {"non l-value to attach in a ref!"}},
        {"index past the end",
         "array a; a += 1; rec(a[5]); a -= 9; rec(a);",
         {"void", "array:[int:1]"},
         {}},
        {"unknown label fails silently", "array a; rec(a.b);", {}, {kSemicolon}},
        {"unknown variable",
         "array a; nothing_here;",
         {},
         {"unknown variable: nothing_here", kSemicolon}},
        {"self assignment", "array a; a += 1; a = a; rec(a);", {"array:[int:1]"}, {}},
        {"array takes only arrays",
         "array a; rec(a = 5);",
         {},
         {"array can be assigned only to an array!", kSemicolon}},
        {"append itself", "array a; a += 1; a += a; rec(a);", {"array:[int:1,array:[int:1]]"}, {}},
        {"element names",
         "array list; list += 1; list += 2; rec(nameof(list[1])); list -= 0; rec(nameof(list[0]), "
         "list);",
         {"string:list[1]", "string:list[0] array:[int:2]"},
         {}},
        {"copy holds values",
         "int x = 4; array a; a += &x; array b; b = a; x = 9; rec(a, b);",
         {"array:[int:9] array:[int:4]"},
         {}},
        // Assigning an element of itself: the copy is made before the old
        // elements go (the operand's reference to the old element is
        // detached with the message).
        {"assign own element",
         "array a; array inner; inner += 5; a += inner; rec(a = a[0], a);",
         {"void array:[int:5]"},
         {"Variable \"a[0]\" is destructing with non-zero reference count!"}},
        // Removing elements leaves no reference to freed storage.
        {"removal detaches",
         "array a; ref r; a += 1; a += 2; r = a[0]; a -= 0; a -= 0; rec(typeof(r));",
         {"string:void"},
         {}},
        // Appending never moves an element a reference points at.
        {"append keeps references",
         "array a; a += 1; ref r = a[0]; int i; for (i = 0; i < 100; i += 1) { a += i; } r = 42; "
         "rec(a[0]);",
         {"int:42"},
         {}},
        {"self-referencing array is bounded",
         "array a; a += &a; a += &a;",
         {},
         {"array nesting too deep!",
          "Variable \"a\" is destructing with non-zero reference count!"}},
    });
}

// Elements are named after their array and place however they were made,
// whenever the name is first read, and follow renames and removals.
TEST_F(ValuesTest, ElementNamesFollowTheirArray)
{
    // In the first case twelve appends fill places 0 to 11, and removing the first leaves 0 to 10,
    // so the next append lands at 11. In the second, b = a copies two elements and b += a adds the
    // whole array as the third, which makes its last item b[2][1].
    RunCases({
        {"appended in a loop, read after a removal",
         "array a; int i; while (i < 12) { a += i; i += 1; } a -= 0; "
         "rec(nameof(a[0]), nameof(a[10])); a += 3; rec(nameof(a[11]));",
         {"string:a[0] string:a[10]", "string:a[11]"},
         {}},
        {"copies are named after the copy",
         "array a; a += 5; a += \"s\"; array b; b = a; b += a; "
         "rec(nameof(b[0]), nameof(b[1]), nameof(b[2][1]));",
         {"string:b[0] string:b[1] string:b[2][1]"},
         {}},
        // The element's name is first read when it dies (locals go newest
        // first).
        {"name made for the message",
         "ref b; array z; z += 1; z += 2; b = z[1];",
         {},
         {"Variable \"z[1]\" is destructing with non-zero reference count!"}},
    });
    // A name read before a rename is not kept past it.
    messages.clear();
    // From here the variables are driven directly, so that the holder can be renamed between two
    // reads of the same element's name.
    CVariable holder("h");
    holder.SetArray();
    auto* arr = holder.GetArray();
    arr->AppendInt(nullptr, 1);
    CVariable inner("x");
    inner.SetArray();
    inner.GetArray()->AppendInt(nullptr, 2);
    // The array receives its own copy of inner, so the element is named by its place in the holder
    // and the name x does not appear below.
    arr->AppendCopy(inner);
    // This read matters: it gives a stored name the chance to go stale before the rename that
    // follows.
    EXPECT_EQ(arr->GetElements()[1]->GetArray()->GetElements()[0]->Name(), "h[1][0]");
    // The new name has to reach nested elements too, two levels down, not just the holder's direct
    // ones.
    holder.SetName("k");
    EXPECT_EQ(arr->GetElements()[0]->Name(), "k[0]");
    EXPECT_EQ(arr->GetElements()[1]->GetArray()->GetElements()[0]->Name(), "k[1][0]");
    // The nested array moves from place 1 to place 0, so its item, last read as k[1][0], must now
    // answer k[0][0].
    arr->RemoveElement(0);
    EXPECT_EQ(arr->GetElements()[0]->GetArray()->GetElements()[0]->Name(), "k[0][0]");
    EXPECT_TRUE(messages.empty());
}

TEST(Numeric, X86Conversions)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // One input with the results of both conversions. They agree while the truncated value fits in
    // an int32_t and differ outside that range.
    struct Case {
        double v;
        int32_t i32;
        int32_t low32;
    };
    // Out of range, the first conversion gives INT32_MIN, while the second keeps the low 32 bits
    // of the whole number: 3e9 becomes 3000000000 - 4294967296 = -1294967296. NaN and the
    // infinities give 0 there. The range applies after truncation, so 2147483647.5 still converts
    // to INT32_MAX.
    const Case cases[] = {
        {2.9, 2, 2},
        {-2.9, -2, -2},
        {nan, INT32_MIN, 0},
        {inf, INT32_MIN, 0},
        {-inf, INT32_MIN, 0},
        {3e9, INT32_MIN, static_cast<int32_t>(3000000000u)},
        {-2147483648.0, INT32_MIN, INT32_MIN},
        {2147483647.5, INT32_MAX, INT32_MAX},
        {1e300, INT32_MIN, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zrt::FloatToIntX86(c.v), c.i32) << c.v;
        EXPECT_EQ(zrt::FloatToIntLow32(c.v), c.low32) << c.v;
    }
    // The true quotient, 2^31, does not fit in an int32_t, and a plain C++ division here would be
    // undefined behaviour. The helper wraps back to INT32_MIN, and the matching remainder is 0.
    EXPECT_EQ(zrt::WrapDiv(INT32_MIN, -1), INT32_MIN);
    EXPECT_EQ(zrt::WrapMod(INT32_MIN, -1), 0);
    // A right shift copies the sign bit in, so -1 stays -1 at any count from 0 to 31. On the left,
    // a count of 32 is reduced to 0 and the value comes back unchanged.
    EXPECT_EQ(zrt::ShiftRight(-1, 31), -1);
    EXPECT_EQ(zrt::ShiftLeft(3, 32), 3);
}

TEST_F(ValuesTest, VariablesKeepTheirStorage)
{
    // A dying variable detaches the references to it, with the message.
    auto x = std::make_unique<CVariable>("x");
    x->SetInt(3);
    CVariable r("r");
    r.SetRef(x.get());
    EXPECT_EQ(r.GetValue().AsInt(), 3);
    // x is held by a pointer so that it can be destroyed here while r, still in scope, refers to
    // it.
    x.reset();
    EXPECT_EQ(messages, std::vector<std::string>{
                            "Variable \"x\" is destructing with non-zero reference count!"});
    // Own() looks at r itself and does not follow the reference. After the detach r is void, so it
    // no longer points at freed storage.
    EXPECT_STREQ(r.Own()->TypeName(), "void");
    // Assignment copies the value but not the count of references.
    CVariable a("a"), b("b");
    a.SetInt(1);
    CVariable ra("ra");
    ra.SetRef(&a);
    // The count belongs to the variable's storage, not to its value. If it were copied, b would
    // claim a reference that nobody holds and would report it when destroyed.
    b = a;
    EXPECT_EQ(a.RefCount(), 1);
    EXPECT_EQ(b.RefCount(), 0);
    // Writing through a reference retypes the target.
    ra.SetString("s");
    EXPECT_EQ(a.GetValue().AsString(), "s");
    // The reference itself is still a reference: the write changed a from int to string and did
    // not replace ra. Since ra is declared after a, it is destroyed first and does not outlive its
    // target.
    EXPECT_EQ(ra.Own()->Code(), kTypeRef);
}

} // namespace
