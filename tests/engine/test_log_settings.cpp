// The log's line format and limits, and the settings kept in game.ini.
#include "engine/error_handlers.h"
#include "engine/file_system.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "log_capture.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{

using engine_test::ReadText;
using engine_test::TempFolder;

// A newline at the end of the text adds no empty last line, and an empty text gives no lines at
// all, which the counts below rely on.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(Log, LinesAreStampedCutAndSplit)
{
    TempFolder folder;
    const std::string path = folder.path + "/log.txt";
    // g_log is shared between tests, so each one sets the flags it depends on.
    g_log.SetWork(true);
    ASSERT_TRUE(g_log.Open(path));
    // A line break inside one call starts a new line with its own stamp, and the carriage return
    // is dropped. In the next call the newline at the end therefore leaves an empty stamped line
    // after the text.
    LogPrintf("a\r\nb");
    LogPrintf("ends in a newline\n");
    LogPrintf("%s", std::string(600, 'x').c_str());
    LogPrintf("+ Added a new dat file: %s", "out.dat");
    g_log.Close();

    const std::vector<std::string> lines = Lines(ReadText(path));
    // Eight characters of time, a colon and three spaces make the 12 characters that are cut off
    // below. The text after them may be empty.
    const std::regex stamp("^[0-9][0-9]:[0-9][0-9]:[0-9][0-9]:   .*$");
    for (const std::string& line : lines)
        EXPECT_TRUE(std::regex_match(line, stamp)) << line;
    std::vector<std::string> texts;
    for (const std::string& line : lines)
        texts.push_back(line.substr(12));
    const std::vector<std::string> expected = {
        ": Log starts...",
        "a",
        "b",
        "ends in a newline",
        "",
        std::string(255 - 12, 'x'), // the whole line, stamp included, is cut to 255
        "+ Added a new dat file: out.dat"};
    EXPECT_EQ(texts, expected);
    // The sixth line is the one of 600 x: 12 characters of stamp and 243 of text. The newline is
    // not part of the 255.
    EXPECT_EQ(lines[5].size(), 255u);
}

TEST(Log, WorkFlagAndImmediateWrite)
{
    TempFolder folder;
    const std::string path = folder.path + "/log.txt";
    g_log.SetWork(true);
    g_log.SetImmediateWrite(false);
    ASSERT_TRUE(g_log.Open(path));
    LogPrintf("buffered");
    // Even the opening line written by Open is still in the buffer, hence 0 and not 1.
    EXPECT_EQ(Lines(ReadText(path)).size(), 0u) << "without ImmedWrite lines wait in the buffer";
    g_log.SetImmediateWrite(true);
    LogPrintf("immediate");
    // The flush also brings out what was waiting: the opening line, "buffered" and "immediate".
    EXPECT_EQ(Lines(ReadText(path)).size(), 3u) << "ImmedWrite flushes after every line";

    // The flag stops both ways of writing, LogPrintf and WriteLine, while the file stays open.
    // Reading after Close shows that nothing was merely held back in the buffer.
    g_log.SetWork(false);
    LogPrintf("not written");
    g_log.WriteLine("not written either");
    g_log.SetWork(true);
    g_log.Close();
    EXPECT_EQ(Lines(ReadText(path)).size(), 3u);
    g_log.SetImmediateWrite(false);

    LogPrintf("dropped: no file is open");
    // Open does not create a missing folder; it fails.
    EXPECT_FALSE(g_log.Open(folder.path + "/missing/log.txt"));
}

TEST(Log, StartFromIniFollowsWorkAndImmedWrite)
{
    TempFolder folder;
    const std::string log = folder.path + "/log.txt";
    struct Case {
        const char* ini;
        bool on;
    } const cases[] = {
        {"", false}, // "Work" absent: off, and log.txt is not touched
        {"[log]\nWork=FALSE\n", false},
        {"[log]\nWork=yes\n", true},
        {"[LOG]\nwork=true\nImmedWrite=TRUE\n", true},
    };
    for (const Case& c : cases) {
        // The old line shows whether the file was touched: it survives when the log is off and is
        // replaced when the log starts.
        folder.Write("log.txt", "old contents\n");
        const std::string ini = folder.Write("game.ini", c.ini);
        EXPECT_EQ(StartLogFromIni(ini, log), c.on) << c.ini;
        EXPECT_EQ(g_log.IsWorking(), c.on) << c.ini;
        LogPrintf("+ Engine init OK");
        // Needed before reading, because a row without ImmedWrite leaves its lines in the buffer
        // until the file is closed.
        g_log.Close();
        const std::vector<std::string> lines = Lines(ReadText(log));
        if (c.on) {
            // An ASSERT, since the next check indexes the second line.
            ASSERT_EQ(lines.size(), 2u) << c.ini;
            EXPECT_EQ(lines[1].substr(12), "+ Engine init OK");
        } else {
            EXPECT_EQ(lines, (std::vector<std::string>{"old contents"})) << c.ini;
        }
    }
    g_log.SetWork(true);
    g_log.SetImmediateWrite(false);
}

