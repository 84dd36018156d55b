// Statements and control flow: each case runs a body and compares the
// values rec(...) received and the messages reported.
#include "zrt_test_util.h"

using namespace zrt_test;

namespace
{

struct Case {
    const char* name;
    const char* body;
    std::vector<std::string> records;
    std::vector<std::string> messages;
};

class StatementsTest : public ZrtTest
{
  protected:
    void RunCases(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            records.clear();
            messages.clear();
            RunBody(c.body);
            EXPECT_EQ(records, c.records) << c.name;
            EXPECT_EQ(messages, c.messages) << c.name;
            EXPECT_EQ(Engine().GetProcessCount(), 0) << c.name;
        }
    }
};

TEST_F(StatementsTest, ControlFlow)
{
    RunCases({
        {"if and else",
         "int x = 1; if (x) { rec(1); } else { rec(2); } if (x - 1) { rec(3); } else { rec(4); } "
         "rec(5);",
         {"int:1", "int:4", "int:5"},
         {}},
        {"while", "int i; while (i < 3) { rec(i); i += 1; }", {"int:0", "int:1", "int:2"}, {}},
        {"for with continue",
         "int i; for (i = 0; i < 5; i += 1) { if (i == 2) { continue; } rec(i); }",
         {"int:0", "int:1", "int:3", "int:4"},
         {}},
        {"for without condition",
         "int i; for (;;) { i += 1; if (i > 3) { break; } } rec(i);",
         {"int:4"},
         {}},
        {"for that never runs",
         "int i; for (i = 5; i < 3; i += 1) { rec(i); } rec(9);",
         {"int:9"},
         {}},
        {"break out of if with else",
         "int i; while (1) { if (1) { break; } else { rec(9); } } rec(i);",
         {"int:0"},
         {}},
        {"break two loops",
         "int j; while (1) { while (1) { j += 1; break(2); } rec(8); } rec(j);",
         {"int:1"},
         {}},
        {"break zero does nothing",
         "int i; while (i < 2) { i += 1; break(0); } rec(i);",
         {"int:2"},
         {}},
        {"continue two loops",
         "int i; int j; while (i < 2) { i += 1; while (1) { j += 1; continue(2); } } rec(i, j);",
         {"int:2 int:2"},
         {}},
        {"break past the loops",
         "while (1) { while (1) { break(3); } }",
         {},
         {"invalid \"break\" placement!"}},
        {"continue outside loops", "continue;", {}, {"invalid \"continue\" placement!"}},
        // A bare block is no scope: its brace closes the enclosing loop body.
        {"bare block",
         "int i; while (i < 2) { i += 1; { rec(i); } rec(9); }",
         {"int:1", "int:2"},
         {}},
        {"declaration in a loop",
         "int i; while (i < 2) { int y; i += 1; }",
         {},
         {"variable \"y\" already exists!"}},
        {"top-level brace",
         "string s = \"rec(1); }\"; call s;",
         {"int:1"},
         {"misplaced token \"}\" or corrupted state stack!"}},
        {"no else if", "if (0) { } else if (1) { }", {}, {"invalid token at end of iteration: if"}},
        {"unknown keyword", "else { }", {}, {"unknown keyword: else :)"}},
        {"shared needs a type", "shared x;", {}, {"awaiting type keyword after \"shared\"!"}},
        {"repeated shared", "shared shared int s = 2; rec(s);", {"int:2"}, {}},
        {"declaration needs a name", "float 5;", {}, {"awaiting a name after float!"}},
        {"void takes no initialiser", "void v = 1;", {}, {"invalid token at end of iteration: ="}},
        {"declaration list",
         "int a = 1, b, c = a + 1; string s = \"t\"; rec(a, b, c, s);",
         {"int:1 int:0 int:2 string:t"},
         {}},
        {"if needs parenthesis", "if 1 { }", {}, {"\"(\" is awaiting after \"if\""}},
        {"if needs closing parenthesis",
         "if (1 { }",
         {},
         {"\")\" is awaiting after value in \"if\""}},
        {"while needs parenthesis", "while 1 { }", {}, {"\"(\" is awaiting after \"while\""}},
        {"while needs closing parenthesis",
         "while (1 { }",
         {},
         {"\")\" is awaiting after value in \"while\""}},
        {"for needs parenthesis", "for ;; { }", {}, {"\"(\" is awaiting after \"for\""}},
        {"for needs semicolon",
         "int i; for (i = 0) { }",
         {},
         {"\")\" is awaiting after init value in \"for\""}},
        {"missing brace runs on",
         "if (1) rec(1);",
         {},
         {"can't find string \"{\" while going down!"}},
        {"empty statements", "; ; ) ] # rec(1);", {"int:1"}, {}},
        {"error ends the process",
         "rec(1); \"a\" + 1; rec(2);",
         {"int:1"},
         {"Variable \"\" cannot be casted into string!"}},
    });
}

