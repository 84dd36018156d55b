// Declarations, stored bodies, shared and private token lists, and macros.
#include "zrt/script_function.h"
#include "zrt/token_stream.h"
#include "zrt_test_util.h"

using namespace zrt_test;

namespace
{

class FunctionsTest : public ZrtTest
{
};

TEST_F(FunctionsTest, DeclarationsAreStoredNormalised)
{
    // Text outside a function is skipped without an error, and the comma after the last parameter
    // is allowed: "(a, b,)" gives two names, not three.
    ASSERT_TRUE(Engine().LoadSource("text outside; function f(a, b,) { x = a + b; } more"));
    CScriptFunction* f = Engine().FindFunction("f");
    ASSERT_NE(f, nullptr);
    // The body is kept as its tokens with a blank after each one, so "x = a + b;" becomes "x = a +
    // b ; " with a blank at the end.
    EXPECT_EQ(f->Text(), "x = a + b ; ");
    EXPECT_EQ(f->Parameters(), (std::vector<std::string>{"a", "b"}));
    // Literals with backslashes survive storage and tokenize back.
    ASSERT_TRUE(
        Engine().LoadSource("function g { s = \"a\\\\b\"; t = \"dir\\\\\"; u = \"q\\\"\"; }"));
    // With the C++ escapes gone, the script holds "a\\b", "dir\\" and "q\"". The second is the
    // hard one: its closing quote follows a backslash that is itself escaped, so it must still end
    // the literal.
    CScriptFunction* g = Engine().FindFunction("g");
    ASSERT_NE(g, nullptr);
    // GetTokens hands out a counted hold, so the list is released once the strings are copied out.
    CTokenList* list = g->GetTokens();
    std::vector<std::string> strings;
    for (const CToken& t : list->Tokens())
        if (t.type == kTokString)
            strings.push_back(t.text);
    list->Release();
    EXPECT_EQ(strings, (std::vector<std::string>{"a\\b", "dir\\", "q\""}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(FunctionsTest, ScannerErrors)
{
    struct Case {
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {"function", "awaiting a name after \"function\" keyword!"},
        {"function 5", "awaiting a name after \"function\" keyword!"},
        {"function f(a b) {}", "awaiting a \")\" after param names!"},
        {"function f x", "awaiting a \"{\" after function declaration!"},
        {"function f { { }", "end of source while searching for function end!"},
        {"function f { \"open", "end of source while searching for \"!"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, since the comparison below wants exactly one message per failed
        // load.
        messages.clear();
        EXPECT_FALSE(Engine().LoadSource(c.source)) << c.source;
        EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.source;
    }
    // Functions declared before an error stay.
    messages.clear();
    // The last word has no name after it, so the load fails, but "ok" was already complete by then
    // and stays callable.
    EXPECT_FALSE(Engine().LoadSource("function ok { } function"));
    EXPECT_NE(Engine().FindFunction("ok"), nullptr);
}

TEST_F(FunctionsTest, TokenListsAreSharedUnlessMacros)
{
    Engine().LoadSource("function plain { x = 1; } function macro { $m }");
    CScriptFunction* plain = Engine().FindFunction("plain");
    CScriptFunction* macro = Engine().FindFunction("macro");
    CTokenList* a = plain->GetTokens();
    CTokenList* b = plain->GetTokens();
    EXPECT_EQ(a, b);
    // Both calls returned the same list and each added a hold, so 1 + 2 = 3.
    EXPECT_EQ(a->RefCount(), 3); // the function's own hold and two bodies
    // A body with a "$" sign gets a new list on every call, because macro text is spliced into the
    // list itself and would otherwise show up in other running bodies.
    CTokenList* c = macro->GetTokens();
    CTokenList* d = macro->GetTokens();
    EXPECT_NE(c, d);
    a->Release();
    b->Release();
    c->Release();
    d->Release();
    // A new text gives a new list; holders of the old one keep it.
    CTokenList* old = plain->GetTokens();
    // The reload replaces the function's text while this test still holds the old list. That hold
    // is what keeps "x" readable below, so it is released only after the check.
    Engine().LoadSource("function plain { y = 2; }");
    CTokenList* fresh = Engine().FindFunction("plain")->GetTokens();
    EXPECT_NE(old, fresh);
    EXPECT_EQ(old->Tokens().front().text, "x");
    old->Release();
    fresh->Release();
}

TEST_F(FunctionsTest, MacrosSpliceIntoTheLiveList)
{
    // In the loop case the first pass runs "rec(1);" and then sets m, so passes two and three run
    // "rec(2);". A splice kept from the first pass would give int:1 three times.
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"string m = \"rec(1);\"; $m rec(2);", {"int:1", "int:2"}},
        {"string m = \"\"; $m rec(3);", {"int:3"}},
        // Coming round again, a changed text is spliced anew.
        {"string m = \"rec(1);\"; int i; for (i = 0; i < 3; i += 1) { $m m = \"rec(2);\"; }",
         {"int:1", "int:2", "int:2"}},
    };
    for (const auto& [body, expected] : cases) {
        records.clear();
        RunBody(body);
        EXPECT_EQ(records, expected) << body;
        EXPECT_TRUE(messages.empty()) << body;
    }
    messages.clear();
    RunBody("rec(1); $nothing");
    EXPECT_EQ(messages.front(), "can't find macro variable: nothing");
    // A macro that holds its own sign would grow the list for ever while a
    // search walks over it: the statement fails instead.
    messages.clear();
    records.clear();
    // The condition is 0, so the block never runs, but finding its end still expands $s. Each
    // expansion gives "x" and another $s. The error ends the body, which is why rec(1) leaves no
    // record.
    RunBody("string s = \"x $s\"; if (0) { $s } rec(1);");
    EXPECT_EQ(messages.front(), "macro expansion does not end!");
    EXPECT_TRUE(records.empty());
}

// The smallest scope a token stream can look macros up in. It ignores the flag and answers from
// its own map, so a test can change a macro's text between two steps of the cursor.
class Scope : public CVariableScope
{
  public:
    CVariable* FindVariable(const std::string& name, bool) override { return vars.Find(name); }
    CVariableMap vars;
};

TEST_F(FunctionsTest, PrevPassesOverWholeMacros)
{
    Scope scope;
    scope.vars.Create("m")->SetString("x y");
    CTokenStream s(&scope);
    ASSERT_TRUE(s.SetFromText("a $m b"));
    EXPECT_EQ(s.Cur().text, "a");
    EXPECT_EQ(s.Next().text, "x");
    EXPECT_EQ(s.Next().text, "y");
    EXPECT_EQ(s.Next().text, "b");
    // One step back from "b" lands on "a", passing "y", "x" and the macro sign together. The next
    // step forward therefore meets the macro afresh.
    EXPECT_EQ(s.Prev().text, "a");
    // The macro is re-spliced when its text changed and the cursor passes it.
    scope.vars.Find("m")->SetString("z");
    EXPECT_EQ(s.Next().text, "z");
    EXPECT_EQ(s.Next().text, "b");
}

TEST_F(FunctionsTest, RedeclaringKeepsRunningBodies)
{
    Engine().LoadSource("function f { sleep 5; rec(1); }");
    Engine().PostCall("f", nullptr, {});
    // This pass gets the first call under way before the reload. It then finishes with the text it
    // started with and records 1, while the call posted after the reload records 2.
    Engine().Run(false, 0);
    Engine().LoadSource("function f { rec(2); }");
    RunPasses(100);
    Engine().PostCall("f", nullptr, {});
    RunPasses(100);
    EXPECT_EQ(records, (std::vector<std::string>{"int:1", "int:2"}));
}

TEST_F(FunctionsTest, StartupFunctionsArePostedPerLoad)
{
    const char* source = "function startup s { rec(7); }";
    Engine().LoadSource(source);
    // Both loads come before any pass. The second one replaces the function but does not take back
    // the call posted by the first, so 7 is recorded twice.
    Engine().LoadSource(source);
    RunPasses(100);
    EXPECT_EQ(records, (std::vector<std::string>{"int:7", "int:7"}));
}

} // namespace
