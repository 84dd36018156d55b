/*
 * Scans text from left to right and adds tokens to a sink. Run resets the position, line and error
 * flag, then calls ScanToken until it returns false; the flag then tells a lexical error from an
 * ordinary end. ScanToken recognises comments, operators, punctuation and names itself and passes
 * numbers and strings to ScanNumber and ScanString, which move the shared position past what they
 * read. The order of its tests matters, since one character can begin several kinds of token.
 */
#include "zrt/tokenizer.h"

#include "zrt/engine.h"
#include "zrt/vocabulary.h"

namespace
{

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsOperatorChar(char c)
{
    switch (c) {
    case '&':
    case '*':
    case '@':
    case '-':
    case '~':
    case '!':
    case '/':
    case '%':
    case '+':
    case '<':
    case '>':
    case '^':
    case '|':
    case '=':
    case '?':
    case ',':
    case '.':
        return true;
    default:
        return false;
    }
}

bool IsPunctChar(char c)
{
    switch (c) {
    case '(':
    case ')':
    case '[':
    case ']':
    case '{':
    case '}':
    case ';':
    case ':':
    case '#':
        return true;
    default:
        return false;
    }
}

} // namespace

bool CTokenizer::Run(CTokenSink& sink)
{
    if (m_text.empty())
        return true;
    m_pos = 0;
    m_line = 1;
    m_error = false;
    while (ScanToken(sink)) {
    }
    return !m_error;
}

bool CTokenizer::ScanToken(CTokenSink& sink)
{
    const size_t n = m_text.size();
    while (m_pos < n) {
        char c = m_text[m_pos];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++m_pos;
        } else if (c == '\n') {
            ++m_pos;
            ++m_line;
        } else {
            break;
        }
    }
    if (m_pos >= n)
        return false;
    const char c = m_text[m_pos];
    if (c == '\0')
        return false;
    const bool two = m_pos + 1 < n;
    if (two && c == '/' && m_text[m_pos + 1] == '*') {
        size_t p = m_pos + 2;
        while (p + 1 < n && !(m_text[p] == '*' && m_text[p + 1] == '/')) {
            if (m_text[p] == '\n')
                ++m_line;
            ++p;
        }
        if (p + 1 >= n) {
            ReportError("end of source while searching for */!");
            m_error = true;
            return false;
        }
        m_pos = p + 2;
        return true;
    }
    if (two && c == '/' && m_text[m_pos + 1] == '/') {
        // A line comment ends at a carriage return or at a line feed, so that
        // text with bare line feeds keeps the lines after a comment.
        size_t p = m_pos + 2;
        while (p < n && m_text[p] != '\r' && m_text[p] != '\n')
            ++p;
        if (p >= n) {
            m_pos = n;
            return false;
        }
        // The line break is left in place for the whitespace loop of the next call, which counts
        // it.
        m_pos = p;
        return true;
    }
    if (two) {
        // Pairs are tried before single characters, so that "<=" does not become "<" and "=". Code
        // 0 means no such operator; a pair that gives kOpIndex is not taken as one token here.
        const int code = OperatorCodeFromText(m_text.substr(m_pos, 2));
        if (code != 0 && code != kOpIndex) {
            CToken t;
            t.type = kTokOperator;
            t.text.assign(m_text.substr(m_pos, 2));
            t.SetInt(code);
            sink.Add(std::move(t));
            m_pos += 2;
            return true;
        }
    }
    if (IsOperatorChar(c) || IsPunctChar(c) || c == '$') {
        CToken t;
        t.type = c == '$' ? kTokMacroSign : IsPunctChar(c) ? kTokPunct : kTokOperator;
        t.text.assign(1, c);
        t.SetInt(CharToCode(c));
        sink.Add(std::move(t));
        ++m_pos;
        return true;
    }
    if (IsLetter(c)) {
        size_t p = m_pos + 1;
        while (p < n && (IsLetter(m_text[p]) || IsDigit(m_text[p])))
            ++p;
        CToken t;
        t.text.assign(m_text.substr(m_pos, p - m_pos));
        int code = 0;
        // Keywords win over host-function names, and those win over identifiers. The kind is fixed
        // in the token at scan time.
        if (KeywordCode(t.text, code)) {
            t.type = kTokKeyword;
            t.SetInt(code);
        } else if (IsSystemFunctionName(t.text)) {
            t.type = kTokSysFunc;
        } else {
            t.type = kTokIdent;
        }
        sink.Add(std::move(t));
        m_pos = p;
        return true;
    }
    if (IsDigit(c))
        return ScanNumber(sink);
    if (c == '"')
        return ScanString(sink);
    // The byte is shown as a signed number: 0xE9 prints as -23.
    ReportError("unknown character: %c(%d) (line: %d)", c, static_cast<int>(static_cast<int8_t>(c)),
                m_line);
    m_error = true;
    return false;
}

