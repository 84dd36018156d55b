// Calls, threads, processes, return values, sleeping, events and the
// pass-count timing of the scheduler.
#include "zrt_test_util.h"

#include <algorithm>

using namespace zrt_test;

namespace
{

// One script and what it must leave behind. The source has to define main, and both lists are
// compared whole and in order, so an extra record or message fails the case too. An empty list
// states that nothing was recorded or reported.
struct Case {
    const char* name;
    const char* source;
    std::vector<std::string> records;
    std::vector<std::string> messages;
};

class ProcessesTest : public ZrtTest
{
  protected:
    // Runs the cases one after another within a single test. The lists are emptied before each
    // script, but the pass counter is not, so cases that record passes depend on the ones before
    // them.
    void RunCases(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            records.clear();
            messages.clear();
            RunMain(c.source, 2000);
            EXPECT_EQ(records, c.records) << c.name;
            EXPECT_EQ(messages, c.messages) << c.name;
            // A script may leave a process behind, such as one waiting for an event that does not
            // come. It is removed here, after the comparison, so that it cannot take part in the
            // next case or add to the lists just checked.
            Engine().KillAllProcesses();
        }
    }
};

// Covers what crosses the border of a call. retval is an array in the caller: return (5, "a")
// fills it with two elements, while a return without parentheses, or reaching the end of the
// callee, leaves it empty. Inside the callee a parameter name stands for an element of params, so
// a = 10 shows up as params[0], and a third argument without a name is reachable through params
// only.
TEST_F(ProcessesTest, CallsAndReturns)
{
    // A caller's variable is copied into its argument, so g cannot change x, and a callee sees the
    // caller's locals only if they are shared. A string can be called as a body, and its arguments
    // are then found in params. An error or an exit below main ends the whole process, so the rec
    // that follows in main leaves no record. At the top level, return (rec(2)) ends main without a
    // record from the rec inside it.
    RunCases({
        {"return values",
         "function g { return (5, \"a\"); } function main { call g; rec(retval); }",
         {"array:[int:5,string:a]"},
         {}},
        {"return without parentheses",
         "function g { return 5; } function main { call g; rec(retval); }",
         {"array:[]"},
         {}},
        {"end of callee empties retval",
         "function g { rec(0); } function main { call g; rec(retval); }",
         {"int:0", "array:[]"},
         {}},
        {"parameters bind to params",
         "function g(a, b) { a = 10; rec(a, b, params); } function main { call g(1, 2, 3); }",
         {"int:10 int:2 array:[int:10,int:2,int:3]"},
         {}},
        {"missing arguments leave names undeclared",
         "function g(a, b) { rec(typeof(b)); } function main { call g(1); }",
         {},
         {"unknown variable: b", "awaiting \";\" after expression!"}},
        {"arguments are copies",
         "function g(a) { a = 5; } function main { int x = 1; call g(x); rec(x); }",
         {"int:1"},
         {}},
        {"string as a body",
         "function main { string s = \"rec(params);\"; call s(4, 5); }",
         {"array:[int:4,int:5]"},
         {}},
        {"method through labels",
         "function m { rec(this, x); } function main { array a; array inner; inner += 7; "
         "tlabel(inner, \"x\", 0); tmethod(inner, \"m\", \"m\"); a += inner; tlabel(a, \"b\", 0); "
         "call a.b.m; }",
         {"array:[int:7] int:7"},
         {}},
        {"method of missing function",
         "function main { array a; tmethod(a, \"m\", \"gone\"); call a.m; }",
         {},
         {"can't find function: gone!", "Can't call a method for a var: a!"}},
        {"array call needs a dot",
         "function main { array a; call a; }",
         {},
         {"awaiting a \".\" after array name!"}},
        {"number is no body", "function main { int n; call n; }", {}, {"invalid function body!"}},
        {"unknown function",
         "function main { call nothing; }",
         {},
         {"can't find function: nothing!"}},
        {"call needs a name", "function main { call 5; }", {}, {"invalid function name!"}},
        {"bad argument",
         "function g { } function main { call g(y); }",
         {},
         {"unknown variable: y", "error while spawning executable!"}},
        {"shared locals are seen by callees",
         "function g { rec(s); } function main { shared int s = 3; int p = 4; call g; }",
         {"int:3"},
         {}},
        {"unshared locals are not",
         "function g { rec(p); } function main { int p = 4; call g; }",
         {},
         {"unknown variable: p", "awaiting \";\" after expression!"}},
        {"error in a callee ends the process",
         "function g { rec(1); nope; } function main { call g; rec(2); }",
         {"int:1"},
         {"unknown variable: nope", "awaiting \";\" after expression!"}},
        {"top-level return ends",
         "function main { rec(1); return (rec(2)); rec(3); }",
         {"int:1"},
         {}},
        {"exit ends the process", "function main { rec(1); exit; rec(2); }", {"int:1"}, {}},
        {"exit in a thread ends the process",
         "function t { exit; } function main { thread t; rec(1); rec(2); }",
         {"int:1"},
         {}},
    });
}

