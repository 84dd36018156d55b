// Scanning rules, number and string quirks, lexical errors, and the fixed
// vocabulary utilities.
#include "zrt/tokenizer.h"
#include "zrt/vocabulary.h"
#include "zrt_test_util.h"

#include <string>
#include <vector>

using namespace zrt_test;

namespace
{

// A host function with no effect: it reports success and leaves its result untouched. Its
// registered name is what counts, since the scanner marks the text "sysfn" as type 64 where any
// other name, such as "other", gets 128.
class SysFn : public CSystemFunction
{
  public:
    SysFn() : CSystemFunction("sysfn") {}
    bool Call(std::vector<CArgRef>&, CVariable&) override { return true; }
};

class TokenizerTest : public ZrtTest
{
  protected:
    // "type:text" per token, ints and floats with their value.
    std::vector<std::string> Scan(const std::string& text, bool& ok)
    {
        std::list<CToken> list;
        // The sink fills the list while the scan runs, so tokens read before an error stay in it.
        // That is why "a\n\n12a" yields 128:a although Run returns false.
        CTokenSink sink(list);
        CTokenizer tokenizer(text);
        ok = tokenizer.Run(sink);
        std::vector<std::string> out;
        // A formatted token is cut at 63 characters, so a longer text in a new case would be
        // compared by its beginning only.
        char buf[64];
        for (const CToken& t : list) {
            if (t.type == kTokInt)
                std::snprintf(buf, sizeof buf, "8:%d", t.Code());
            else if (t.type == kTokFloat)
                std::snprintf(buf, sizeof buf, "16:%.17g", t.value.d);
            else if (t.type == kTokOperator || t.type == kTokPunct || t.type == kTokKeyword)
                std::snprintf(buf, sizeof buf, "%d:%s=%d", t.type, t.text.c_str(), t.Code());
            else
                std::snprintf(buf, sizeof buf, "%d:%s", t.type, t.text.c_str());
            out.push_back(buf);
        }
        return out;
    }
};

TEST_F(TokenizerTest, ScansTheLanguage)
{
    // The function has to be registered before the cases are scanned, or "sysfn" would come out as
    // an ordinary name.
    Engine().AddSystemFunction(new SysFn, false);
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        std::vector<std::string> tokens;
        std::vector<std::string> messages;
    };
    // In the numbers case a digit before x or b counts as a leading digit: 1x1F is hex 11F, so
    // 287, and 1b1 is binary 11, so 3. A leading zero does not mean octal, as 017 stays 17. The
    // wrapping literal is 2^32 + 1 and keeps its low 32 bits, 1. The unknown byte E9 is printed as
    // a signed char, 233 - 256 = -23.
    const std::vector<Case> cases = {
        {"two-char op", "a>=b", true, {"128:a", "2:>==1048576", "128:b"}, {}},
        {"two-char ops win", "x=-1", true, {"128:x", "2:==262144", "2:-=1", "8:1"}, {}},
        {"decrement then minus", "a---b", true, {"128:a", "2:--=16", "2:-=1", "128:b"}, {}},
        {"escaped quote", "\"a\\\"b\"", true, {"32:a\"b"}, {}},
        {"backslash n is n", "\"\\n\"", true, {"32:n"}, {}},
        {"empty string", "\"\"", true, {"32:"}, {}},
        {"numbers",
         "0x1F 1x1F 0b101 1b1 017 0xb",
         true,
         {"8:31", "8:287", "8:5", "8:3", "8:17", "8:11"},
         {}},
        {"wrapping literal", "4294967297", true, {"8:1"}, {}},
        {"floats", "1.25 1.", true, {"16:1.25", "16:1"}, {}},
        {"dot after hex", "0x1.", true, {"8:1", "2:.=3"}, {}},
        {"keywords and names", "int Int while", true, {"4:int=39", "128:Int", "4:while=29"}, {}},
        {"system function name", "sysfn other", true, {"64:sysfn", "128:other"}, {}},
        {"punctuation and macro sign", "( ) $", true, {"1:(=4", "1:)=5", "512:$"}, {}},
        {"block comment", "a /* x\ny */ b", true, {"128:a", "128:b"}, {}},
        // A line comment also ends at a bare line feed.
        {"line comment LF", "a // c\nb", true, {"128:a", "128:b"}, {}},
        {"line comment CR LF", "a // c\r\nb", true, {"128:a", "128:b"}, {}},
        {"final line comment", "a // c", true, {"128:a"}, {}},
        {"NUL ends the text", std::string("a\0b", 3), true, {"128:a"}, {}},
        {"empty text", "", true, {}, {}},
        {"bad decimal", "12ab", false, {}, {"invalid dec constant: 12a (line: 1)!"}},
        {"no exponent", "1e5", false, {}, {"invalid dec constant: 1e (line: 1)!"}},
        {"line numbers", "a\n\n12a", false, {"128:a"}, {"invalid dec constant: 12a (line: 3)!"}},
        {"lines inside a block comment count",
         "a /* x\ny\n*/\n12a",
         false,
         {"128:a"},
         {"invalid dec constant: 12a (line: 4)!"}},
        {"bad hex", "0x1x", false, {}, {"invalid hex constant: 0x1x (line: 1)!"}},
        {"bad binary", "0b12", false, {}, {"invalid binary constant: 0b12 (line: 1)!"}},
        {"second b", "1bb", false, {}, {"invalid binary constant: 1bb (line: 1)!"}},
        {"unknown byte", "\xE9", false, {}, {"unknown character: \xE9(-23) (line: 1)"}},
        {"open comment", "a /* b", false, {"128:a"}, {"end of source while searching for */!"}},
        {"open string", "\"abc", false, {}, {"end of source while searching for \"!"}},
    };
    for (const Case& c : cases) {
        messages.clear();
        bool ok = false;
        EXPECT_EQ(Scan(c.text, ok), c.tokens) << c.name;
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(messages, c.messages) << c.name;
    }
}

