/*
 * Calls the built-in system functions directly and checks them against the state of the run-time
 * they work on. The fixture holds the function objects and a message log, whose constructor puts a
 * fresh run-time in place for each test. The tests change globals, the process group or the loaded
 * source on one side, through a function or the engine, and read the change back on the other.
 */
#include "zrt/lib_system.h"

#include "tests/zrt/test_lib_support.h"

#include <gtest/gtest.h>

namespace
{

class LibSystem : public ::testing::Test
{
  protected:
    CallOutcome Call(const char* name, const std::vector<TestArg>& args)
    {
        CSystemFunction* function = FindIn(m_set, name);
        EXPECT_NE(function, nullptr) << name;
        return CallWith(*function, args, m_log);
    }

    // Members are destroyed in reverse order, so m_log takes the run-time down while the function
    // objects still exist.
    std::vector<std::unique_ptr<CSystemFunction>> m_set = CreateSystemFunctions();
    ReportedMessages m_log;
};

TEST_F(LibSystem, CreatesItsFunctionsInRegistrationOrder)
{
    const char* const names[] = {"addglvar",     "delglvar",         "processcount",
                                 "execcount",    "nextprocessgroup", "getnextprocessgroup",
                                 "spawnprocess", "getfunctiontext"};
    ASSERT_EQ(m_set.size(), std::size(names));
    for (size_t i = 0; i < m_set.size(); ++i)
        EXPECT_EQ(m_set[i]->Name(), names[i]);
}

TEST_F(LibSystem, MissingArguments)
{
    for (const char* name :
         {"addglvar", "delglvar", "nextprocessgroup", "spawnprocess", "getfunctiontext"}) {
        const CallOutcome out = Call(name, {});
        EXPECT_FALSE(out.ok) << name;
        EXPECT_EQ(out.messages, std::string(name) + ": parameter needed!");
    }
    for (const char* name : {"processcount", "execcount", "getnextprocessgroup"}) {
        const CallOutcome out = Call(name, {});
        EXPECT_TRUE(out.ok) << name;
        // Only the type is compared, since the number depends on the state of the run-time.
        EXPECT_EQ(out.result.substr(0, 4), "int ") << name;
    }
    // A number where a name is expected goes through the conversion message.
    const CallOutcome out = Call("addglvar", {5});
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.messages, "Variable \"\" cannot be casted into string!");
}

TEST_F(LibSystem, GlobalVariables)
{
    CVariableMap& globals = CZrtEngine::Instance().Globals();
    globals.Remove("libsys_g");
    EXPECT_EQ(Call("addglvar", {std::string("libsys_g")}).result, "int 1");
    ASSERT_NE(globals.Find("libsys_g"), nullptr);
    // A global that addglvar creates exists but has no value yet, which is different from one that
    // Find does not know.
    EXPECT_EQ(Describe(*globals.Find("libsys_g")), "void");

    // An existing global keeps its value.
    globals.Find("libsys_g")->SetInt(5);
    EXPECT_EQ(Call("addglvar", {std::string("libsys_g")}).result, "int 1");
    EXPECT_EQ(Describe(*globals.Find("libsys_g")), "int 5");

    EXPECT_EQ(Call("delglvar", {std::string("libsys_g")}).result, "int 1");
    EXPECT_EQ(globals.Find("libsys_g"), nullptr);
    EXPECT_EQ(Call("delglvar", {std::string("libsys_g")}).result, "int 0");
    EXPECT_EQ(m_log.Take(), "");
}

TEST_F(LibSystem, ProcessGroup)
{
    EXPECT_EQ(Call("nextprocessgroup", {7}).result, "void");
    EXPECT_EQ(CZrtEngine::Instance().GetProcessGroup(), 7);
    EXPECT_EQ(Call("getnextprocessgroup", {}).result, "int 7");
    // Set through the engine this time and read through the function, so both are shown to use the
    // same value.
    CZrtEngine::Instance().SetProcessGroup(0);
    EXPECT_EQ(Call("getnextprocessgroup", {}).result, "int 0");
}

TEST_F(LibSystem, FunctionText)
{
    ASSERT_TRUE(
        CZrtEngine::Instance().LoadSource("function libsys_f(a, b) { x = a + b; s = \"q\"; }"));
    // Only the body comes back, without the header and braces, and with a space after each token,
    // the last one included.
    EXPECT_EQ(Call("getfunctiontext", {std::string("libsys_f")}).result,
              "string 'x = a + b ; s = \"q\" ; '");
    EXPECT_EQ(Call("getfunctiontext", {std::string("libsys_none")}).result, "string ''");
}

} // namespace
