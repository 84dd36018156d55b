// The score page: its text for a one-episode fixture, the encoded record
// list, escaping, the address check, failure to write, and the block.
#include "save_fixture.h"

#include "engine/engine.h"
#include "frontend/score_page.h"

#include <sstream>

namespace
{

using save_test::ReadFile;
using save_test::SaveFixture;

// Checks the page that shows the record table and carries it to a server. BuildRecordList gives
// the title, names and scores as bytes, EncodeScoreData turns them into base64 after adding an
// offset, and the page holds the result in a hidden form field. Encode and Decode run that coding
// on its own and backwards. The page's texts, the ini address and the difficulty names are shared
// state, so the fixture sets them before each test.
class ScorePage : public SaveFixture
{
  protected:
    void SetUp() override
    {
        SaveFixture::SetUp();
        SetScorePageStrings({});
        Engine().onlineAddress.clear();
        // Short headings, D0 to D3, which the golden page expects above its four columns.
        for (int d = 0; d < 4; ++d)
            player_link::SetDifficultyName(d, std::string("D") + std::to_string(d));
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, with the base class last.
        SetScorePageStrings({});
        for (int d = 0; d < 4; ++d)
            player_link::SetDifficultyName(d, "");
        SaveFixture::TearDown();
    }
};

std::string Encode(const std::string& bytes, uint8_t offset)
{
    std::ostringstream out;
    // The iterator pair goes by the string's length, so zero bytes are encoded like others.
    EncodeScoreData(std::vector<uint8_t>(bytes.begin(), bytes.end()), out, offset);
    return out.str();
}

// Base64 back to bytes, each less the offset; the server's side.
std::string Decode(const std::string& text, uint8_t offset)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        // Padding follows the last data character. The 2 or 4 bits still waiting at that point are
        // filler and are dropped.
        if (c == '=')
            break;
        // Each character adds six bits at the low end, and once eight are waiting the oldest eight
        // become a byte. For "Zg==", Z is 25 and g is 32: bits holds 1632 with 12 waiting, and
        // 1632 >> 4 is 102, the letter f. Used bits stay above and are masked off.
        bits = (bits << 6) | static_cast<uint32_t>(alphabet.find(c));
        count += 6;
        if (count >= 8) {
            count -= 8;
            // Taking the offset off wraps as adding it does: 0x00 less 1 becomes 0xFF.
            out += static_cast<char>(static_cast<uint8_t>((bits >> count) & 0xFF) - offset);
        }
    }
    return out;
}

// Lengths 0 to 6 meet each remainder of a division by 3 at least twice. Remainder 1 ends in two
// padding characters, remainder 2 in one, and remainder 0 in none.
TEST_F(ScorePage, EncodesWithPaddingForEveryLength)
{
    struct Case {
        const char* bytes;
        const char* encoded; // the standard base64 test vectors, no offset
    };
    const Case cases[] = {{"", ""},
                          {"f", "Zg=="},
                          {"fo", "Zm8="},
                          {"foo", "Zm9v"},
                          {"foob", "Zm9vYg=="},
                          {"fooba", "Zm9vYmE="},
                          {"foobar", "Zm9vYmFy"}};
    for (const Case& c : cases)
        EXPECT_EQ(Encode(c.bytes, 0), c.encoded) << c.bytes;
    // The offset is added to every byte, wrapping at 256.
    EXPECT_EQ(Encode(std::string("\xFF\x00\x01", 3), 1), Encode(std::string("\x00\x01\x02", 3), 0));
    // Four bytes are 32 bits, which take six characters and two of padding; five bytes take seven
    // and one. The offset changes the letters, not the length.
    EXPECT_EQ(Encode("abcd", kScoreDataOffset).size(), 8u);
    EXPECT_EQ(Encode("abcd", kScoreDataOffset).substr(6), "==");
    EXPECT_EQ(Encode("abcde", kScoreDataOffset).substr(7), "=");
    EXPECT_EQ(Decode(Encode("abcde", kScoreDataOffset), kScoreDataOffset), "abcde");
}

