// The declaration language: words, quotes, comments, blocks and one-line
// commands, unknown words, a missing end word, and nested files.
#include "engine/declarations.h"
#include "log_capture.h"

#include <gtest/gtest.h>

namespace
{

using engine_test::LogCapture;
using engine_test::TempFolder;

// What the test commands received: begin word, argument text, and the file
// system's current directory while the handler ran.
struct Received {
    std::string command;
    std::string arguments;
    std::string currentDir;
    bool operator==(const Received&) const = default;
};
std::vector<Received> g_received;

void OnTestBlock(const std::string& arguments)
{
    g_received.push_back({"block", arguments, g_fileSystem.GetCurrentDir()});
}
void OnTestLine(const std::string& arguments)
{
    g_received.push_back({"line", arguments, g_fileSystem.GetCurrentDir()});
}

const CCommand g_testBlock(OnTestBlock, "test_block", "test_end");
const CCommand g_testLine(OnTestLine, "test_line", "endline");

// Runs the text as a declaration file and gives what the commands received.
std::vector<Received> RunText(const TempFolder& folder, const std::string& text)
{
    folder.Write("decl.txt", text);
    g_received.clear();
    CCommandLoader loader("decl.txt", -1);
    return g_received;
}

class Declarations : public testing::Test
{
  protected:
    void SetUp() override
    {
        g_fileSystem.SetBaseDir(folder.path + "/");
        g_fileSystem.SetCurrentDir("");
    }
    void TearDown() override { g_fileSystem.SetBaseDir(""); }
    TempFolder folder;
};

TEST_F(Declarations, WordsQuotesCommentsAndBlocks)
{
    struct Case {
        const char* what;
        const char* text;
        std::vector<std::string> arguments; // of each block or line, in order
    } const cases[] = {
        {"word characters",
         "test_block a_b\\c:d-e+f;g.h,i\"j test_end",
         {"a_b\\c:d-e+f;g.h,i\"j "}},
        {"other characters separate",
         "test_block path/to(file)=x*y test_end",
         {"path to file x y "}},
        {"quotes keep blanks and lines",
         "test_block \"my file.png\" \"two\nlines\" x test_end",
         {"\"my file.png\" \"two\nlines\" x "}},
        {"an unclosed quote takes the rest", "test_block a \"b test_end", {"a "}},
        {"comments inside a block",
         "test_block a // test_end\nb /* test_end */ c test_end",
         {"a b c "}},
        {"an unclosed block comment", "test_block a /* test_end", {"a "}},
        {"a missing end word drops the last word", "test_block a b c", {"a b "}},
        {"a one-line command takes its line", "test_line a b\ntest_line c\n", {"a b ", "c "}},
        {"comment words belong to a one-line command",
         "test_line a // b c\ntest_line d /* e */",
         {"a b c ", "d e "}},
        {"a quoted word may run over the line end",
         "test_line \"x\ny\" z\ntest_line w",
         {"\"x\ny\" z ", "w "}},
        {"blocks follow each other", "test_block 1 test_end test_block 2 test_end", {"1 ", "2 "}},
        {"a block at the very end of the file", "test_block", {""}},
    };
    for (const Case& c : cases) {
        const std::vector<Received> got = RunText(folder, c.text);
        std::vector<std::string> arguments;
        for (const Received& r : got)
            arguments.push_back(r.arguments);
        EXPECT_EQ(arguments, c.arguments) << c.what;
    }
}

TEST_F(Declarations, UnknownWordsAreLoggedAndSkipped)
{
    LogCapture log;
    const std::vector<Received> got = RunText(folder, "Test_Block x\ntest_line ok\n\"quoted\"");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].arguments, "ok ");
    EXPECT_TRUE(log.Has("- Unregistered command: Test_Block")) << "begin words are case sensitive";
    EXPECT_TRUE(log.Has("- Unregistered command: x"));
    EXPECT_TRUE(log.Has("- Unregistered command: \"quoted\""));
}

TEST_F(Declarations, GetNextArgTakesWordsApart)
{
    struct Case {
        const char* text;
        std::vector<std::string> words;
    } const cases[] = {
        {"name \"\" x", {"name", "x"}},
        {"\"my file.png\" 12 ", {"my file.png", "12"}},
        {"a // comment\nb /* c */ d", {"a", "b", "d"}},
        {"\"unclosed rest", {"unclosed rest"}},
        {"", {}},
        {"  \"\"  ", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words;
        int position = 0;
        for (std::string w = GetNextArg(c.text, position); !w.empty();
             w = GetNextArg(c.text, position))
            words.push_back(w);
        EXPECT_EQ(words, c.words) << c.text;
        EXPECT_EQ(GetNextArg(c.text, position), "") << "stays at the end";
    }
}

TEST_F(Declarations, NestedFilesResolveAgainstTheirOwnFolder)
{
    LogCapture log;
    folder.Write("Content/Start.txt", "load_files menu\\menu.txt \"missing.txt\" end_load\n"
                                      "test_line after");
    folder.Write("content/menu/menu.txt", "test_line inside");
    g_received.clear();
    {
        CCommandLoader loader("CONTENT\\start.txt", -1);
        EXPECT_EQ(g_fileSystem.GetCurrentDir(), "CONTENT\\");
    }
    EXPECT_EQ(g_fileSystem.GetCurrentDir(), "") << "restored when the loader ends";
    const std::vector<Received> expected = {{"line", "inside ", "CONTENT\\menu\\"},
                                            {"line", "after ", "CONTENT\\"}};
    EXPECT_EQ(g_received, expected);
    EXPECT_TRUE(log.Has("- Cannot load file \"missing.txt\""));

    CCommandLoader empty;
    EXPECT_FALSE(empty.Open("nothing.txt", -1));
    folder.Write("empty.txt", "");
    EXPECT_FALSE(empty.Open("empty.txt", -1)) << "an empty file is refused";
}

TEST_F(Declarations, AFileThatLoadsItselfStops)
{
    LogCapture log;
    folder.Write("self.txt", "test_line once\nload_files self.txt end_load");
    g_received.clear();
    CCommandLoader loader("self.txt", -1);
    EXPECT_EQ(g_received.size(), 33u) << "the outer file and 32 nested levels";
    EXPECT_TRUE(log.Has("- load_files nested more than 32 deep"));
}

} // namespace
