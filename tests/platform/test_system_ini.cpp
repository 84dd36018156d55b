// Profile files: Windows' lookup rules, defaults, and writes that keep the
// rest of the file.
#include "platform/files.h"
#include "platform/ini_profile.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Exercises the lookup, defaulting, cutting and rewriting of profile text, and the reading of
// numbers from it. Parsing rules are tested on an IniProfile in memory, while ReadProfileString
// and WriteProfileString work on files in a TempFolder made by the test at hand. After a write,
// ReadText fetches the file as raw bytes, so that line ends, a byte order mark and untouched lines
// are compared exactly and not through the parser under test.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives a test its own folder, removed with its contents when the test ends, also when an ASSERT
// leaves it early.
struct TempFolder {
    std::string path;
    TempFolder()
    {
        char pattern[] = "/tmp/tessarine-ini-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
};

TEST(SystemIni, LookupFollowsWindowsRules)
{
    const char* text = "top=before any section\n"
                       "[Init]\n"
                       "  Version =  110  \n"
                       "window=\"  Tessarine Omnivar  \"\n"
                       "quoted='x'\n"
                       "half=\"x\n"
                       "inline=abc ; not a comment\n"
                       "; comment=hidden\n"
                       "empty=\n"
                       "twice=first\n"
                       "twice=second\n"
                       "[ font ]\r\n"
                       "Active=false\r\n"
                       "[FONT]\n"
                       "Show FPS=true\n";
    platform::IniProfile profile;
    profile.Parse(text);
    // When a key occurs twice in a section the first value counts. Single quotes come off in pairs
    // just like double ones. The carriage return of a CRLF line must go too, or Active would read
    // as "false" with a stray character behind it.
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } const cases[] = {
        {"init", "version", "110"}, // case and blanks around names and value
        {"INIT", "VERSION", "110"},
        {"init", "window",
         "  Tessarine Omnivar  "}, // one pair of quotes removed, inner blanks kept
        {"init", "quoted", "x"},
        {"init", "half", "\"x"}, // unmatched quote stays
        {"init", "inline", "abc ; not a comment"},
        {"init", "; comment", "<default>"}, // comment lines hold no keys
        {"init", "comment", "<default>"},
        {"init", "empty", ""}, // present but empty: not the default
        {"init", "twice", "first"},
        {"init", "top", "<default>"}, // lines before the first section are unreachable
        {"font", "Active", "false"},  // CRLF lines, blanks inside the brackets
        {"Font", "show fps", "true"}, // a second section of the same name is searched too
        {"missing", "version", "<default>"},
    };
    // The default is a text that no line of the profile holds, so a missing key cannot be confused
    // with one that is present but empty.
    for (const Case& c : cases)
        EXPECT_EQ(profile.Get(c.section, c.key, "<default>"), c.expected)
            << "[" << c.section << "] " << c.key;
}