// Callee bodies are used again after they end: every call must still start
// as on a new body, and what outlives a call must see it end as before.
TEST_F(ProcessesTest, EachCallStartsAfresh)
{
    // Most cases call a function several times and expect no trace of the earlier call. In the
    // first, g(0) starts with retval void, raises a and with it params[0] to 1, appends 9 and
    // returns [1,[1,9]]; v is still [2] in the next round, since g changed a copy. References that
    // outlive a call are the exception: they are reported and end the process. In "names at other
    // places", g(0) returns 1, g(1) 11 + 1 + 1000 = 1012, g(2) 203 + 1012 + 1000 = 2215 and g(3)
    // 33 + 2215 + 1000 = 3248.
    RunCases({
        {"repeated calls",
         "function h { return (1.5, \"s\"); } "
         "function g(a) { rec(typeof(retval), params); call h; rec(retval); a += 1; "
         "params += 9; return (a, params); } "
         "function main { array v; v += 2; int i; while (i < 3) { call g(i); rec(retval); "
         "call g(v, \"t\"); rec(retval); i += 1; } }",
         {"string:void array:[int:0]", "array:[float:1.5,string:s]",
          "array:[int:1,array:[int:1,int:9]]", "string:void array:[array:[int:2],string:t]",
          "array:[float:1.5,string:s]",
          "array:[array:[int:2,int:1],array:[array:[int:2,int:1],string:t,int:9]]",
          "string:void array:[int:1]", "array:[float:1.5,string:s]",
          "array:[int:2,array:[int:2,int:9]]", "string:void array:[array:[int:2],string:t]",
          "array:[float:1.5,string:s]",
          "array:[array:[int:2,int:1],array:[array:[int:2,int:1],string:t,int:9]]",
          "string:void array:[int:2]", "array:[float:1.5,string:s]",
          "array:[int:3,array:[int:3,int:9]]", "string:void array:[array:[int:2],string:t]",
          "array:[float:1.5,string:s]",
          "array:[array:[int:2,int:1],array:[array:[int:2,int:1],string:t,int:9]]"},
         {}},
        {"references into an ended call",
         "function g(a) { r = a; q = retval; call h; } function h { return (3); } "
         "function main { shared ref r; shared ref q; int i; while (i < 2) { call g(i); "
         "rec(typeof(r), typeof(q)); i += 1; } call g(7); rec(r, q); }",
         {},
         {"Variable \"retval\" is destructing with non-zero reference count!",
          "Variable \"params[0]\" is destructing with non-zero reference count!"}},
        {"parameters bound by each callee",
         "function f(a) { a += a; rec(a, params); } "
         "function g(b, a) { rec(typeof(a), b, params); } "
         "function h(a) { rec(typeof(a), params); } function m(x) { rec(this, x, params); } "
         "function main { shared string a = \"main\"; array o; o += 7; tlabel(o, \"x\", 0); "
         "tmethod(o, \"m\", \"m\"); string s = \"rec(params);\"; int i; while (i < 2) { "
         "call f(i); call g(5); call g(6, 7); call h; call o.m(8); call f(\"t\"); call s(9); "
         "call h(i); i += 1; } }",
         {"int:0 array:[int:0]", "string:string int:5 array:[int:5]",
          "string:int int:6 array:[int:6,int:7]", "string:string array:[]",
          "array:[int:7] int:7 array:[int:8]", "string:tt array:[string:tt]", "array:[int:9]",
          "string:int array:[int:0]", "int:2 array:[int:2]", "string:string int:5 array:[int:5]",
          "string:int int:6 array:[int:6,int:7]", "string:string array:[]",
          "array:[int:7] int:7 array:[int:8]", "string:tt array:[string:tt]", "array:[int:9]",
          "string:int array:[int:1]"},
         {}},
        {"declared locals of each frame",
         "function g(n) { rec(typeof(a), typeof(v)); void v; int a; float f; string s; "
         "rec(a, f, s, typeof(v)); a = n; f = 1.5; s = \"x\"; v := 5; if (n > 0) { "
         "call g(n - 1); } rec(s, a); } "
         "function k(n) { void v; int a = n; rec(typeof(v), a); string t = \"y\"; } "
         "function main { shared string a = \"main\"; shared string v = \"mv\"; int i; "
         "while (i < 2) { call g(1); call k(i); i += 1; } }",
         {"string:string string:string", "int:0 float:0 string: string:void",
          "string:string string:string", "int:0 float:0 string: string:void", "string:x int:0",
          "string:x int:1", "string:void int:0", "string:string string:string",
          "int:0 float:0 string: string:void", "string:string string:string",
          "int:0 float:0 string: string:void", "string:x int:0", "string:x int:1",
          "string:void int:1"},
         {}},
        {"declared local referred to after its frame",
         "function g(n) { int a = n; if (n == 1) { r = a; } rec(a); } "
         "function main { shared ref r; call g(1); rec(typeof(r)); call g(2); call g(3); }",
         {"int:1"},
         {"Variable \"a\" is destructing with non-zero reference count!"}},
        {"local of a frame taken up again referred to by a statement",
         "function g(n) { int a = n; if (n == 1) { r = a; } rec(a); } "
         "function main { shared ref r; call g(0); call g(1); rec(9); }",
         {"int:0", "int:1"},
         {"Variable \"a\" is destructing with non-zero reference count!"}},
        {"... by a condition",
         "function g(n) { int a = n; if (n == 1) { if (typeof(r = a) == \"x\") { } } rec(a); } "
         "function main { shared ref r; call g(0); call g(1); rec(9); }",
         {"int:0", "int:1"},
         {"Variable \"a\" is destructing with non-zero reference count!"}},
        {"... by an argument",
         "function h(x) { } function g(n) { int a = n; if (n == 1) { call h(r = a); } rec(a); } "
         "function main { shared ref r; call g(0); call g(1); rec(9); }",
         {"int:0", "int:1"},
         {"Variable \"a\" is destructing with non-zero reference count!"}},
        {"... by the value of a declaration",
         "function g(n) { int a = n; if (n == 1) { int b = typeof(r = a) == \"x\"; } rec(a); } "
         "function main { shared ref r; call g(0); call g(1); rec(9); }",
         {"int:0", "int:1"},
         {"Variable \"a\" is destructing with non-zero reference count!"}},
        {"... by a callee, as a shared local",
         "function k { r = s; } "
         "function g(n) { int a = n; if (n == 1) { shared int s = n; call k; } rec(a); } "
         "function main { shared ref r; call g(0); call g(1); rec(9); }",
         {"int:0", "int:1"},
         {"Variable \"s\" is destructing with non-zero reference count!"}},
        {"... by a statement of a frame the hot start took up",
         "function g(n) { int a = n; if (n == 2) { r = a; } rec(a); } "
         "function main { shared ref r; int i; while (i < 3) { call g(i); i += 1; } rec(9); }",
         {"int:0", "int:1", "int:2"},
         {"Variable \"a\" is destructing with non-zero reference count!"}},
        {"values returned into frames taken up again",
         "function h(n) { if (n == 0) { return (1, 2); } if (n == 1) { return (\"s\"); } "
         "return (n); } function g(n) { rec(typeof(retval)); call h(n); rec(retval); "
         "call h(n + 3); rec(retval); } "
         "function main { call g(0); call g(5); call g(1); call g(0); }",
         {"string:void", "array:[int:1,int:2]", "array:[int:3]", "string:void", "array:[int:5]",
          "array:[int:8]", "string:void", "array:[string:s]", "array:[int:4]", "string:void",
          "array:[int:1,int:2]", "array:[int:3]"},
         {}},
        {"element of a returned value referred to after its frame",
         "function h(n) { return (n); } function g(n) { call h(n); if (n == 1) { r = retval[0]; "
         "} } function main { shared ref r; call g(0); call g(2); call g(1); rec(9); }",
         {},
         {"Variable \"retval[0]\" is destructing with non-zero reference count!"}},
        {"names at other places in each frame",
         "function g(n) { if (n % 2) { int alpha = n; int longername = n * 10; } else { "
         "int longername = n * 100; int alpha = n + 1; } int sum = alpha + longername; "
         "if (n > 0) { call g(n - 1); sum = sum + retval[0] + glob; } return (sum); } "
         "function main { shared int glob = 1000; call g(3); rec(retval); int i; "
         "while (i < 2) { call g(i); rec(retval[0] - glob); i += 1; } }",
         {"array:[int:3248]", "int:-999", "int:12"},
         {}},
        {"bound element ended by the callee",
         "function f(a) { rec(a); } function p(a) { params := 0; rec(typeof(a)); } "
         "function main { call f(1); call p(2); }",
         {"int:1"},
         {"Variable \"params[0]\" is destructing with non-zero reference count!"}},
        {"callee taken up again by calls of every shape",
         "function f(n) { rec(n, params); } function z { rec(params); } "
         "function main { shared string n = \"m\"; string s = \"x\"; int i; while (i < 2) { "
         "call f(i); call f(i * 2 + 1); call f(); call f(s); call f(i, 9); call z(i); call z; "
         "call f; call f(i); i += 1; } }",
         {"int:0 array:[int:0]", "int:1 array:[int:1]", "string:m array:[]",
          "string:x array:[string:x]", "int:0 array:[int:0,int:9]", "array:[int:0]", "array:[]",
          "string:m array:[]", "int:0 array:[int:0]", "int:1 array:[int:1]", "int:3 array:[int:3]",
          "string:m array:[]", "string:x array:[string:x]", "int:1 array:[int:1,int:9]",
          "array:[int:1]", "array:[]", "string:m array:[]", "int:1 array:[int:1]"},
         {}},
        {"argument that stops being an integer, or assigns",
         "function f(n) { rec(n); } "
         "function main { int x = 5; int y; int i; while (i < 3) { call f(x); call f(y += 2); "
         "if (i == 0) { x := \"s\"; } if (i == 1) { x := 7; } i += 1; } rec(y); }",
         {"int:5", "int:2", "string:s", "int:4", "int:7", "int:6", "int:6"},
         {}},
        {"called name that becomes a variable",
         "function hotq(n) { rec(n); } "
         "function main { int i; while (i < 3) { call hotq(i); if (i == 1) { "
         "string hotq = \"rec(params);\"; } i += 1; } }",
         {"int:0", "int:1", "array:[int:2]"},
         {}},
        {"recursion taken up again",
         "function fib(n) { if (n < 2) { return (n); } call fib(n - 1); int a = retval[0]; "
         "call fib(n - 2); return (a + retval[0]); } "
         "function main { int i; while (i < 3) { call fib(i + 8); rec(retval); i += 1; } "
         "call fib(\"x\"); rec(retval); }",
         {"array:[int:21]", "array:[int:34]", "array:[int:55]"},
         {"Variable \"\" cannot be casted into string!"}},
    });
}

