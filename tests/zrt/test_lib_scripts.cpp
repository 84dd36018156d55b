// The built-in sets registered as the host registers them, called from
// scripts through the interpreter.
#include "zrt_test_util.h"

#include "zrt/lib_arrays.h"
#include "zrt/lib_math.h"
#include "zrt/lib_strings.h"
#include "zrt/lib_system.h"

#include <algorithm>
#include <set>

using namespace zrt_test;

namespace
{

// The host's start-up order: math, strings, system, arrays, without replacing.
void RegisterBuiltins()
{
    // The order of these four calls is the order of the run-time's table. The registration test
    // below lists the sets in the same sequence, so a set moved here has to move there too.
    CFunctionSet::CreateMathInstance()->RegisterMathFunctions(false);
    CFunctionSet::CreateStringInstance()->RegisterStringFunctions(false);
    CFunctionSet::CreateSystemInstance()->RegisterSystemFunctions(false);
    CFunctionSet::CreateArrayInstance()->RegisterArrayFunctions(false);
}

// Copies the names into strings of its own, so the result outlives the function objects. The
// registration test passes a temporary set that may be gone before its loop body uses the names.
std::vector<std::string> NamesOf(const std::vector<std::unique_ptr<CSystemFunction>>& set)
{
    std::vector<std::string> names;
    for (const auto& function : set)
        names.push_back(function->Name());
    return names;
}

class LibScripts : public ZrtTest
{
  protected:
    void SetUp() override
    {
        ZrtTest::SetUp();
        RegisterBuiltins();
    }
};

TEST_F(LibScripts, AllFiftySevenAreRegisteredInOrder)
{
    std::vector<std::string> expected;
    for (auto create : {CreateMathFunctions, CreateStringFunctions, CreateSystemFunctions,
                        CreateArrayFunctions}) {
        for (const std::string& name : NamesOf(create()))
            expected.push_back(name);
    }
    ASSERT_EQ(expected.size(), 57u);
    EXPECT_EQ(std::set<std::string>(expected.begin(), expected.end()).size(), 57u);

    // The run-time's table holds them in registration order after the
    // fixture's own test functions.
    std::vector<std::string> table;
    // The filter skips the fixture's functions but keeps the table's order, so the comparison
    // below fails on a missing, doubled or misplaced name.
    for (const auto& function : Engine().SystemFunctions()) {
        if (std::find(expected.begin(), expected.end(), function->Name()) != expected.end())
            table.push_back(function->Name());
    }
    EXPECT_EQ(table, expected);
    // The string tests list 13 names and the system tests 8; with 23 for math that leaves 13 of
    // the 57 for arrays.
    EXPECT_EQ(CFunctionSet::CreateMathInstance()->Names().size(), 23u);
    EXPECT_EQ(CFunctionSet::CreateArrayInstance()->Names().back(), "ardelinmethod");

    // Registering again without replacing keeps the first objects.
    CSystemFunction* rand = Engine().FindSystemFunction("rand");
    RegisterBuiltins();
    EXPECT_EQ(Engine().FindSystemFunction("rand"), rand);
    // 57 + 8 = 65, where the 8 are the entries the filter left out. A second registration that
    // appended its objects would raise the total.
    EXPECT_EQ(Engine().SystemFunctions().size(), table.size() + 8);
}

TEST_F(LibScripts, CallsFromScripts)
{
    // abs cuts 2.9 to the int 2, while pow gives a float. chrtoi reads the byte 233 as signed, 233
    // - 256 = -23. strreplace keeps the length, so "aXY" counts 3. The last value, 3000000000,
    // does not fit 32 bits and wraps to 3000000000 - 4294967296 = -1294967296.
    RunBody("rec(itoa(255, 16), ftoa(0.5, 2), abs(2.9), pow(2, 10), strset(2, \"ab\"));"
            "rec(chrtoi(strchr(233)), strlen(strreplace(\"abc\", 1, \"XYZ\")), "
            "ftoi(itof(2000000000) * 1.5));");
    EXPECT_EQ(records, (std::vector<std::string>{
                           "string:ff string:.50 int:2 float:1024 string:abab",
                           "int:-23 int:3 int:-1294967296",
                       }));
    EXPECT_TRUE(messages.empty());
}

TEST_F(LibScripts, OutputArgumentsAndArraysByName)
{
    // The label "y" is found at index 1, which replaces the 7 in i; "z" is not found, so that call
    // gives 0 and i stays 1. The arguments of rec are worked out from left to right, so i already
    // shows the new index. arenummet then turns i into an array of method names.
    RunBody("array a; int i = 7;"
            "armember(a, \"x\", 5); armember(a, \"y\", \"s\");"
            "rec(argetlabel(a, \"y\", i), i, argetlabel(a, \"z\", i), i, arsize(a));"
            "arinmethod(a, \"m\", \"rec(this);\"); call a.m;"
            "arenummet(a, i); rec(i);");
    EXPECT_EQ(records, (std::vector<std::string>{
                           "int:1 int:1 int:0 int:1 int:2",
                           "array:[int:5,string:s]",
                           "array:[string:m]",
                       }));
    EXPECT_TRUE(messages.empty());
}

TEST_F(LibScripts, AFailingCallRemovesTheProcess)
{
    // A missing argument fails the statement; the process goes with one dump.
    RunBody("int x; rec(1); x = pow(2); rec(2);");
    EXPECT_EQ(records, std::vector<std::string>{"int:1"});
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], "pow: need 2 parameters!");
    EXPECT_EQ(dumps.size(), 1u);
    EXPECT_EQ(Engine().GetProcessCount(), 0);

    // A conversion message reports and goes on within the step, but the
    // process is removed after it all the same.
    records.clear();
    messages.clear();
    RunBody("rec(sqrt(\"a\")); rec(2);");
    // The text counts as 0 after the message, so the square root is still recorded; rec(2) is a
    // later step and does not run.
    EXPECT_EQ(records, std::vector<std::string>{"float:0"});
    EXPECT_EQ(messages, std::vector<std::string>{"Variable \"\" cannot be casted into float!"});
}

TEST_F(LibScripts, ProcessesAndGlobals)
{
    RunMain("function w { sleep 1000; }"
            "function a { recp(\"a\"); } function b { recp(\"b\"); }"
            "function reader { recp(g); }"
            "function main {"
            "  thread w; thread w; rec(processcount(), execcount() >= 3);"
            "  nextprocessgroup(4); rec(getnextprocessgroup());"
            "  addglvar(\"g\"); g := 5; rec(addglvar(\"g\"), g);"
            "  spawnprocess(\"a\"), spawnprocess(\"b\"), spawnprocess(\"reader\");"
            "  recp(\"main\");"
            "  rec(getfunctiontext(\"w\"), getfunctiontext(\"none\"));"
            "  rec(delglvar(\"g\"), delglvar(\"g\"));"
            "}");
    ASSERT_EQ(records.size(), 9u);
    EXPECT_EQ(records[0], "int:1 int:1");
    EXPECT_EQ(records[1], "int:4");
    EXPECT_EQ(records[2], "int:1 int:5");
    // The posted calls start at the next pass, in posting order, after main.
    const std::string pass = records[3].substr(0, records[3].find(':'));
    // The prefix comes from main's own record, such as "p12" from "p12:string:main", so the check
    // needs the four records to share a pass but not a particular one.
    EXPECT_EQ(records[3], pass + ":string:main");
    EXPECT_EQ(records[4], pass + ":string:a");
    EXPECT_EQ(records[5], pass + ":string:b");
    EXPECT_EQ(records[6], pass + ":int:5");
    // The text is rebuilt with a space after each token and rec puts another between its values,
    // hence the two spaces.
    EXPECT_EQ(records[7], "string:sleep 1000 ;  string:");
    EXPECT_EQ(records[8], "int:1 int:0");
    EXPECT_TRUE(messages.empty());
}

} // namespace
