// The declaration language: words, quotes, comments, blocks and one-line
// commands, unknown words, a missing end word, and nested files.
#include "engine/declarations.h"
#include "log_capture.h"
#include "script_host.h"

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
// The handlers are plain functions with no object to write to, so their calls gather in this
// global. It is not emptied by the loader, so a test must clear it before each run it wants to
// judge.
std::vector<Received> g_received;

void OnTestBlock(const std::string& arguments)
{
    // The current directory has to be taken here, inside the call: the loader puts the old one
    // back when it ends, so a later look would miss it.
    g_received.push_back({"block", arguments, g_fileSystem.GetCurrentDir()});
}
void OnTestLine(const std::string& arguments)
{
    g_received.push_back({"line", arguments, g_fileSystem.GetCurrentDir()});
}

// Each command is bound to a handler, a begin word and an end word. A block runs until its end
// word is met, over line ends if need be, while "endline" is no word in the text but makes the
// command stop at the end of its line. "test_line a b\ntest_line c\n" therefore gives two calls,
// with "a b " and "c ".
const CCommand g_testBlock(OnTestBlock, "test_block", "test_end");
const CCommand g_testLine(OnTestLine, "test_line", "endline");

// Runs the text as a declaration file and gives what the commands received.
std::vector<Received> RunText(const TempFolder& folder, const std::string& text)
{
    folder.Write("decl.txt", text);
    g_received.clear();
    // The constructor itself reads the file and runs its commands, so the list is complete by the
    // time it is copied for the return.
    CCommandLoader loader("decl.txt", -1);
    return g_received;
}

// Every test gets a folder of its own, made the base directory of the program-wide file system
// while the test runs.
class Declarations : public testing::Test
{
  protected:
    void SetUp() override
    {
        g_fileSystem.SetBaseDir(folder.path + "/");
        // The current directory lives in the shared file system, so it starts empty here to make
        // plain names resolve against the base directory.
        g_fileSystem.SetCurrentDir("");
    }
    // The file system outlives the fixture, so it must not keep pointing at a folder that goes
    // away with the test.
    void TearDown() override { g_fileSystem.SetBaseDir(""); }
    TempFolder folder;
};

TEST_F(Declarations, WordsQuotesCommentsAndBlocks)
{
    // The argument text is put together anew, with one blank after each word, and is not a slice
    // of the file: "path/to(file)=x*y" arrives as "path to file x y ". A quoted word keeps its
    // quotes, so a handler can still tell "my file.png" from two words.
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
    // The whole list is compared, so a call too many or too few fails as well as a wrong text.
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
    // An unknown begin word does not swallow what follows. Test_Block is skipped alone, then x is
    // looked up as a command too and gets its own log line, and the known test_line after it still
    // runs.
    const std::vector<Received> got = RunText(folder, "Test_Block x\ntest_line ok\n\"quoted\"");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].arguments, "ok ");
    EXPECT_TRUE(log.Has("- Unregistered command: Test_Block")) << "begin words are case sensitive";
    EXPECT_TRUE(log.Has("- Unregistered command: x"));
    EXPECT_TRUE(log.Has("- Unregistered command: \"quoted\""));
}

// GetNextArg moves the position forward through its reference parameter and gives an empty string
// when nothing is left. An empty pair of quotes must therefore be passed over, or a loop like this
// one would stop early: name "" x has to give name and then x. Unlike the text a handler receives,
// the words come out without quotes.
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
        // A caller that asks once more after the end must get the same empty answer, not a
        // repeated word.
        EXPECT_EQ(GetNextArg(c.text, position), "") << "stays at the end";
    }
}

TEST_F(Declarations, NestedFilesResolveAgainstTheirOwnFolder)
{
    LogCapture log;
    // The folder is written as Content and as content, and opened as CONTENT, so the lookup has to
    // ignore case. The current directory keeps the spelling of the request, not that of the disk.
    folder.Write("Content/Start.txt", "load_files menu\\menu.txt \"missing.txt\" end_load\n"
                                      "test_line after");
    folder.Write("content/menu/menu.txt", "test_line inside");
    g_received.clear();
    {
        CCommandLoader loader("CONTENT\\start.txt", -1);
        // The file has been run, but its folder stays current as long as the loader object lives;
        // only its destructor puts the old one back.
        EXPECT_EQ(g_fileSystem.GetCurrentDir(), "CONTENT\\");
    }
    EXPECT_EQ(g_fileSystem.GetCurrentDir(), "") << "restored when the loader ends";
    // "after" comes second and with the outer folder: the nested file runs in full at the place of
    // load_files, and its folder is undone before the outer file goes on.
    const std::vector<Received> expected = {{"line", "inside ", "CONTENT\\menu\\"},
                                            {"line", "after ", "CONTENT\\"}};
    EXPECT_EQ(g_received, expected);
    EXPECT_TRUE(log.Has("- Cannot load file \"missing.txt\""));

    CCommandLoader empty;
    EXPECT_FALSE(empty.Open("nothing.txt", -1));
    folder.Write("empty.txt", "");
    EXPECT_FALSE(empty.Open("empty.txt", -1)) << "an empty file is refused";
}