// A script function's expressions run in a prepared form once read; a text
// run is walked token by token. Both must give the same values, messages
// and dumps, also where the prepared form has to hand over to the walk.
TEST_F(StatementsTest, PreparedFormsAgreeWithTheWalk)
{
    const char* const bodies[] = {
        // Integers: grouping, wrapping, every operator.
        "rec(10 - 3 - 2, 100 / 10 / 5, 2 - 3 * 4 + 5, (2 - 3) * (4 + 5));",
        "int m = 0x80000000; int x = m / -1; int y = m % -1; x = -m; rec(x, y);",
        "int a = 7; int b = -2; int r; r = a / b; rec(r); r = a % b; rec(r); r = a << 33; rec(r); "
        "r = b >> 1; rec(r); r = a & 3 | 8 ^ 1; rec(r); r = !a + ~b; rec(r); "
        "r = (a < b) + (a > b) * 2 + (a <= 7) * 4 + (a >= 8) * 8 + (a == 7) * 16 + (a != 7) * 32; "
        "rec(r); r = a && 0 || b; rec(r);",
        "int i; int s; while (i < 5) { s += i * i; i += 1; } rec(s, i);",
        // Branches whose conditions run prepared, taken and not taken.
        "int i; int n; while (i < 3) { if (i == 1) { n += 10; } else { n += 1; } i += 1; } "
        "if (n > 100) { rec(0); } else { rec(n); } while (n < 0) { rec(1); } if (i) { rec(i); }",
        "int x = 3; x -= 5; rec(x); x *= -3; rec(x); x /= 2; rec(x); x %= 4; rec(x); x &= 6; "
        "rec(x); x |= 8; rec(x); x ^= 3; rec(x);",
        // Division by zero reports, whichever way it is written.
        "int x = 5; int y; y = x / 0; rec(y); x /= 0; rec(x); x %= 0; rec(x); if (x / 0) { }",
        // Other types hand over to the walk.
        "int x = 2; float f = 1.5; x = f; rec(x); f += x; rec(f); x = x + f; rec(x);",
        "string s = \"a\"; s += \"b\"; s = s + \"c\"; rec(s); s += 1; rec(s);",
        "int x = 1; string s = \"t\"; x += s; rec(x);",
        "string s = \"t\"; int x = s; rec(x);",
        "void v; v = 1; int x = v; rec(x); x = v + 1; rec(x);",
        "float f = 2.5; int x = f; int y = 1; y = y + f; rec(x, y); if (f) { rec(1); }",
        // References and arrays.
        "int x = 4; ref r = x; r += 1; rec(x); x = r * 2; rec(x); int y = r; rec(y);",
        "int x = 4; ref r = &x; r = 3; rec(x, r);",
        "array a; int x = 3; a += x; a += 5; a += \"s\"; int b = a[0] + a[1]; rec(b, a); "
        "b = a[7]; rec(b); b = a[2]; rec(b);",
        "array a; a += 1; array c; c = a; rec(c); c += a; rec(c);",
        "array a; ref r = a; r += 1; int x = 2; ref q = x; a += q; a += a; a += 1.5; rec(a); "
        "string s = \"t\"; s += a;",
        // Names that are missing.
        "int x; x = y + 1;",
        "y += 1;",
        "int x; x = y;",
        // Host calls: targets, literals, output parameters and failures.
        "int x; x = setout(x, 7); rec(x); setout(x, 2.9); rec(x); int y; y = rec(x, \"a\", 1.5);",
        "int x; x = fail(); rec(x);",
        "string s = \"a\"; s = setout(s, 7); rec(s); float f = 0.5; f = setout(f, 2); rec(f); "
        "int x = 4; x = rec(x); rec(x); ref r = x; r = setout(x, 3); rec(x, r); array a; "
        "a = setout(x, 1);",
        "fail();",
        "int x; x = setout(x); rec(x);",
        // Loops whose statements run many times: a value that stops being
        // an integer half-way, a block of its own inside a loop, break and
        // continue, branches nested in branches.
        "void x; x = 0; int n; while (x < 3) { n += 1; x += 1; if (n == 2) { x = 1.5; } } "
        "rec(x, n);",
        "int i; while (i < 3) { i += 1; { rec(i); } } rec(i);",
        "int i; int s; while (1) { i += 1; if (i > 5) { break; } if (i % 2) { continue; } "
        "s += i; } rec(i, s);",
        "int i; int a; int b; while (i < 6) { if (i < 2) { a += 1; } else { if (i < 4) { b += 1; } "
        "else { a += 10; } } i += 1; } rec(a, b);",
        "int i; int d; while (i < 5) { i += 1; d = 3 - i; d = i / d; rec(d); }",
        // A name and a number under every operator, as a condition and as
        // an assignment.
        "int a = 7; int n; while (n < 18) { n += 1; if (a + 3 == 10) { rec(1); } if (a - 7) "
        "{ rec(2); } if (a * 3) { rec(3); } if (a / 2) { rec(4); } if (a % 7) { rec(5); } if (a << "
        "2) "
        "{ rec(6); } if (a >> 3) { rec(7); } if (a & 8) { rec(8); } if (a ^ 7) { rec(9); } if (a | "
        "0) "
        "{ rec(10); } if (a == 7) { rec(11); } if (a != 7) { rec(12); } if (a < 8) { rec(13); } if "
        "(a > 8) { rec(14); } if (a <= 7) { rec(15); } if (a >= 8) { rec(16); } if (a && 0) { "
        "rec(17); } if (a || 0) { rec(18); } a += 2; a -= 1; a *= 3; a /= 2; a %= 50; a &= 63; "
        "a ^= 5; a |= 2; a = 7; } rec(a, n);",
        // The same calls run again, prepared.
        "int k; int x; string s = \"a\"; float f = 0.5; ref r = x; int y; while (k < 2) { "
        "x = setout(x, 7); rec(x); setout(x, 2.9); rec(x); y = setout(x, 4); rec(y, x, \"a\", "
        "1.5); "
        "s = setout(s, 7); rec(s); f = setout(f, 2); rec(f, s); r = setout(x, 3); rec(x, r); "
        "k += 1; }",
        // Calls: arguments and returned values.
        "call g(2 - 5); rec(retval[0]); int y = 4; call g(y); rec(retval); call g(y, y + 1); "
        "rec(retval);",
    };
    const std::string helper = " function g(n) { return (n * 2); } ";
    for (const char* body : bodies) {
        records.clear();
        messages.clear();
        dumps.clear();
        RunMain("function main {" + std::string(body) + "}" + helper);
        const std::vector<std::string> prepared[3] = {records, messages, dumps};
        records.clear();
        messages.clear();
        dumps.clear();
        Engine().LoadSource(helper);
        Engine().RunText(body, {});
        EXPECT_EQ(prepared[0], records) << body;
        EXPECT_EQ(prepared[1], messages) << body;
        EXPECT_EQ(prepared[2].size(), dumps.size()) << body;
        for (size_t i = 0; i < dumps.size() && i < prepared[2].size(); ++i)
            EXPECT_EQ(prepared[2][i], dumps[i]) << body;
        EXPECT_EQ(CTempPool::Instance().Top(), 0u) << body;
    }
}