// Compares the page in three parts: the start and the tail against text written out here, and the
// encoded records between them by decoding. One loop builds both the expected page, with escaped
// names, and the expected list, with raw ones, since the server gets names as they are stored.
TEST_F(ScorePage, GoldenPageOfOneEpisode)
{
    episode_view::Insert("moss", "Moss & \"Stone\"", 3);
    CRecordTable& table = CRecordTable::Instance();
    table.SetRecord(0, 0, 0, 1500, "<b>Jo's</b>");
    table.SetRecord(0, 1, 0, -20, "Neg");
    // The title is escaped in full, while the first line keeps its line-break tag and has only the
    // ampersand escaped. The empty fourth text makes the form use the built-in address.
    SetScorePageStrings({"Hall <of> Fame", "one<br>two & three", "plain", ""});

    std::string expected =
        R"(<html> <head> <style>P {color: #000; text-decoration: none; font-size: 8pt; font-family: verdana;sans-serif; }TD {color: #000; text-decoration: none; font-size: 8pt; font-family: verdana;sans-serif; } </style><title>)"
        R"(Hall &lt;of&gt; Fame)"
        R"(</title></head><body topmargin="0" leftmargin="0" marginheight="0" marginwidth="0" bgcolor="#660000"><div align="center"><p><br><img border="0" src="images/quill.gif" width="250px" height="120px"></p><TABLE cellSpacing=0 cellPadding=0 width=550 border=0 height="60"><TR> <TD align=middle valign="top"><font color="#FFFFFF"><font face="Verdana" size="2"><b>)"
        R"(one<br>two &amp; three)"
        R"(</b></font><br></font><font color="#ffcc99">)"
        R"(plain)"
        R"(</font></TD></TR></TABLE>)"
        R"(<TABLE cellSpacing=0 cellPadding=0 width=550 border=0 height="60"><TR><TD align=middle valign="bottom"><font color="#FFFFFF"><font face="Verdana" size="4"><b>)"
        R"(Moss &amp; &quot;Stone&quot;)"
        R"(</b></font> <br></font></TD></TR></TABLE>)"
        R"(<table border="0" width="80%" cellpadding="2"> <tr>)";
    // The length argument is needed because a zero byte would otherwise end the string at once.
    // The title goes into the list unescaped.
    std::string list = std::string("\0", 1) + static_cast<char>(110) + "Moss & \"Stone\"\n";
    for (int d = 0; d < 4; ++d) {
        expected +=
            R"(<td align="center"><b><font color="#FFFFFF">D)" + std::to_string(d) +
            R"(</font> </b> <table border="0" width="220" cellpadding="2" cellspacing="1">)";
        for (int r = 0; r < 10; ++r) {
            std::string name = "Player", shown = "Player", score = "0";
            if (d == 0 && r == 0)
                name = "<b>Jo's</b>", shown = "&lt;b&gt;Jo&#39;s&lt;/b&gt;", score = "1500";
            if (d == 1 && r == 0)
                name = shown = "Neg", score = "-20";
            expected +=
                R"(<tr><td bgcolor="#ffcc00" width="60%"><font color="#000000">)" + shown +
                R"(</font></td><td bgcolor="#ffbe00" width="40%" align="right"><font color="#000000">)" +
                score + R"(</font></td></tr>)";
            list += name + "\n" + score + "\n";
        }
        expected += "</table></td>";
    }
    expected += "</tr></table>";
    expected += "</div>\n<FORM action=\"" + std::string(kBuiltInScoreAddress) +
                R"(" method="post"><input type="hidden" )" + "\nvalue=\"";
    const std::string tail =
        "\" \nname=\"Data\">"
        R"( <p align="center"> <input type="image" height="51" alt="Send Score" width="176"src="images/send_score_online.gif" border="0" name="imageField"> </p></FORM>)"
        "</body></html>";

    const std::string path = m_folder + "/pages/scores.htm";
    ASSERT_TRUE(WriteScoresPage(path));
    const std::string page = ReadFile(path);
    ASSERT_EQ(page.substr(0, expected.size()), expected);
    // Guards the unsigned subtractions that follow: for a page shorter than its two fixed parts
    // they would wrap to huge numbers.
    ASSERT_GE(page.size(), expected.size() + tail.size());
    EXPECT_EQ(page.substr(page.size() - tail.size()), tail);
    const std::string data =
        page.substr(expected.size(), page.size() - expected.size() - tail.size());
    EXPECT_EQ(
        data.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
        std::string::npos);
    // 2 + (title + 1) + 40 x (name + 1 + digits + 1) bytes before encoding.
    const std::vector<uint8_t> built = BuildRecordList();
    // 2 + 15 + 38 * 9 + 17 + 8 = 384 bytes, where 38 entries are still "Player" with score 0. 384
    // divides by 3, so the encoded form is 512 characters without padding.
    EXPECT_EQ(built.size(), 2u + 15 + 38 * (6 + 1 + 1 + 1) + (11 + 1 + 4 + 1) + (3 + 1 + 3 + 1));
    EXPECT_EQ(std::string(built.begin(), built.end()), list);
    EXPECT_EQ(Decode(data, kScoreDataOffset), list);
}

