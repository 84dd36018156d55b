// Registering host functions, the call-count order, output parameters, the
// pool of temporaries and failing host functions.
#include "zrt_test_util.h"

using namespace zrt_test;

namespace
{

class Named : public CSystemFunction
{
  public:
    Named(const char* name, int tag) : CSystemFunction(name), tag(tag) {}
    bool Call(std::vector<CArgRef>&, CVariable& result) override
    {
        result.SetInt(tag);
        return true;
    }
    int tag;
};

class HostTest : public ZrtTest
{
};

TEST_F(HostTest, RegistrationIsUniqueByName)
{
    CFunctionSet set;
    EXPECT_TRUE(set.Register(new Named("h", 1), false));
    EXPECT_FALSE(set.Register(new Named("h", 2), false)); // refused and freed
    RunBody("rec(h());");
    EXPECT_TRUE(set.Register(new Named("h", 3), true));
    RunBody("rec(h());");
    EXPECT_EQ(records, (std::vector<std::string>{"int:1", "int:3"}));
    EXPECT_EQ(set.Names(), std::vector<std::string>{"h"});
    EXPECT_EQ(Engine().SystemFunctions().back()->Name(), "h");
    EXPECT_FALSE(Engine().AddSystemFunction(nullptr, true));
}

TEST_F(HostTest, TableIsSortedByCallsEvery101stRun)
{
    Engine().AddSystemFunction(new Named("often", 0), false);
    Engine().LoadSource("function main { often(); often(); often(); }");
    Engine().Run(false, 0); // the first Run sorts the table registration left dirty
    Engine().PostCall("main", nullptr, {});
    Engine().Run(true, 0); // runs main to its end and marks the table dirty
    for (int i = 0; i < 100; ++i)
        Engine().Run(false, 0);
    EXPECT_EQ(Engine().SystemFunctions().front()->Name(), "often");
    for (const auto& f : Engine().SystemFunctions())
        EXPECT_EQ(f->CallCount(), 0u) << f->Name();
}

TEST_F(HostTest, OutputParametersAndFailures)
{
    RunBody("int x; setout(x, 5); rec(x); setout(7, 1); rec(7);");
    EXPECT_EQ(records, (std::vector<std::string>{"int:5", "int:7"}));
    EXPECT_TRUE(messages.empty());
    // A host function that fails without a report, in an expression
    // statement: the statement reports, one dump is written.
    RunBody("fail(); rec(1);");
    EXPECT_EQ(messages, std::vector<std::string>{"awaiting \";\" after expression!"});
    EXPECT_EQ(dumps.size(), 1u);
    // In a condition it ends the body without a message.
    messages.clear();
    RunBody("if (fail()) { } rec(2);");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(records.size(), 2u);
}

TEST_F(HostTest, TemporaryPoolBoundIsChecked)
{
    // More temporaries than the pool holds is an error, not a write
    // past the pool.
    std::string args;
    for (int i = 0; i < 1100; ++i)
        args += i ? ",1" : "1";
    RunBody("rec(" + args + ");");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "temporary pool overflow!");
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(CTempPool::Instance().Top(), 0u);
    RunBody("rec(1);");
    EXPECT_EQ(records, std::vector<std::string>{"int:1"});
}

TEST_F(HostTest, ErrorTextsAreBounded)
{
    // A long name in a message is cut at 511 characters.
    const std::string name(2000, 'n');
    RunBody(name + ";");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front().size(), 511u);
    EXPECT_EQ(messages.front().substr(0, 18), "unknown variable: ");
}

} // namespace