TEST(Settings, LoadReadsTheSixKeysWithTheirRules)
{
    TempFolder folder;
    // Section and key names match in any case. A depth of 24 is read as 32, and "32bit" also gives
    // 32. Here "yes" counts as false, although Work=yes turns the log on.
    struct Case {
        const char* ini;
        bool dithering, keyboard, joystick, noSounds;
        int depth, adapter;
    } const cases[] = {
        {"", true, true, true, false, 0, 0}, // no file: defaults ("default" depth reads as 0)
        {"[init]\ncolordepth=24\n", true, true, true, false, 32, 0},
        {"[init]\ncolordepth=16\nadapter=2\n", true, true, true, false, 16, 2},
        {"[INIT]\nNoSounds=TRUE\nusejoystick=false\n", true, true, false, true, 0, 0},
        {"[init]\ndithering=yes\nusekeyboard=False\n", false, false, true, false, 0, 0},
        {"[init]\ncolordepth=32bit\n", true, true, true, false, 32, 0},
    };
    CSettings& settings = CSettings::Instance();
    // All rows load into the same instance, so Load has to put absent keys back to their defaults:
    // adapter is 2 after the third row and must be 0 after the fourth.
    for (const Case& c : cases) {
        const std::string path = folder.Write("game.ini", c.ini);
        // Write has just created the file, so it is deleted to make Load meet a missing one, which
        // still counts as success.
        if (c.ini[0] == '\0')
            std::remove(path.c_str());
        ASSERT_TRUE(settings.Load(path));
        EXPECT_EQ(settings.dithering, c.dithering) << c.ini;
        EXPECT_EQ(settings.useKeyboard, c.keyboard) << c.ini;
        EXPECT_EQ(settings.useJoystick, c.joystick) << c.ini;
        EXPECT_EQ(settings.noSounds, c.noSounds) << c.ini;
        EXPECT_EQ(settings.colourDepth, c.depth) << c.ini;
        EXPECT_EQ(settings.adapter, c.adapter) << c.ini;
    }
}

TEST(Settings, SaveWritesInitAndKeepsTheRest)
{
    TempFolder folder;
    const std::string path = folder.Write("game.ini", "; my settings\n[init]\nversion=110\n"
                                                      "NoSounds=true\n[log]\nWork=true\n");
    CSettings& settings = CSettings::Instance();
    // The instance still holds values from earlier loads; loading first gives the keys not set
    // below known values.
    ASSERT_TRUE(settings.Load(path));
    settings.colourDepth = 0;
    settings.adapter = 1;
    settings.useJoystick = false;
    ASSERT_TRUE(settings.Save(path));
    // An existing key keeps its place, and the missing ones are added at the end of [init], ahead
    // of [log]. The comment and the version key survive. A depth of 0 is written as 32.
    EXPECT_EQ(ReadText(path), "; my settings\n[init]\nversion=110\nNoSounds=true\n"
                              "dithering=true\nusekeyboard=true\nusejoystick=false\n"
                              "colordepth=32\nadapter=1\n[log]\nWork=true\n");
    EXPECT_STREQ(BoolToString(true), "true");
    EXPECT_TRUE(IsTrueText("TrUe"));
    // Case is ignored, but a space at the end is not trimmed.
    EXPECT_FALSE(IsTrueText("true "));
}

// A data folder the program cannot write to: the log and the settings say
// so on stderr, each once however often they try.
TEST(LogSettings, UnwritableFilesAreReportedOnceOnStderr)
{
    TempFolder folder;
    const std::string missing = folder.path + "/no such folder";
    testing::internal::CaptureStderr();
    // A separate log object, so g_log is left alone.
    CLog log;
    EXPECT_FALSE(log.Open(missing + "/log.txt"));
    EXPECT_FALSE(log.Open(missing + "/log.txt"));
    CSettings& settings = CSettings::Instance();
    settings.Save(missing + "/game.ini");
    settings.Save(missing + "/game.ini");
    const std::string said = testing::internal::GetCapturedStderr();
    const auto count = [&](const std::string& text) {
        size_t n = 0;
        // Restarts one character after each hit, so a message printed twice would be counted
        // twice.
        for (size_t at = said.find(text); at != std::string::npos; at = said.find(text, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("Cannot write the log file " + missing + "/log.txt"), 1u) << said;
    EXPECT_EQ(count("Cannot write the settings file " + missing + "/game.ini"), 1u) << said;
}

} // namespace

namespace
{

// Both handlers append to the same file in the base folder. A message gets a newline added, while
// the dump, which already ends in one, gets no second.
TEST(ErrorHandlers, MessagesAndDumpsAppendToDumpTxt)
{
    TempFolder folder;
    g_fileSystem.SetBaseDir(folder.path + "/");
    folder.Write("dump.txt", "earlier\n");
    CFileErrorMessageHandler messages;
    CFileErrorDumpHandler dumps;
    EXPECT_TRUE(messages.Report("unknown variable \"x\"!"));
    EXPECT_TRUE(dumps.Report("--- dump ---\nline 1\n"));
    EXPECT_TRUE(messages.Report("second"));
    EXPECT_EQ(ReadText(folder.path + "/dump.txt"),
              "earlier\nunknown variable \"x\"!\n--- dump ---\nline 1\nsecond\n");
    g_fileSystem.SetBaseDir(folder.path + "/missing/");
    // Report still returns true, so its result does not tell whether anything was written.
    EXPECT_TRUE(messages.Report("nowhere to go")) << "a file that cannot be opened is skipped";
    g_fileSystem.SetBaseDir("");
}

} // namespace