TEST_F(ProcessesTest, CalleeDeclaredAnewBetweenCalls)
{
    // A caller that calls a function again after it was declared anew runs
    // the new text and binds the new parameter names.
    g_tick = 0;
    // sleep 0 parks main between its first and second call for as long as the clock stands still.
    // That leaves a point at which g can be replaced while its caller is in the middle of its
    // body.
    Engine().LoadSource("function g(a) { rec(a, 1); } "
                        "function main { shared string a = \"m\"; call g(1); sleep 0; call g(2); "
                        "call g(3); }");
    Engine().PostCall("main", nullptr, {});
    RunPasses(20);
    // Only g is declared anew; the running main goes on with its own text. Its next call has to
    // find the new g and not the body it used for g(1).
    Engine().LoadSource("function g(b) { rec(a, b, 2); }");
    // Lets the clock move again, which ends the sleep and brings on the two remaining calls.
    g_tick = 1;
    RunPasses(20);
    // The new g binds b only, so a in its body is no longer a parameter and resolves to the shared
    // local of main, "m". The last number of each record tells which text ran.
    EXPECT_EQ(records, (std::vector<std::string>{"int:1 int:1", "string:m int:2 int:2",
                                                 "string:m int:3 int:2"}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ProcessesTest, CalleeDeclaredAnewBetweenRoundsOfALoop)
{
    // The same call statement, run again after its function was declared
    // anew (with other parameter names, then with the same ones), runs the
    // new text and binds the new names.
    g_tick = 0;
    // Each round makes two calls and then sleeps, so both call statements have already run the old
    // text when the function changes, and the second also runs straight after the first.
    Engine().LoadSource("function g(a) { rec(a, 1); } "
                        "function main { shared string a = \"m\"; int i; while (i < 4) { "
                        "call g(i); call g(i); sleep 0; i += 1; } }");
    Engine().PostCall("main", nullptr, {});
    // One entry for each round, loaded before that round runs; null keeps the current text. Rounds
    // 0 and 1 use the g from the first source, round 2 the one with the renamed parameter, and
    // round 3 another text with the same parameter name.
    const char* const redeclared[] = {nullptr, nullptr, "function g(b) { rec(a, b, 2); }",
                                      "function g(b) { rec(b, 3); }"};
    for (const char* source : redeclared) {
        if (source)
            Engine().LoadSource(source);
        // The clock moves by this step alone while g_tick is 0, so each turn ends one sleep and
        // main runs a single round before it sleeps again. Passes left over from the 60 find it
        // asleep and change nothing.
        ++g_now; // wakes the sleep of the last round
        RunPasses(60);
    }
    // Two equal records for each round show that both call statements picked up the change. In
    // round 2 the first value is the "m" of main, because g no longer has a parameter a; in round
    // 3 the last number changes from 2 to 3.
    EXPECT_EQ(records,
              (std::vector<std::string>{"int:0 int:1", "int:0 int:1", "int:1 int:1", "int:1 int:1",
                                        "string:m int:2 int:2", "string:m int:2 int:2",
                                        "int:3 int:3", "int:3 int:3"}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ProcessesTest, ThreadsProcessesAndEvents)
{
    // The pass numbers run on from case to case: the first uses passes 1 to 4, the last one for
    // the end of main, so the second starts at 5. Adding or moving a case that comes before them
    // shifts the expected numbers. A new process takes its first step in the pass of the process
    // statement, as p2 shows, and goes on after its starter has ended, as p7 shows. In the event
    // cases, sleep 0 holds the event back so that main can reach its wait first; an event without
    // a value leaves x at 3.
    RunCases({
        {"process runs in the same pass",
         "function p { recp(2); } function main { recp(1); process p; recp(3); }",
         {"p1:int:1", "p2:int:2", "p3:int:3"},
         {}},
        {"process steps in the pass its starter ends",
         "function p { recp(2); recp(3); } function main { recp(1); process p; }",
         {"p5:int:1", "p6:int:2", "p7:int:3"},
         {}},
        {"thread runs while its owner waits",
         "function t { int i; while (i < 3) { rec(i); i += 1; } event \"go\"; } "
         "function main { thread t; wait \"go\"; rec(9); }",
         {"int:0", "int:1", "int:2", "int:9"},
         {}},
        {"event with a value",
         "function s { sleep 0; event \"go\": 7; } function main { int x; process s; wait "
         "\"go\": x; rec(x); }",
         {"int:7"},
         {}},
        {"event without a value",
         "function s { sleep 0; event \"go\"; } function main { int x = 3; process s; wait "
         "\"go\": x; rec(x); }",
         {"int:3"},
         {}},
        {"event of another name",
         "function s { sleep 0; event \"stop\": 1; } function main { process s; wait \"go\"; "
         "rec(1); }",
         {},
         {}},
        {"wait needs a variable",
         "function main { wait \"go\": nothing; }",
         {},
         {"can't find variable: nothing"}},
    });
}

// A thread takes its first step in the pass after its thread statement, unlike a process, and
// within a pass it comes before the callee, so p3 lists 2 ahead of 30. In the first case, call h
// is pass 2, its two statements 3 and 4, its end 5 and the ";" 6, which puts recp(40) in pass 7.
// The second case starts at pass 15, after main ended in 14. Its endless thread records once, in
// pass 18, and is gone when g ends.
TEST_F(ProcessesTest, ThreadsBesideCalls)
{
    // Threads of a caller keep running while its callee runs, threads of a
    // callee end with it, and the passes stay the same either way.
    RunCases({
        {"thread of the caller",
         "function t { recp(1); recp(2); recp(3); } function h { recp(30); recp(31); } "
         "function main { thread t; call h; recp(40); call h; recp(41); }",
         {"p2:int:1", "p3:int:2", "p3:int:30", "p4:int:3", "p4:int:31", "p7:int:40", "p9:int:30",
          "p10:int:31", "p13:int:41"},
         {}},
        {"thread of the callee",
         "function t { while (1) { recp(1); } } function g { thread t; recp(10); recp(11); } "
         "function h { recp(30); recp(31); } "
         "function main { call g; recp(20); call h; recp(21); }",
         {"p17:int:10", "p18:int:1", "p18:int:11", "p21:int:20", "p23:int:30", "p24:int:31",
          "p27:int:21"},
         {}},
    });
}

TEST_F(ProcessesTest, PassCounting)
{
    // A callee costs one pass per statement, one for its end and one for the
    // ";" after the call.
    RunMain("function g { rec(1); rec(2); } function main { recp(0); call g; recp(3); }");
    // Pass 1 is recp(0), 2 the call, 3 and 4 the statements of g, 5 its end, 6 the ";" and 7
    // recp(3). The middle records carry no pass because g uses rec.
    EXPECT_EQ(records, (std::vector<std::string>{"p1:int:0", "int:1", "int:2", "p7:int:3"}));
    // A loop costs a pass for its head, each statement and its "}", every
    // time round and in every call alike.
    records.clear();
    // The counter goes on from the script above, which ended in pass 8, so the first call of f is
    // pass 9.
    RunMain("function f { int i; while (i < 3) { i += 1; if (i == 2) { recp(i); } } recp(9); } "
            "function main { call f; call f; }");
    // In the first call, pass 10 declares i and 11 to 14 are the round for i = 0: head, addition,
    // if and "}". The next round starts at 15 and reaches recp(2) in 18. Passes 19 and 20 close
    // the if and the loop, 21 to 24 are the last round, 25 finds the condition false and 26
    // records 9. The second call starts at 29, so its records come exactly 20 passes later.
    EXPECT_EQ(records,
              (std::vector<std::string>{"p18:int:2", "p26:int:9", "p38:int:2", "p46:int:9"}));
    // sleep 0 keeps a body asleep until the clock has moved.
    records.clear();
    g_tick = 0;
    Engine().LoadSource("function z { sleep 0; rec(1); }");
    // The call is only posted here and the passes are run by hand below, so the clock can be
    // changed between them.
    Engine().PostCall("z", nullptr, {});
    RunPasses(10);
    EXPECT_TRUE(records.empty());
    g_tick = 1;
    RunPasses(10);
    EXPECT_EQ(records, std::vector<std::string>{"int:1"});
}

TEST_F(ProcessesTest, SleepFreezesThreads)
{
    // The thread would record without end if it were not frozen. A round of its loop takes three
    // passes, for the head, the rec and the "}", so some 50 passes would give it about 16 records,
    // well above the limit of 5 checked below.
    RunMain("function t { while (1) { rec(1); } } function main { thread t; sleep 50; rec(2); "
            "exit; }");
    auto done = std::find(records.begin(), records.end(), "int:2");
    // The count below stops at this record; without it the range would run to the end of the list
    // and measure something else.
    ASSERT_NE(done, records.end());
    // The thread ran in the pass of the sleep statement only, then waited
    // for its owner to wake (about 50 passes with a clock of 1 ms a reading).
    EXPECT_LT(std::count(records.begin(), done, "int:1"), 5);
    // Shows that the sleep really lasted for many passes. With a sleep that ended at once, the low
    // count of thread records would prove nothing.
    EXPECT_GT(g_pass, 20);
}

} // namespace