TEST(SystemIni, DefaultsLoseTrailingBlanksAndBufferCutsAnswer)
{
    TempFolder folder;
    const std::string path = folder.path + "/game.ini";
    // The file does not exist yet, so both calls answer with the default. Blanks and tabs are
    // taken off its end but kept at its front.
    EXPECT_EQ(platform::ReadProfileString(path, "init", "x", "def  \t"), "def");
    EXPECT_EQ(platform::ReadProfileString(path, "init", "x", "  def"), "  def");
    std::ofstream(path) << "[init]\nwindow=abcdefghij\nfour=abcd\nfive=abcde\n";
    // The buffer size counts a closing zero, as in the Windows call, so a buffer of n leaves room
    // for n-1 characters: 5 keeps "abcd" of "abcde", 6 keeps all of it, and 1 keeps nothing.
    struct Case {
        const char* key;
        size_t buffer;
        const char* expected;
    } const cases[] = {
        {"window", 5, "abcd"}, {"window", 0, "abcdefghij"}, // no buffer: no cut
        {"four", 5, "abcd"},                                // one shorter than the buffer: whole
        {"five", 5, "abcd"}, // exactly as long as the buffer: cut by one
        {"five", 6, "abcde"},  {"five", 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::ReadProfileString(path, "init", c.key, "", c.buffer), c.expected)
            << c.key << " in " << c.buffer;
}

TEST(SystemIni, WriteKeepsOtherKeysSectionsAndComments)
{
    TempFolder folder;
    const std::string path = folder.path + "/game.ini";
    // Holds a comment, blanks around an equals sign and an empty line between sections, to show
    // which of them a write leaves alone.
    const std::string original = "; settings of the game\n"
                                 "[init]\n"
                                 "Dithering = false\n"
                                 "window=My Caption\n"
                                 "\n"
                                 "[log]\n"
                                 "Work=true\n";
    std::ofstream(path) << original;

    // The key is found whatever its case. Its line is rewritten with the file's spelling of the
    // name, "Dithering", and without the blanks around the equals sign.
    ASSERT_TRUE(platform::WriteProfileString(path, "INIT", "dithering", "true"));
    // A new key goes behind the last key of its section and ahead of the empty line, so the gap
    // before [log] stays where it was.
    ASSERT_TRUE(platform::WriteProfileString(path, "init", "colordepth", "32"));
    // An unknown section is added at the end of the file, spelled as the caller gave it.
    ASSERT_TRUE(platform::WriteProfileString(path, "Test", "Time Limit", "5000"));
    EXPECT_EQ(ReadText(path), "; settings of the game\n"
                              "[init]\n"
                              "Dithering=true\n"
                              "window=My Caption\n"
                              "colordepth=32\n"
                              "\n"
                              "[log]\n"
                              "Work=true\n"
                              "[Test]\n"
                              "Time Limit=5000\n");
    EXPECT_EQ(platform::ReadProfileString(path, "test", "time limit", ""), "5000");
}

TEST(SystemIni, WriteCreatesFileAndKeepsCrlf)
{
    TempFolder folder;
    const std::string path = folder.path + "/new.ini";
    // A missing file is no error for a write: it is made with the section and the key, using plain
    // line feeds.
    ASSERT_TRUE(platform::WriteProfileString(path, "init", "adapter", "0"));
    EXPECT_EQ(ReadText(path), "[init]\nadapter=0\n");

    const std::string crlf = folder.path + "/crlf.ini";
    std::ofstream(crlf) << "[init]\r\nadapter=0\r\n";
    // The rewritten line keeps its CRLF ending, so the file does not end up with mixed line ends.
    ASSERT_TRUE(platform::WriteProfileString(crlf, "init", "adapter", "1"));
    EXPECT_EQ(ReadText(crlf), "[init]\r\nadapter=1\r\n");
}

TEST(SystemIni, ByteOrderMarkIsSkippedAndKept)
{
    TempFolder folder;
    const std::string path = folder.path + "/game.ini";
    // The mark's three bytes stand before the bracket. Taken as text they would hide the section
    // header, and the read below would give the default "0" instead of "2".
    std::ofstream(path) << "\xEF\xBB\xBF[init]\nadapter=2\n";
    EXPECT_EQ(platform::ReadProfileString(path, "init", "adapter", "0"), "2");
    ASSERT_TRUE(platform::WriteProfileString(path, "init", "adapter", "1"));
    // The key was found in the first section: no second [init] is added.
    EXPECT_EQ(ReadText(path), "\xEF\xBB\xBF[init]\nadapter=1\n");
}

TEST(SystemIni, WriteThroughASymbolicLinkChangesItsTarget)
{
    TempFolder folder;
    // The link below names its target relative to the folder the link is in, not to the working
    // directory, so following it needs that folder put in front.
    ASSERT_EQ(mkdir((folder.path + "/settings").c_str(), 0700), 0);
    const std::string target = folder.path + "/settings/real.ini";
    std::ofstream(target) << "[init]\nadapter=0\n";
    // A relative link, and a link to that link.
    const std::string link = folder.path + "/game.ini";
    const std::string second = folder.path + "/other.ini";
    ASSERT_EQ(symlink("settings/real.ini", link.c_str()), 0);
    // Makes a chain: other.ini leads to game.ini, which leads to settings/real.ini. A write
    // through either end must reach the last file.
    ASSERT_EQ(symlink("game.ini", second.c_str()), 0);
    ASSERT_TRUE(platform::WriteProfileString(link, "init", "adapter", "1"));
    ASSERT_TRUE(platform::WriteProfileString(second, "init", "dithering", "true"));
    struct stat st {
    };
    // lstat describes the link itself. stat would follow it and could not tell a kept link from a
    // file put in its place.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
    ASSERT_EQ(lstat(second.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // Both writes arrived in the one file, the second adding its key behind the first.
    EXPECT_EQ(ReadText(target), "[init]\nadapter=1\ndithering=true\n");
    // No temporary file is left beside either.
    EXPECT_EQ(std::system(("test $(ls -A '" + folder.path + "/settings' | wc -l) -eq 1").c_str()),
              0);
}

TEST(SystemIni, WriteRefusesTextThatWouldChangeTheFileStructure)
{
    platform::IniProfile profile;
    profile.Parse("[init]\na=1\n");
    // Written out as it is, this value would become three lines and open a [log] section of its
    // own.
    EXPECT_FALSE(profile.Set("init", "a", "1\n[log]\nWork=true"));
    EXPECT_FALSE(profile.Set("in]it", "a", "1"));
    // Read back, the line "b=c=1" would be split at its first equals sign into key b and value
    // "c=1". A bracket inside a section name would likewise end the name early, and an empty key
    // leaves nothing to look up.
    EXPECT_FALSE(profile.Set("init", "b=c", "1"));
    EXPECT_FALSE(profile.Set("init", "", "1"));
    // A refused Set leaves the profile as it was parsed.
    EXPECT_EQ(profile.Serialize(), "[init]\na=1\n");
}

TEST(SystemIni, NumbersIgnoreTheLocale)
{
    // Reading stops at the first character that does not fit: "24bit" gives 24, and "2.5e3" gives
    // 2 as an integer but 2500 as a double. Text without a leading number gives 0. Integers beyond
    // the 32-bit range are held at its nearest end, so 99999999999 becomes 2147483647.
    struct Case {
        const char* text;
        int asInt;
        double asDouble;
    } const cases[] = {
        {"110", 110, 110.0},
        {"  -16", -16, -16.0},
        {"+32", 32, 32.0},
        {"default", 0, 0.0},
        {"24bit", 24, 24.0},
        {"1000.5", 1000, 1000.5},
        {"", 0, 0.0},
        {"99999999999", 2147483647, 99999999999.0},
        {"-99999999999", -2147483648, -99999999999.0},
        {"2.5e3", 2, 2500.0},
        {"1,5", 1, 1.0}, // a comma is never a decimal point
    };
    // A locale that writes decimal commas must not change what numbers mean.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // If the locale is not installed, setlocale changes nothing and the loop runs under the
    // earlier one; the expected numbers are the same.
    for (const Case& c : cases) {
        EXPECT_EQ(platform::TextToInt(c.text), c.asInt) << c.text;
        EXPECT_DOUBLE_EQ(platform::TextToDouble(c.text), c.asDouble) << c.text;
    }
    // The locale holds for the whole process, so it is set back to the one a C program starts with
    // before other tests run.
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace
