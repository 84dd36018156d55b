// What every game script function shares: registration beside the built-in
// sets, argument counts and presets, reading through references, type
// checks that fail the statement, results and out-parameters.
#include "api_fixture.h"

#include "api/families.h"

#include <set>
#include <string>

using namespace api_test;

namespace
{

using Records = std::vector<std::string>;

TEST(GameFunctionOrder, HoldsEachOfTheGameNamesOnceAndEveryFamilyFunction)
{
    // Inserting into a set reports false for a name that is already there, which is how a double
    // shows up, with the name in the message.
    std::set<std::string> order;
    for (const char* name : GameFunctionOrder())
        EXPECT_TRUE(order.insert(name).second) << name;
    EXPECT_EQ(order.size(), 147u);
    // Registration goes by the order list, so a family function whose name is not in that list
    // would never reach the scripts.
    for (const GameFunctionFamily& family : GameFunctionFamilies()) {
        for (const GameFunctionDef& def : family)
            EXPECT_EQ(order.count(def.name), 1u) << def.name << " is never registered";
    }
}

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class Conventions : public ApiTest
{
};

TEST_F(Conventions, GameSetIsRegisteredAfterTheBuiltinsInOrderWithoutReplacingAny)
{
    std::vector<std::string> defined;
    for (const GameFunctionFamily& family : GameFunctionFamilies()) {
        for (const GameFunctionDef& def : family)
            defined.push_back(def.name);
    }
    // The expected list takes its order from GameFunctionOrder and keeps just the names that some
    // family defines.
    std::vector<std::string> expected;
    for (const char* name : GameFunctionOrder()) {
        if (std::find(defined.begin(), defined.end(), name) != defined.end())
            expected.push_back(name);
    }
    EXPECT_EQ(CFunctionSet::CreateGameInstance()->Names(), expected);

    // The run-time's table: the built-ins first, then the game set in order.
    const auto& table = Engine().SystemFunctions();
    // The loop below starts at the table's size minus the expected size. Both are unsigned, so
    // with a shorter table the difference would wrap round to a huge index.
    ASSERT_GE(table.size(), expected.size());
    std::vector<std::string> tail;
    for (size_t i = table.size() - expected.size(); i < table.size(); ++i)
        tail.push_back(table[i]->Name());
    EXPECT_EQ(tail, expected);

    // Registering again keeps the first objects, built-in and game alike.
    CSystemFunction* rand = Engine().FindSystemFunction("rand");
    CSystemFunction* rgb = Engine().FindSystemFunction("RGB");
    RegisterAllSets();
    EXPECT_EQ(Engine().FindSystemFunction("rand"), rand);
    EXPECT_EQ(Engine().FindSystemFunction("RGB"), rgb);
    EXPECT_EQ(Engine().SystemFunctions().size(), table.size());

    // RGB(0, 0, 1) is 0xFF000001 with its full alpha, which as a signed 32-bit int is -16777215.
    EXPECT_EQ(Script("rec(strlen(\"abc\"), RGB(0, 0, 1));"), (Records{"int:3 int:-16777215"}));
}

TEST_F(Conventions, TooFewArgumentsDoNothingAndLeaveThePresetOrTheResultAsItWas)
{
    // TryLockVideo has a preset of 0 and gives it even without arguments; the others leave the
    // result void.
    struct Case {
        const char* call;
        const char* result;
    } cases[] = {
        {"RGB(1, 2)", "void"}, {"RGBA(1, 2, 3)", "void"},          {"TryLockVideo()", "int:0"},
        {"SetBPP()", "void"},  {"ShellExecute(\"open\")", "void"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Script(std::string("rec(") + c.call + ");"), (Records{c.result})) << c.call;
        EXPECT_TRUE(messages.empty()) << c.call;
    }
    // GetMessage with two variables writes neither.
    EXPECT_EQ(Script("float t = 1.5; float a = 2.5; GetMessage(t, a); rec(t, a);"),
              (Records{"float:1.5 float:2.5"}));
}

TEST_F(Conventions, ArgumentsAreReadThroughReferences)
{
    // The reference p stands for 255. As red it gives 0xFFFF0000, or -65536 as a signed int; as
    // alpha over black it gives 0xFF000000, or -16777216.
    EXPECT_EQ(Script("int r = 255; ref p = r; rec(RGB(p, 0, 0), RGBA(0, 0, 0, p));"),
              (Records{"int:-65536 int:-16777216"}));
}

TEST_F(Conventions, AFailedTypeCheckFailsTheStatementAndEndsTheProcess)
{
    // Log_Event wants a string. The record made before the bad call stays, and the one after it is
    // never made.
    EXPECT_EQ(Script("rec(1); Log_Event(5); rec(2);"), (Records{"int:1"}));
    EXPECT_EQ(Script("rec(1); Log_Event(\"fine\"); rec(2);"), (Records{"int:1", "int:2"}));
}

TEST_F(Conventions, SetIntOutParametersMakeTheScriptsVariablesInts)
{
    // The variables start as void, float and string, and each ends as an int. The values are 0
    // because no message is waiting.
    EXPECT_EQ(Script("void t; float a = 2.5; string b = \"x\"; GetMessage(t, a, b); rec(t, a, b);"),
              (Records{"int:0 int:0 int:0"}));
}

} // namespace
