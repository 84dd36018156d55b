/*
 * Builds the high-score page and the form field that posts the same records, and keeps the texts
 * shown on the page. The page is assembled in memory from a copy of those texts, the episode list
 * and the record table, with the encoded record list placed inside the form, and is then written
 * out in one go. The texts are shared state, read and replaced as a whole set under one lock, so
 * every caller works on its own copy. Texts, titles and names are escaped on their way into the
 * HTML but go into the posted list as they are.
 */
#include "frontend/score_page.h"

#include "engine/declarations.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "frontend/episode_view.h"
#include "frontend/file_replace.h"
#include "frontend/player_link.h"
#include "frontend/records.h"
#include "platform/app_paths.h"
#include "platform/directory.h"

#include <mutex>
#include <sstream>

namespace
{

std::mutex g_stringsLock; // guards g_strings; a leaf lock
CScorePageStrings g_strings;

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        // A text shorter than the prefix fails here, as "http:" does at i = 5.
        if (i >= text.size())
            return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// An http or https address with something after the scheme and no blank or
// control character anywhere.
bool IsWebAddress(const std::string& address)
{
    // Index of the first character after the scheme, 7 or 8 depending on which one matched.
    size_t start = 0;
    if (StartsWithNoCase(address, "http://"))
        start = 7;
    else if (StartsWithNoCase(address, "https://"))
        start = 8;
    else
        return false;
    if (address.size() == start)
        return false;
    // The unsigned type matters: as signed char, bytes from 0x80 up would be negative, compare
    // below the blank and be refused.
    for (unsigned char c : address)
        if (c <= ' ' || c == 0x7F)
            return false;
    return true;
}

// The two lines of the page's head may break with "<br>", as the built-in
// first line does; every other character is escaped.
std::string EscapeLine(const std::string& text)
{
    static const std::string kBreak = "<br>";
    std::string out;
    // Cuts the text at each break, escapes the pieces between them and copies the breaks
    // unescaped. The search is case-sensitive, so a break written in capitals is escaped like
    // other text.
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(kBreak, from);
        out +=
            EscapeHtml(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return out;
        out += kBreak;
        from = at + kBreak.size();
    }
}

} // namespace

// Returns a copy made under the lock, so the caller can go on using the texts after it is
// released.
CScorePageStrings GetScorePageStrings()
{
    std::lock_guard lock(g_stringsLock);
    return g_strings;
}

void SetScorePageStrings(const CScorePageStrings& strings)
{
    std::lock_guard lock(g_stringsLock);
    g_strings = strings;
}

std::string ScorePageAddress()
{
    // The array order is the order of preference.
    const std::string candidates[] = {GetScorePageStrings().address, Engine().onlineAddress};
    for (const std::string& address : candidates) {
        // An empty address counts as not configured and is passed over without a log line.
        if (address.empty())
            continue;
        if (IsWebAddress(address))
            return address;
        LogPrintf("- Score page address is not an http or https address: %s", address.c_str());
    }
    return kBuiltInScoreAddress;
}