TEST_F(TokenizerTest, FloatLiteralsFollowTheDigitLoop)
{
    // The expected value is built digit by digit and not written as 3.14159, because each step
    // rounds and the sum may differ in the last bits from the nearest double. It runs 3, 3.1,
    // 3.14, 3.141 and so on, with f shrinking tenfold each time; changing the order of these
    // operations could change the result.
    double v = 3, f = 0.1;
    for (int d : {1, 4, 1, 5, 9}) {
        v = v + d * f;
        f = f / 10;
    }
    bool ok = false;
    char expected[64];
    std::snprintf(expected, sizeof expected, "16:%.17g", v);
    EXPECT_EQ(Scan("3.14159", ok), std::vector<std::string>{expected});
}

TEST(Vocabulary, TablesAndUtilities)
{
    EXPECT_EQ(TextCrc32("abc"), 0xCA6598D0u);
    EXPECT_EQ(TextCrc32(""), 0u);
    std::string q;
    QuoteString("a\"b\\c", q);
    EXPECT_EQ(q, "\"a\\\"b\\c\"");
    // The third argument makes backslashes escaped as well as quotes. Reusing q also shows that
    // the output is replaced, not appended to.
    QuoteString("a\"b\\c", q, true);
    EXPECT_EQ(q, "\"a\\\"b\\\\c\"");
    EXPECT_EQ(OperatorCodeFromText("+="), 0x400000);
    EXPECT_EQ(OperatorCodeFromText("[]"), 24);
    // A single-character operator gets 0 from this lookup, while "+=" and "[]" have codes here.
    EXPECT_EQ(OperatorCodeFromText("+"), 0);
    EXPECT_STREQ(CodeToText(0x40000000), ":=");
    // An unknown code gives an empty string, not a null pointer.
    EXPECT_STREQ(CodeToText(999), "");
    EXPECT_EQ(TypeCodeFromName("array"), 64);
    // Type names are case-sensitive: "Int" is no type and gets 128, the same number the scanner
    // gives a plain name.
    EXPECT_EQ(TypeCodeFromName("Int"), 128);
    int code = 0;
    EXPECT_TRUE(KeywordCode("wait", code));
    EXPECT_EQ(code, 51);
    // The whole word must match; a keyword followed by more letters is refused.
    EXPECT_FALSE(KeywordCode("waits", code));
    EXPECT_EQ(CharToCode('?'), 0x80000);
}

} // namespace