// A host call's first run finds the function by the walk, later runs are
// prepared: each call starts with a void result, and a failed call lets its
// operands go.
TEST_F(StatementsTest, PreparedHostCallsStartAfresh)
{
    // firsttwo(k) gives k while k < 2 and nothing after; failif(k) fails
    // when k is not 0.
    class FirstTwo : public CSystemFunction
    {
      public:
        FirstTwo() : CSystemFunction("firsttwo") {}
        bool Call(std::vector<CArgRef>& args, CVariable& result) override
        {
            if (const int32_t k = args[0]->GetValue().AsInt(); k < 2)
                result.SetInt(k);
            return true;
        }
    };
    class FailIf : public CSystemFunction
    {
      public:
        FailIf() : CSystemFunction("failif") {}
        bool Call(std::vector<CArgRef>& args, CVariable&) override
        {
            return args[0]->GetValue().AsInt() == 0;
        }
    };
    Engine().AddSystemFunction(new FirstTwo, false);
    Engine().AddSystemFunction(new FailIf, false);
    RunBody("int y; int k; while (k < 3) { y = firsttwo(k); rec(y); k += 1; }");
    EXPECT_EQ(records, (std::vector<std::string>{"int:0", "int:1"}));
    EXPECT_EQ(messages, std::vector<std::string>{"Variable \"\" cannot be casted into int!"});
    records.clear();
    messages.clear();
    RunBody("int x = 2; int k; while (k < 2) { failif(k, x); k += 1; }");
    EXPECT_EQ(messages, std::vector<std::string>{"awaiting \";\" after expression!"});
    EXPECT_EQ(CTempPool::Instance().Top(), 0u);
}

