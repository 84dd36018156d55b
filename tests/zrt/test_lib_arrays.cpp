/*
 * Checks the script functions that work on arrays: size, labels, members, methods and in-methods.
 * The tests call a function by name with a list of arguments and compare its result, its messages
 * and the state of the variables as texts. Variables are passed by pointer so that a function can
 * change them, and plain values stand for constants. The steps inside a test build on each other,
 * so moving or removing a call changes the texts expected further down.
 */
#include "zrt/lib_arrays.h"

#include "tests/zrt/test_lib_support.h"

#include <gtest/gtest.h>

namespace
{

// Element names of an array variable's elements as "name=value" texts and
// its labels as "label:index", for comparing whole states in one line.
std::string Contents(CVariable& array)
{
    // A variable that is not an array yields null here, and the text then says what it holds, so a
    // failed comparison shows the actual value.
    CArrayValue* a = array.GetArray();
    if (!a)
        return "not an array: " + Describe(array);
    std::string text;
    // Element names carry the array's name and the index, so an array "a" with 10 under the label
    // x reads "a[0]=int 10; x:0 ". An empty array gives an empty text.
    for (const auto& element : a->GetElements())
        text += element->Name() + "=" + Describe(*element) + "; ";
    for (const auto& [label, index] : a->GetLabels())
        text += label + ":" + std::to_string(index) + " ";
    return text;
}

// GoogleTest builds a new fixture for every test, so each one starts with its own function set and
// fresh variables.
class LibArrays : public ::testing::Test
{
  protected:
    CSystemFunction& Fn(const char* name)
    {
        CSystemFunction* function = FindIn(m_set, name);
        EXPECT_NE(function, nullptr) << name;
        return *function;
    }
    CallOutcome Call(const char* name, const std::vector<TestArg>& args)
    {
        // The outcome carries only the messages of this one call, which lets the tests compare
        // them with a single text although the log is shared.
        return CallWith(Fn(name), args, m_log);
    }

