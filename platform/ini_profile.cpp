/*
 * Keeps INI text as a list of lines, each with its own wording plus the section or key that
 * Classify found in it. Parse and Set both build lines through Classify, so a value just set reads
 * back as it would after a save and reload. Set replaces or inserts single lines and leaves the
 * others for Serialize to put out. The two profile functions load the file afresh on each call and
 * keep nothing between calls. The number readers at the end share NumberStart and need no profile.
 */
#include "platform/ini_profile.h"

#include "platform/ascii_case.h"
#include "platform/files.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{

// The blanks Windows trims around names and values; 0x1A is the old
// end-of-file mark some editors leave behind.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == 0x1A;
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool HasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// The file a path names once its symbolic links are followed (a relative
// link from the link's own folder); the path itself when it is no link. A
// chain longer than the system follows is left as it is.
std::string LinkTarget(std::string path)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {
        };
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        // The spare byte tells a full read from a cut one: readlink adds no terminator and cuts
        // silently, so a length that fills the buffer may mean lost text. Some file systems report
        // a size of 0, hence the fallback of 255.
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t length = readlink(path.c_str(), link.data(), link.size());
        if (length <= 0 || static_cast<size_t>(length) >= link.size())
            return path;
        link.resize(static_cast<size_t>(length));
        if (link.front() != '/') {
            const size_t slash = path.rfind('/');
            if (slash != std::string::npos)
                link = path.substr(0, slash + 1) + link;
        }
        path = std::move(link);
    }
    return path;
}

} // namespace

// Sorts a line by its first non-blank character: '[' makes a section, ';' or nothing leaves
// kOther, and the rest are keys. The first '=' splits a key line, so "a=b=c" gives key a with
// value b=c.
IniProfile::Line IniProfile::Classify(std::string text)
{
    Line line;
    const std::string_view body = Trim(text);
    if (!body.empty() && body.front() == '[') {
        line.kind = Kind::kSection;
        std::string_view name = body.substr(1);
        const size_t close = name.find(']');
        if (close != std::string_view::npos)
            name = name.substr(0, close);
        line.name = std::string(Trim(name));
    } else if (!body.empty() && body.front() != ';') {
        line.kind = Kind::kKey;
        const size_t eq = body.find('=');
        if (eq == std::string_view::npos) {
            line.name = std::string(body); // a key without '=' has an empty value
        } else {
            line.name = std::string(Trim(body.substr(0, eq)));
            std::string_view value = Trim(body.substr(eq + 1));
            // The size test keeps a lone quote from passing as both ends of a pair. Blanks inside
            // the quotes survive, since no trim follows.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            line.value = std::string(value);
        }
    }
    // The move comes last because body and the pieces cut from it are views into text; name and
    // value had to be copied out first.
    line.text = std::move(text);
    return line;
}

void IniProfile::Parse(std::string_view text)
{
    m_lines.clear();
    // A UTF-8 byte-order mark (editors on Windows write one) belongs to no
    // line: left in, it would hide the first section's header.
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    m_bom = text.substr(0, kBom.size()) == kBom;
    if (m_bom)
        text.remove_prefix(kBom.size());
    m_crlf = text.find("\r\n") != std::string_view::npos;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        m_lines.push_back(Classify(std::string(text.substr(pos, end - pos))));
        pos = end;
        // CRLF counts as one line end, so "a\r\n\r\nb" gives a, an empty line and b. The bounds
        // test is for a last line without a line end; a line end closing the text adds no further
        // line.
        if (pos < text.size())
            pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
    }
}

std::string IniProfile::Serialize() const
{
    const char* eol = m_crlf ? "\r\n" : "\n";
    std::string out = m_bom ? "\xEF\xBB\xBF" : "";
    for (const Line& line : m_lines) {
        out += line.text;
        out += eol;
    }
    return out;
}

size_t IniProfile::FindSection(std::string_view section) const
{
    const std::string_view wanted = Trim(section);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Kind::kSection && EqualAsciiNoCase(m_lines[i].name, wanted))
            return i;
    }
    return std::string::npos;
}

size_t IniProfile::FindKey(size_t header, std::string_view key) const
{
    const std::string_view wanted = Trim(key);
    for (size_t i = header + 1; i < m_lines.size() && m_lines[i].kind != Kind::kSection; ++i) {
        if (m_lines[i].kind == Kind::kKey && EqualAsciiNoCase(m_lines[i].name, wanted))
            return i;
    }
    return std::string::npos;
}

bool IniProfile::Find(std::string_view section, std::string_view key, std::string& value) const
{
    // A section may appear more than once; its keys are looked for in each
    // occurrence in file order.
    const std::string_view wanted = Trim(section);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind != Kind::kSection || !EqualAsciiNoCase(m_lines[i].name, wanted))
            continue;
        // An occurrence without the key does not end the search: with [A] x=1 and a later [A] y=2,
        // y is still found.
        const size_t at = FindKey(i, key);
        if (at != std::string::npos) {
            value = m_lines[at].value;
            return true;
        }
    }
    return false;
}

std::string IniProfile::Get(std::string_view section, std::string_view key,
                            std::string_view defaultValue) const
{
    std::string value;
    if (Find(section, key, value))
        return value;
    while (!defaultValue.empty() && (defaultValue.back() == ' ' || defaultValue.back() == '\t'))
        defaultValue.remove_suffix(1);
    return std::string(defaultValue);
}