TEST_F(StatementsTest, ErrorDumpLayout)
{
    RunBody("int x; x = y;");
    const std::string expected =
        "\n************************ ERROR DUMP ********************************************\n"
        "int x ; \nx = \n+++===>>> Current iterator position <<<===+++\ny ; \n \n" +
        std::string(80, '*') + "\n";
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dumps[0], expected);
    EXPECT_EQ(messages, (std::vector<std::string>{"unknown variable: y",
                                                  "awaiting \";\" after expression!"}));
    // Two errors in one step give one dump; string literals show quoted.
    dumps.clear();
    RunBody("rec(\"a\" + 1, \"b\" + 2);");
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_NE(dumps[0].find("rec ( \"a\" + 1 , \"b\" + 2 ) ; "), std::string::npos);
}

TEST_F(StatementsTest, Nesting)
{
    // Deep expressions and deep calls report instead of overflowing.
    RunBody("rec(" + std::string(3000, '(') + "1" + std::string(3000, ')') + ");");
    EXPECT_EQ(messages.front(), "expression nesting too deep!");
    messages.clear();
    RunBody("rec(" + std::string(5000, '!') + "1);");
    EXPECT_EQ(messages.front(), "expression nesting too deep!");
    messages.clear();
    RunMain("function f { call f; } function main { call f; }", 100000);
    EXPECT_EQ(messages, std::vector<std::string>{"call nesting too deep!"});
    EXPECT_EQ(Engine().GetProcessCount(), 0);
    EXPECT_EQ(Engine().GetExecCount(), 0);
    // Moderate nesting works.
    records.clear();
    messages.clear();
    RunBody("rec(" + std::string(100, '(') + "1" + std::string(100, ')') + ");");
    EXPECT_EQ(records, std::vector<std::string>{"int:1"});
    // The limit itself: 148 parentheses inside a call's argument still
    // work, one more is too deep.
    for (int depth : {148, 149}) {
        records.clear();
        messages.clear();
        RunBody("rec(" + std::string(depth, '(') + "1" + std::string(depth, ')') + ");");
        if (depth == 148) {
            EXPECT_EQ(records, std::vector<std::string>{"int:1"}) << depth;
            EXPECT_TRUE(messages.empty()) << depth;
        } else {
            EXPECT_TRUE(records.empty()) << depth;
            ASSERT_FALSE(messages.empty()) << depth;
            EXPECT_EQ(messages.front(), "expression nesting too deep!") << depth;
        }
    }
}

} // namespace