TEST_F(Declarations, FilesThatLoadThemselvesStop)
{
    LogCapture log;
    // Directly, twice (which would double the work at every level), and
    // through another file.
    folder.Write("self.txt", "test_line self\nload_files self.txt SELF.TXT end_load");
    folder.Write("a.txt", "test_line a\nload_files b.txt end_load");
    folder.Write("b.txt", "test_line b\nload_files a.txt end_load");
    g_received.clear();
    {
        CCommandLoader loader("self.txt", -1);
    }
    // The one call is the line of the file itself. Both requests inside are refused, the second
    // although it is spelled in capitals, so the check for files in progress ignores case.
    EXPECT_EQ(g_received.size(), 1u);
    EXPECT_TRUE(log.Has("- load_files: \"self.txt\" is being loaded already"));
    EXPECT_TRUE(log.Has("- load_files: \"SELF.TXT\" is being loaded already"));
    g_received.clear();
    {
        CCommandLoader loader("a.txt", -1);
    }
    // a.txt runs its line and loads b.txt, which runs its line and asks for a.txt again. That file
    // is still in progress, so the chain ends after two calls.
    ASSERT_EQ(g_received.size(), 2u);
    EXPECT_EQ(g_received[1].arguments, "b ");
    // A chain of distinct files deeper than 32 stops too.
    for (int i = 0; i < 40; ++i)
        folder.Write("deep" + std::to_string(i) + ".txt",
                     "test_line " + std::to_string(i) + "\nload_files deep" +
                         std::to_string(i + 1) + ".txt end_load");
    g_received.clear();
    {
        CCommandLoader loader("deep0.txt", -1);
    }
    // deep0 is opened directly and 32 nested loads follow, deep1 to deep32, which makes 33 lines.
    // The request for deep33 is refused, so the chain never gets to deep40, which does not exist.
    EXPECT_EQ(g_received.size(), 33u);
    EXPECT_TRUE(log.Has("- load_files nested more than 32 deep"));
}

} // namespace

namespace
{

using engine_test::Marks;
using engine_test::ScriptEngine;

class ScriptDeclarations : public Declarations
{
  protected:
    void SetUp() override
    {
        Declarations::SetUp();
        // The engine is shared between the tests, and a "main" left by an earlier one could be
        // taken for the one that nomain.zrt lacks.
        ScriptEngine().DeleteFunction("main");
        // Marks are also written from the script thread, so the list is touched only under its
        // lock.
        std::lock_guard<std::mutex> guard(engine_test::g_marksLock);
        engine_test::g_marks.clear();
    }
};

TEST_F(ScriptDeclarations, ZrtEntryRunsMainAndSkipsFilesThatCannot)
{
    LogCapture log;
    folder.Write("nomain.zrt", "function other { mark(0); }");
    folder.Write("broken.zrt", "function x { \"open");
    folder.Write("empty.zrt", "");
    folder.Write("Scripts/Intro.zrt", "function main { mark(1); sleep 30; mark(2); }");
    // The files that cannot run share one command, so the message about missing.zrt, the last of
    // them, shows that the failures before it did not end the list.
    folder.Write("decl.txt", "zrt_entry nomain.zrt broken.zrt empty.zrt missing.zrt\n"
                             "zrt_entry scripts\\intro.zrt\n"
                             "zrt_run \"mark(3);\"\n");
    {
        // The script thread must exist before the loader does: zrt_entry waits for main, which
        // sleeps between its two marks and needs that thread to be stepped.
        engine_test::ScriptThread scripts;
        CCommandLoader loader("decl.txt", -1);
        // zrt_entry returned only after main ended; zrt_run ran right away.
        EXPECT_EQ(Marks(), (std::vector<int>{1, 2, 3}));
    }
    EXPECT_TRUE(log.Has(": Loader: zrt_entry  nomain.zrt"));
    EXPECT_TRUE(log.Has("- zrt_entry: the script \"nomain.zrt\" has no function \"main\""));
    EXPECT_TRUE(log.Has("- zrt_entry: the script \"broken.zrt\" does not load"));
    EXPECT_TRUE(log.Has(": Loader: zrt_entry  empty.zrt"));
    EXPECT_TRUE(log.Has("- !!! File system can't find file: missing.zrt"));
    EXPECT_EQ(ScriptEngine().GetProcessGroup(), 1);
}

TEST_F(ScriptDeclarations, ZrtEntryStopsWaitingWhenNoScriptRuns)
{
    LogCapture log;
    folder.Write("main.zrt", "function main { mark(5); }");
    folder.Write("decl.txt", "zrt_entry main.zrt\nzrt_run \"mark(6);\"\n");
    {
        // No script thread steps the run-time: "main" cannot run, and the
        // loader must still come back.
        CCommandLoader loader("decl.txt", -1);
    }
    // zrt_run does not need the script thread: its mark is there although nothing has stepped the
    // run-time.
    EXPECT_EQ(Marks(), (std::vector<int>{6}));
    EXPECT_TRUE(log.Has("- zrt_entry: \"main\" of \"main.zrt\" has not ended after 10000 ms, "
                        "loading goes on"));
    // The call stays queued; a script thread that starts later runs it.
    {
        engine_test::ScriptThread scripts;
        // This waits for the second mark for at most 400 * 5 ms, about two seconds, and leaves as
        // soon as it is there.
        for (int i = 0; i < 400 && Marks().size() < 2; ++i)
            platform::SleepMs(5);
    }
    EXPECT_EQ(Marks(), (std::vector<int>{6, 5}));
}

} // namespace