    std::vector<std::unique_ptr<CSystemFunction>> m_set = CreateArrayFunctions();
    ReportedMessages m_log;
    // The name matters: it becomes the prefix of the element names in the expected texts, as in
    // "a[0]".
    CVariable m_a{"a"};
    CVariable m_out{"out"};
};

TEST_F(LibArrays, CreatesItsFunctionsInRegistrationOrder)
{
    const char* const names[] = {"arsize",       "arclear",   "arlabel",  "ardellabel",
                                 "argetlabel",   "arenum",    "armethod", "ardelmethod",
                                 "argetmethod",  "arenummet", "armember", "arinmethod",
                                 "ardelinmethod"};
    // The sizes are compared first and a difference ends the test, so the loop cannot read past
    // the end of names.
    ASSERT_EQ(m_set.size(), std::size(names));
    for (size_t i = 0; i < m_set.size(); ++i)
        EXPECT_EQ(m_set[i]->Name(), names[i]);
}

TEST_F(LibArrays, ArgumentCountAndArrayChecks)
{
    m_a.SetArray();
    // An int serves as the argument that is not an array. Its value 7 is checked after each call
    // to show that a refused argument is not turned into an array.
    m_out.SetInt(7);
    struct Row {
        const char* function;
        int needed;
        const char* missing;
        const char* notArray;
    } rows[] = {
        {"arsize", 1, "arsize: parameter needed!", "arsize: parameter can't be used as array!"},
        {"arclear", 1, "arclear: parameter needed!", "arclear: parameter can't be used as array!"},
        {"arlabel", 3, "arlabel: parameters needed!", "arlabel: parameter can't be used as array!"},
        {"ardellabel", 2, "ardellabel: parameters needed!",
         "ardellabel: parameter can't be used as array!"},
        {"argetlabel", 3, "argetlabel: parameters needed!",
         "argetlabel: parameter can't be used as array!"},
        {"arenum", 2, "arenum: parameters needed!", "arenum: parameter can't be used as array!"},
        {"armethod", 3, "armethod: parameters needed!",
         "armethod: parameter can't be used as array!"},
        {"ardelmethod", 2, "ardelmethod: parameters needed!",
         "ardelmethod: parameter can't be used as array!"},
        {"argetmethod", 3, "argetmethod: parameters needed!",
         "argetmethod: parameter can't be used as array!"},
        {"arenummet", 2, "arenummet: parameters needed!",
         "arenummet: parameter can't be used as array!"},
        {"armember", 3, "armember: parameters needed!",
         "armember: parameter can't be used as array!"},
        // The two texts below are our own choice, in the siblings' words.
        {"arinmethod", 3, "arinmethod: parameters needed!",
         "arinmethod: parameter can't be used as array!"},
        {"ardelinmethod", 2, "ardelinmethod: parameters needed!",
         "ardelinmethod: parameter can't be used as array!"},
    };
    for (const Row& row : rows) {
        // One argument short: the array, then the out variable as the rest.
        std::vector<TestArg> args;
        // Passes needed - 1 arguments: none for arsize, the array and m_out for arlabel. The first
        // one is a real array, so only the count can be at fault.
        for (int i = 0; i < row.needed - 1; ++i)
            args.emplace_back(i == 0 ? &m_a : &m_out);
        CallOutcome out = Call(row.function, args);
        EXPECT_FALSE(out.ok) << row.function;
        EXPECT_EQ(out.messages, row.missing);

        // Enough arguments, but the first one is a number (given by name).
        std::vector<TestArg> full;
        // Now the count is right and only the type of the first argument is wrong, so the message
        // must come from the array check.
        full.emplace_back(&m_out);
        for (int i = 1; i < row.needed; ++i)
            full.emplace_back(std::string("x"));
        out = Call(row.function, full);
        EXPECT_FALSE(out.ok) << row.function;
        EXPECT_EQ(out.messages, row.notArray);
        EXPECT_EQ(Describe(m_out), "int 7") << row.function << " changed its argument";
    }
    EXPECT_EQ(Contents(m_a), "") << "failed checks change nothing";
}

TEST_F(LibArrays, ElementsAndLabels)
{
    // The calls from here on share m_a: x, y and an element without a label take the indexes 0, 1
    // and 2.
    m_a.SetArray();
    EXPECT_EQ(Call("arsize", {&m_a}).result, "int 0");
    EXPECT_EQ(Call("armember", {&m_a, std::string("x"), 10}).result, "void");
    Call("armember", {&m_a, std::string("y"), std::string("b")});
    Call("armember", {&m_a, std::string(""), 2.5}); // appended without a label
    EXPECT_EQ(Contents(m_a), "a[0]=int 10; a[1]=string 'b'; a[2]=float 2.5; x:0 y:1 ");
    EXPECT_EQ(Call("arsize", {&m_a}).result, "int 3");

    // A hit sets out; a miss answers 0, leaves out alone and still succeeds.
    m_out.SetString("untouched");
    CallOutcome out = Call("argetlabel", {&m_a, std::string("y"), &m_out});
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.result, "int 1");
    EXPECT_EQ(Describe(m_out), "int 1");
    m_out.SetString("untouched");
    out = Call("argetlabel", {&m_a, std::string("z"), &m_out});
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.result, "int 0");
    EXPECT_EQ(Describe(m_out), "string 'untouched'");

    // Indexes are not checked against the elements; empty names are ignored.
    Call("arlabel", {&m_a, std::string("far"), 10});
    Call("arlabel", {&m_a, std::string(""), 1});
    Call("arlabel", {&m_a, std::string("X"), 2});
    Call("ardellabel", {&m_a, std::string("y")});
    // Deleting a label that does not exist changes nothing.
    Call("ardellabel", {&m_a, std::string("nothing")});
    // Cuts the text at the first label, so only the labels are compared. Byte order puts capitals
    // before small letters: "X", "far", "x".
    EXPECT_EQ(Contents(m_a).substr(Contents(m_a).find("X:")), "X:2 far:10 x:0 ");

    // arenum lists the labels in byte order into any variable.
    out = Call("arenum", {&m_a, &m_out});
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(Contents(m_out), "out[0]=string 'X'; out[1]=string 'far'; out[2]=string 'x'; ");
    EXPECT_EQ(out.messages, "");
}