bool IniProfile::Set(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string_view sectionName = Trim(section);
    const std::string_view keyName = Trim(key);
    // These forms would read back as something else after Classify: key "a=b" would become key a,
    // key ";a" a comment, and section "a]b" would be named a. The emptiness tests stand first
    // because keyName.front() needs a character.
    if (sectionName.empty() || keyName.empty() || HasLineBreak(section) || HasLineBreak(key) ||
        HasLineBreak(value) || sectionName.find(']') != std::string_view::npos ||
        keyName.find('=') != std::string_view::npos || keyName.front() == '[' ||
        keyName.front() == ';')
        return false;

    // Edits the first occurrence of the section. A key that stands in a later occurrence alone is
    // added to the first one, where Find then meets it earlier.
    const size_t header = FindSection(sectionName);
    if (header == std::string::npos) {
        m_lines.push_back(Classify("[" + std::string(sectionName) + "]"));
        m_lines.push_back(Classify(std::string(keyName) + "=" + std::string(value)));
        return true;
    }
    const size_t at = FindKey(header, keyName);
    if (at != std::string::npos) {
        m_lines[at] = Classify(m_lines[at].name + "=" + std::string(value));
        return true;
    }
    // Starting from the header puts the first key of an empty section right below it. With the
    // header at 4, keys at 5 and 6 and a blank line at 7, the new line goes in at 7, ahead of the
    // blank one.
    size_t insertAfter = header;
    for (size_t i = header + 1; i < m_lines.size() && m_lines[i].kind != Kind::kSection; ++i) {
        if (m_lines[i].kind == Kind::kKey)
            insertAfter = i;
    }
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insertAfter + 1),
                   Classify(std::string(keyName) + "=" + std::string(value)));
    return true;
}

std::string ReadProfileString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view defaultValue,
                              size_t bufferSize)
{
    std::vector<uint8_t> data;
    IniProfile profile;
    if (ReadWholeFile(path, data) == ReadResult::kOk)
        profile.Parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    std::string value = profile.Get(section, key, defaultValue);
    // A bufferSize of 8 keeps 7 characters and 1 keeps none. Zero is tested first because 0 - 1
    // would wrap to the largest size_t.
    if (bufferSize > 0 && value.size() > bufferSize - 1)
        value.resize(bufferSize - 1);
    return value;
}

bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value)
{
    std::vector<uint8_t> data;
    IniProfile profile;
    const ReadResult read = ReadWholeFile(path, data);
    if (read == ReadResult::kShortRead)
        return false; // never rewrite a file from a part of it
    if (read == ReadResult::kOk)
        profile.Parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    if (!profile.Set(section, key, value))
        return false;
    const std::string text = profile.Serialize();

    // A file that is a symbolic link is written where the link points, so
    // the link stays a link; the temporary file lies in the target's folder,
    // so that the rename stays within one file system.
    const std::string target = LinkTarget(path);
    const std::string temp = target + ".tmp" + std::to_string(getpid());
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (file == nullptr)
        return false;
    // The three results are gathered before they are tested, so the stream is closed even when
    // writing failed. fsync brings the data to disk before the rename puts it under the real name,
    // and the rename runs only once all three succeeded.
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool flushed = std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    const bool closed = std::fclose(file) == 0;
    if (!written || !flushed || !closed || std::rename(temp.c_str(), target.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

namespace
{

// Skips the leading blanks and a '+' that from_chars does not take.
std::string_view NumberStart(std::string_view text, bool& negative)
{
    while (!text.empty() && (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r')))
        text.remove_prefix(1);
    negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    return text;
}

} // namespace

int TextToInt(std::string_view text)
{
    bool negative = false;
    text = NumberStart(text, negative);
    unsigned long long magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    (void)end;
    // No leading digit gives 0, also for "--5", as from_chars takes no sign for an unsigned type.
    // Text after the digits is ignored, so "12px" gives 12.
    if (error == std::errc::invalid_argument)
        return 0;
    constexpr long long kMax = std::numeric_limits<int>::max();
    constexpr long long kMin = std::numeric_limits<int>::min();
    // The bound is one above kMax because kMin has that magnitude: with a 32-bit int,
    // "-2147483648" passes and comes out exact, while "2147483648" passes too and is caught by the
    // kMax test below.
    if (error == std::errc::result_out_of_range ||
        magnitude > static_cast<unsigned long long>(kMax) + 1)
        return negative ? static_cast<int>(kMin) : static_cast<int>(kMax);
    const long long signedValue =
        negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    if (signedValue > kMax)
        return static_cast<int>(kMax);
    return static_cast<int>(signedValue);
}

double TextToDouble(std::string_view text)
{
    bool negative = false;
    text = NumberStart(text, negative);
    // For a double, from_chars reads a '-' itself, so a second sign is stopped here; "--5" would
    // otherwise come out as 5.
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return 0.0;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    if (error == std::errc::invalid_argument)
        return 0.0;
    if (error == std::errc::result_out_of_range) {
        // from_chars leaves the value alone; clamp the way strtod does (a
        // number too small for a double reads as 0).
        const size_t exponent = text.find_first_of("eE");
        // The sign after the exponent letter tells the cases apart: "1e-400" gives 0, "1e400" the
        // largest double.
        const bool tiny = exponent != std::string_view::npos && exponent + 1 < text.size() &&
                          text[exponent + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::max();
    }
    return negative ? -value : value;
}

} // namespace platform