bool CTokenizer::ScanNumber(CTokenSink& sink)
{
    const size_t n = m_text.size();
    uint32_t acc = 0; // wraps modulo 2^32
    bool hex = false;
    bool bin = false;
    std::string text;
    while (m_pos < n) {
        const char ch = m_text[m_pos];
        const char l = Lower(ch);
        // Letters outside this set end the number, so "12px" gives 12 and then the name px.
        if (!(IsDigit(l) || l == 'x' || (l >= 'a' && l <= 'f')))
            break;
        text += ch;
        ++m_pos;
        // The "x" or "b" switches the base for the digits after it: "0x1F" gives 1, then 1 * 16 +
        // 15 = 31, and "0b101" gives 1, 2, 5. After an "x", "b" is a hex digit, so "0xb" is 11.
        if (l == 'x' && !bin) {
            if (hex) {
                ReportError("invalid hex constant: %s (line: %d)!", text.c_str(), m_line);
                m_error = true;
                return false;
            }
            hex = true;
        } else if (l == 'b' && !hex) {
            if (bin) {
                ReportError("invalid binary constant: %s (line: %d)!", text.c_str(), m_line);
                m_error = true;
                return false;
            }
            bin = true;
        } else if (hex) {
            const uint32_t d =
                IsDigit(l) ? static_cast<uint32_t>(l - '0') : static_cast<uint32_t>(l - 'a' + 10);
            acc = acc * 16 + d;
        } else if (bin) {
            if (l != '0' && l != '1') {
                ReportError("invalid binary constant: %s (line: %d)!", text.c_str(), m_line);
                m_error = true;
                return false;
            }
            acc = acc * 2 + static_cast<uint32_t>(l - '0');
        } else {
            // A letter that passed the filter above but is no decimal digit is an error here, so
            // "1e5" is not read as a number with an exponent.
            if (!IsDigit(l)) {
                ReportError("invalid dec constant: %s (line: %d)!", text.c_str(), m_line);
                m_error = true;
                return false;
            }
            acc = acc * 10 + static_cast<uint32_t>(l - '0');
        }
    }
    CToken t;
    // Hex and binary numbers have no fraction. The digits after the point are optional: "1." is
    // the float 1, while ".5" is an operator followed by the int 5.
    if (m_pos < n && m_text[m_pos] == '.' && !hex && !bin) {
        text += '.';
        ++m_pos;
        // Built digit by digit, not by strtod: content relies on these values.
        double v = static_cast<double>(static_cast<int32_t>(acc));
        // f is the weight of the next digit: 2.25 goes 2, then 2 + 2 * 0.1, then + 5 * 0.01.
        // Changing the order of these steps can change the last bits of the result.
        double f = 0.1;
        while (m_pos < n && IsDigit(m_text[m_pos])) {
            const int d = m_text[m_pos] - '0';
            text += m_text[m_pos];
            ++m_pos;
            v = v + d * f;
            f = f / 10;
        }
        t.type = kTokFloat;
        t.value.d = v;
    } else {
        t.type = kTokInt;
        // The wrapped sum is read as signed, so 4294967295 becomes -1.
        t.SetInt(static_cast<int32_t>(acc));
    }
    t.text = std::move(text);
    sink.Add(std::move(t));
    return true;
}

bool CTokenizer::ScanString(CTokenSink& sink)
{
    const size_t n = m_text.size();
    ++m_pos; // opening quote
    std::string text;
    for (;;) {
        if (m_pos >= n) {
            ReportError("end of source while searching for \"!");
            m_error = true;
            return false;
        }
        char ch = m_text[m_pos];
        if (ch == '"') {
            ++m_pos;
            break;
        }
        if (ch == '\\') {
            ++m_pos;
            if (m_pos >= n) {
                ReportError("end of source while searching for \"!");
                m_error = true;
                return false;
            }
            ch = m_text[m_pos];
        }
        // Strings may run over several lines; counting the breaks keeps later messages on the
        // right line.
        if (ch == '\n')
            ++m_line;
        text += ch;
        ++m_pos;
    }
    CToken t;
    t.type = kTokString;
    t.text = std::move(text);
    sink.Add(std::move(t));
    return true;
}