// One pass over the input, so the ampersands of references already added are not escaped again.
// Bytes above ASCII pass through unchanged. Both kinds of quote are covered, which lets the result
// stand inside a quoted attribute.
std::string EscapeHtml(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::vector<uint8_t> BuildRecordList()
{
    std::string list;
    // Appended as a single char because a string literal would end at the zero and add nothing.
    list += '\0';
    // The cast keeps only the low byte: version 376 would be stored as 120.
    list += static_cast<char>(Engine().GetVersion());
    CRecordTable& table = CRecordTable::Instance();
    const int episodes = episode_view::Count();
    for (int e = 0; e < episodes; ++e) {
        // The list carries no counts, so position gives each line its meaning. With 4 difficulties
        // of 10 ranks, an episode takes 1 + 4 * 10 * 2 = 81 lines, and changing the loop order
        // changes the posted format.
        list += episode_view::Title(e) + "\n";
        for (int d = 0; d < CRecordTable::kDifficulties; ++d) {
            for (int r = 0; r < CRecordTable::kRanks; ++r) {
                list += table.GetName(e, d, r) + "\n";
                list += std::to_string(table.GetScore(e, d, r)) + "\n";
            }
        }
    }
    return std::vector<uint8_t>(list.begin(), list.end());
}

void EncodeScoreData(const std::vector<uint8_t>& list, std::ostream& out, uint8_t offset)
{
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The cast wraps the sum to one byte (0xD0 + 0x3B = 0x10B becomes 0x0B); without it the carry
    // would spill into the neighbouring byte of the group.
    auto shifted = [&](size_t i) { return static_cast<uint8_t>(list[i] + offset); };
    size_t i = 0;
    // Written as i + 3 because size() - 3 is unsigned and would wrap for lists shorter than three
    // bytes.
    for (; i + 3 <= list.size(); i += 3) {
        // Three bytes make four 6-bit digits. Bytes 0, 1, 2 with offset 0x3B become 3B 3C 3D,
        // which split into 14, 51, 48, 61 and print as "Ozw9".
        const uint32_t group = (shifted(i) << 16) | (shifted(i + 1) << 8) | shifted(i + 2);
        out << kAlphabet[(group >> 18) & 63] << kAlphabet[(group >> 12) & 63]
            << kAlphabet[(group >> 6) & 63] << kAlphabet[group & 63];
    }
    const size_t left = list.size() - i;
    // A single leftover byte fills two digits, the missing bits being zero: byte 0 with offset
    // 0x3B gives "Ow==". Two leftover bytes fill three digits and take one "=". The zero filler is
    // not shifted.
    if (left == 1) {
        const uint32_t group = shifted(i) << 16;
        out << kAlphabet[(group >> 18) & 63] << kAlphabet[(group >> 12) & 63] << "==";
    } else if (left == 2) {
        const uint32_t group = (shifted(i) << 16) | (shifted(i + 1) << 8);
        out << kAlphabet[(group >> 18) & 63] << kAlphabet[(group >> 12) & 63]
            << kAlphabet[(group >> 6) & 63] << '=';
    }
}

std::string ScoresPageText()
{
    // One copy serves the title and both lines, so they belong to the same set even if another
    // thread replaces the texts meanwhile. The address is fetched separately further down.
    const CScorePageStrings strings = GetScorePageStrings();
    CRecordTable& table = CRecordTable::Instance();
    std::ostringstream page;
    page
        << R"html(<html> <head> <style>P {color: #000; text-decoration: none; font-size: 8pt; font-family: verdana;sans-serif; }TD {color: #000; text-decoration: none; font-size: 8pt; font-family: verdana;sans-serif; } </style><title>)html";
    page << EscapeHtml(strings.title);
    page
        << R"html(</title></head><body topmargin="0" leftmargin="0" marginheight="0" marginwidth="0" bgcolor="#660000"><div align="center"><p><br><img border="0" src="images/quill.gif" width="250px" height="120px"></p><TABLE cellSpacing=0 cellPadding=0 width=550 border=0 height="60"><TR> <TD align=middle valign="top"><font color="#FFFFFF"><font face="Verdana" size="2"><b>)html";
    page << EscapeLine(strings.line1);
    page << R"html(</b></font><br></font><font color="#ffcc99">)html";
    page << EscapeLine(strings.line2);
    page << R"html(</font></TD></TR></TABLE>)html";
    const int episodes = episode_view::Count();
    // Each episode gives a heading table, then one table row whose cells are the difficulties side
    // by side, each holding a nested table of its ranks.
    for (int e = 0; e < episodes; ++e) {
        page
            << R"html(<TABLE cellSpacing=0 cellPadding=0 width=550 border=0 height="60"><TR><TD align=middle valign="bottom"><font color="#FFFFFF"><font face="Verdana" size="4"><b>)html";
        page << EscapeHtml(episode_view::Title(e));
        page << R"html(</b></font> <br></font></TD></TR></TABLE>)html";
        page << R"html(<table border="0" width="80%" cellpadding="2"> <tr>)html";
        for (int d = 0; d < CRecordTable::kDifficulties; ++d) {
            page << R"html(<td align="center"><b><font color="#FFFFFF">)html";
            page << EscapeHtml(player_link::DifficultyName(d));
            page
                << R"html(</font> </b> <table border="0" width="220" cellpadding="2" cellspacing="1">)html";
            for (int r = 0; r < CRecordTable::kRanks; ++r) {
                page << R"html(<tr><td bgcolor="#ffcc00" width="60%"><font color="#000000">)html";
                page << EscapeHtml(table.GetName(e, d, r));
                page
                    << R"html(</font></td><td bgcolor="#ffbe00" width="40%" align="right"><font color="#000000">)html";
                page << table.GetScore(e, d, r);
                page << R"html(</font></td></tr>)html";
            }
            page << R"html(</table></td>)html";
        }
        page << R"html(</tr></table>)html";
    }
    // The address sits in a quoted attribute, so a quote or ampersand in it has to be escaped.
    page << "</div>\n<FORM action=\"" << EscapeHtml(ScorePageAddress())
         << R"html(" method="post"><input type="hidden" )html"
         << "\nvalue=\"";
    // Goes straight into the attribute opened just above and closed just below. The base64 digits
    // and "=" include none of the characters EscapeHtml replaces, so no escaping is needed.
    EncodeScoreData(BuildRecordList(), page, kScoreDataOffset);
    page
        << "\" \nname=\"Data\">"
        << R"html( <p align="center"> <input type="image" height="51" alt="Send Score" width="176"src="images/send_score_online.gif" border="0" name="imageField"> </p></FORM>)html";
    page << "</body></html>";
    return page.str();
}

std::string ScoresPagePath()
{
    return platform::ApplicationDataFolder("tessarine") + "scores.htm";
}

bool WriteScoresPage(const std::string& path)
{
    // For "/a/b/scores.htm" the folder "/a/b" is made. A bare file name, or a file directly under
    // the root, has no folder to make.
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash != 0 &&
        !platform::CreateDirectories(path.substr(0, slash))) {
        LogPrintf("! Cannot create the score page's folder: %s", path.c_str());
        return false;
    }
    // The page is complete in memory before the file is touched.
    const std::string text = ScoresPageText();
    std::string error;
    if (!ReplaceFileContents(path, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                             error)) {
        LogPrintf("! Cannot write the score page: %s (%s)", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

void OnOnlineScore(const std::string& arguments)
{
    // Starting from the current texts means that a word missing from the block leaves its text as
    // it was.
    CScorePageStrings strings = GetScorePageStrings();
    int position = 0;
    // The position carries on from call to call, so a keyword and its text are taken in turn. The
    // text is used up even if it looks like a keyword: "title str1" sets the title to "str1". An
    // empty word ends the loop.
    for (std::string word = GetNextArg(arguments, position); !word.empty();
         word = GetNextArg(arguments, position)) {
        if (word == "title")
            strings.title = GetNextArg(arguments, position);
        else if (word == "str1")
            strings.line1 = GetNextArg(arguments, position);
        else if (word == "str2")
            strings.line2 = GetNextArg(arguments, position);
        else if (word == "address")
            strings.address = GetNextArg(arguments, position);
    }
    SetScorePageStrings(strings);
}