// The block's address is tried first, then the one from the ini, then the built-in one, and a
// refused address falls through to the next. The scheme may be in capitals, but something must
// follow the slashes. A quote would end the action attribute the address is written into, so that
// row is refused.
TEST_F(ScorePage, AddressMustBeAWebAddress)
{
    struct Case {
        const char* block;
        const char* ini;
        const char* used;
    };
    const Case cases[] = {
        {"", "", kBuiltInScoreAddress},
        {"", "https://ini.example/post", "https://ini.example/post"},
        {"HTTP://block.example/p?a=1&b=2", "https://ini.example/post",
         "HTTP://block.example/p?a=1&b=2"},
        {"javascript:alert(1)", "https://ini.example/post", "https://ini.example/post"},
        {"http://x.example/\" onmouseover=\"x", "", kBuiltInScoreAddress},
        {"ftp://files.example/", "file:///etc/passwd", kBuiltInScoreAddress},
        {"http://", "", kBuiltInScoreAddress},
    };
    for (const Case& c : cases) {
        CScorePageStrings strings;
        strings.address = c.block;
        SetScorePageStrings(strings);
        Engine().onlineAddress = c.ini;
        EXPECT_EQ(ScorePageAddress(), c.used) << c.block << " / " << c.ini;
    }
    // What reaches the attribute is escaped.
    SetScorePageStrings({"", "", "", "http://block.example/p?a=1&b=2"});
    EXPECT_NE(ScoresPageText().find("<FORM action=\"http://block.example/p?a=1&amp;b=2\""),
              std::string::npos);
    // This line comes from the loop above: a refused address is reported as well as passed over.
    EXPECT_NE(
        Log().find("- Score page address is not an http or https address: javascript:alert(1)"),
        std::string::npos);
    Engine().onlineAddress.clear();
}

// Fails at two stages: first the folder cannot be made, then the temporary file. The new page is
// written beside the old one before it takes its place, so the second failure leaves the old page
// whole.
TEST_F(ScorePage, PageThatCannotBeWrittenIsReportedAndTheOldOneKept)
{
    const std::string blocker = m_folder + "/blocker";
    save_test::WriteBytes(blocker, {'x'});
    EXPECT_FALSE(WriteScoresPage(blocker + "/scores.htm")); // its folder is a file
    EXPECT_NE(Log().find("! Cannot create the score page's folder"), std::string::npos);

    const std::string path = m_folder + "/scores.htm";
    ASSERT_TRUE(WriteScoresPage(path));
    const std::string old = ReadFile(path);
    std::system(("mkdir '" + path + ".tmp'").c_str()); // the temporary file cannot be made
    CRecordTable::Instance();
    // Changes what the page would show, so an overwritten file would differ from the old one.
    episode_view::Insert("new", "", 1);
    EXPECT_FALSE(WriteScoresPage(path));
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_NE(Log().find("! Cannot write the score page: " + path), std::string::npos);
}

// The key "colour", which is none of the four, is skipped with its value, and "str1" after it is
// still read. A later block changes only the keys it names, so texts add up over several blocks.
TEST_F(ScorePage, BlockSetsItsFourTexts)
{
    OnOnlineScore(
        R"(title "My Title" colour red str1 "First" str2 "Second" address "https://s.example/x")");
    const CScorePageStrings s = GetScorePageStrings();
    EXPECT_EQ(s.title, "My Title");
    EXPECT_EQ(s.line1, "First");
    EXPECT_EQ(s.line2, "Second");
    EXPECT_EQ(s.address, "https://s.example/x");
    OnOnlineScore(R"(title "Only")");
    EXPECT_EQ(GetScorePageStrings().line1, "First"); // untouched keys stay
    EXPECT_EQ(GetScorePageStrings().title, "Only");
    EXPECT_EQ(ScoresPagePath(), m_folder + "/tessarine/scores.htm");
}

} // namespace
