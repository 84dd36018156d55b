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
}

} // namespace