TEST_F(LibArrays, MethodsAndInMethods)
{
    // The array has two separate stores, the method table filled by armethod and the in-methods
    // filled by arinmethod. The calls below mix them to show which function reads which store.
    m_a.SetArray();
    Call("armethod", {&m_a, std::string("draw"), std::string("Ball_Draw")});
    Call("armethod", {&m_a, std::string("add"), std::string("Ball_Add")});
    Call("armethod", {&m_a, std::string(""), std::string("Ignored")});
    Call("arinmethod", {&m_a, std::string("zmove"), std::string("x = 1 ; ")});
    Call("arinmethod", {&m_a, std::string("amove"), std::string("x = 2 ; ")});
    Call("arinmethod", {&m_a, std::string("zmove"), std::string("x = 3 ; ")}); // replaces
    Call("arinmethod", {&m_a, std::string("empty"), std::string("")});         // ignored
    CArrayValue* a = m_a.GetArray();
    // Four calls leave two in-methods, since the second "zmove" replaced the first and the empty
    // text was ignored. The replaced one keeps its place at index 0.
    ASSERT_EQ(a->GetInMethods().size(), 2u);
    EXPECT_EQ(a->GetInMethods()[0]->Text(), "x = 3 ; ");

    // In-methods in their order, then the method table in name order.
    Call("arenummet", {&m_a, &m_out});
    EXPECT_EQ(Contents(m_out), "out[0]=string 'zmove'; out[1]=string 'amove'; "
                               "out[2]=string 'add'; out[3]=string 'draw'; ");

    // argetmethod reads the method table only.
    m_out.SetInt(0);
    EXPECT_EQ(Call("argetmethod", {&m_a, std::string("draw"), &m_out}).result, "int 1");
    EXPECT_EQ(Describe(m_out), "string 'Ball_Draw'");
    // "zmove" exists, but only as an in-method, so this is a miss and m_out keeps the text of the
    // hit before it.
    EXPECT_EQ(Call("argetmethod", {&m_a, std::string("zmove"), &m_out}).result, "int 0");
    EXPECT_EQ(Describe(m_out), "string 'Ball_Draw'");

    // One entry leaves each store: "draw" the method table, "zmove" the in-methods. The unknown
    // name after them is ignored.
    Call("ardelmethod", {&m_a, std::string("draw")});
    Call("ardelinmethod", {&m_a, std::string("zmove")});
    Call("ardelinmethod", {&m_a, std::string("nothing")});
    Call("arenummet", {&m_a, &m_out});
    EXPECT_EQ(Contents(m_out), "out[0]=string 'amove'; out[1]=string 'add'; ");

    // arclear empties elements, labels and the method table, not the in-methods.
    Call("armember", {&m_a, std::string("x"), 1});
    EXPECT_TRUE(Call("arclear", {&m_a}).ok);
    EXPECT_EQ(Contents(m_a), "");
    Call("arenummet", {&m_a, &m_out});
    EXPECT_EQ(Contents(m_out), "out[0]=string 'amove'; ");
}

TEST_F(LibArrays, ArgumentsThatAreTheArrayItself)
{
    // Out variables and enumeration targets that hold the array being read.
    m_a.SetArray();
    Call("armember", {&m_a, std::string("one"), 1});
    Call("armember", {&m_a, std::string("two"), 2});
    // Source and target are the same variable. The elements 1 and 2 give way to the label names,
    // while the labels themselves stay.
    EXPECT_TRUE(Call("arenum", {&m_a, &m_a}).ok);
    EXPECT_EQ(Contents(m_a), "a[0]=string 'one'; a[1]=string 'two'; one:0 two:1 ");

    // The array is appended to itself as a third element, without a message.
    EXPECT_EQ(Call("armember", {&m_a, std::string("self"), &m_a}).messages, "");
    EXPECT_EQ(Call("arsize", {&m_a}).result, "int 3");

    // The array becomes the int it receives; nothing reads it afterwards.
    EXPECT_EQ(Call("argetlabel", {&m_a, std::string("two"), &m_a}).result, "int 1");
    EXPECT_EQ(Describe(m_a), "int 1");

    // The source array is an element of the target, which the enumeration
    // empties first.
    CVariable outer("outer");
    outer.SetArray();
    CVariable inner("inner");
    inner.SetArray();
    // The label has to be set before AppendCopy, because outer receives a copy and would not see a
    // later change to inner.
    inner.GetArray()->SetLabel("k", 0);
    outer.GetArray()->AppendCopy(inner);
    // This points into outer. Since the call empties outer, the label names must be taken from the
    // element before that, and the pointer must not be used after the call.
    CVariable* element = outer.GetArray()->GetElements()[0].get();
    EXPECT_TRUE(Call("arenum", {element, &outer}).ok);
    EXPECT_EQ(Contents(outer), "outer[0]=string 'k'; ");
}

} // namespace
