// Profile (INI) files read and written the way Windows' private-profile
// functions do it, so that game.ini files written for Windows read the same.
//
// Reading: a leading UTF-8 byte-order mark is skipped (and written back);
// "[section]" lines start sections; "key=value" lines inside them
// hold values. Section and key names compare without regard to ASCII case and
// without their surrounding blanks. A value loses its surrounding blanks and
// then one pair of matching quotes (" or ') around it; nothing else, so a ';'
// inside a value stays part of it. Lines whose first non-blank character is
// ';' are comments. When a section or key appears twice, the first wins.
// Lines before the first section belong to no section and are never found.
//
// Writing changes or adds one key and keeps every other line of the file as
// it was: other keys, other sections, comments, blank lines and the file's
// line ends (CRLF when the file already uses them).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform
{

// A profile file held in memory as its lines.
class IniProfile
{
  public:
    // Takes the file's text (any line ends: LF, CRLF or a lone CR).
    void Parse(std::string_view text);
    // The text to write back.
    std::string Serialize() const;

    // True and the value when the key exists in the section.
    bool Find(std::string_view section, std::string_view key, std::string& value) const;
    // The value, or the default with its trailing blanks removed (as Windows
    // does) when the key is missing.
    std::string Get(std::string_view section, std::string_view key,
                    std::string_view defaultValue) const;
    // Sets the key's value: an existing key line is rewritten (keeping the
    // key's spelling), a missing key is added after the last key of the first
    // such section, a missing section is added at the end. Refuses (false) a
    // name or value that would change the file's structure: an empty or
    // line-breaking name, a section name with ']', a key with '=' or starting
    // with '[' or ';', a value with a line break.
    bool Set(std::string_view section, std::string_view key, std::string_view value);

  private:
    enum class Kind { kOther, kSection, kKey };
    struct Line {
        std::string text; // as in the file, without its line end
        Kind kind = Kind::kOther;
        std::string name;  // section or key name, trimmed
        std::string value; // for keys: trimmed and unquoted
    };
    static Line Classify(std::string text);
    // Index of the first header of the section, or npos.
    size_t FindSection(std::string_view section) const;
    // Index of the key line within the section that starts at header, or npos.
    size_t FindKey(size_t header, std::string_view key) const;

    std::vector<Line> m_lines;
    bool m_crlf = false;
    bool m_bom = false; // the text began with a UTF-8 byte-order mark, kept on writing
};

// The value of the key in the file (GetPrivateProfileString). A missing file,
// section or key gives the default without its trailing blanks. With a
// bufferSize above 0 the answer is cut to bufferSize - 1 characters, as a
// fixed buffer of that size would hold it.
std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view defaultValue,
                              size_t bufferSize = 0);

// Writes the key's value into the file (WritePrivateProfileString), creating
// the file or the section when missing and keeping everything else in it. The
// new text replaces the old one in one step (a temporary file renamed over
// it), so a failure never leaves a half-written file; a file that is a
// symbolic link is written where the link points. False when the file
// cannot be written or IniProfile::Set refuses the names or the value.
bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

// Numbers in profile and declaration texts, read the same whatever the user's
// locale: leading blanks, an optional sign, then as many digits as follow (and
// for TextToDouble a '.' fraction and an exponent). Text that is no number
// reads as 0; a number out of range is clamped to the type's limits.
int TextToInt(std::string_view text);
double TextToDouble(std::string_view text);

} // namespace platform
