/*
 * Translates between the script language's spellings and its integer codes by linear search
 * through constant tables and through switch or if chains. Text goes to a code through CharToCode,
 * OperatorCodeFromText, KeywordCode and TypeCodeFromName, and CodeToText goes back through
 * kCodeTable. The spellings are repeated in several places, so a new or changed token has to be
 * updated in each of them and in the header's enum. Checksums and quoting work on text alone,
 * while the system function test asks the engine singleton.
 */
#include "zrt/vocabulary.h"

#include "zrt/engine.h"

#include <array>

namespace
{

struct CodeText {
    int code;
    const char* text;
};

// Reverse direction, code to text. Codes up to 51 are plain numbers, and the rest are single bits
// from 0x40 to 0x40000000, which still fits a positive 32-bit int.
constexpr CodeText kCodeTable[] = {
    {1, "-"},          {2, ","},           {3, "."},           {4, "("},
    {5, ")"},          {6, "["},           {7, "]"},           {8, "{"},
    {9, "}"},          {10, ";"},          {11, ":"},          {12, "#"},
    {13, "$"},         {14, "`"},          {15, "'"},          {16, "--"},
    {17, "++"},        {18, "&&"},         {19, "||"},         {20, "<<"},
    {21, ">>"},        {22, "=="},         {23, "!="},         {24, "[]"},
    {25, "typeof"},    {26, "nameof"},     {27, "if"},         {28, "else"},
    {29, "while"},     {30, "continue"},   {31, "for"},        {32, "break"},
    {33, "function"},  {34, "sleep"},      {35, "thread"},     {36, "process"},
    {37, "return"},    {38, "exit"},       {39, "int"},        {40, "float"},
    {41, "string"},    {42, "ref"},        {43, "void"},       {44, "array"},
    {45, "call"},      {46, "startup"},    {47, "true"},       {48, "false"},
    {49, "shared"},    {50, "event"},      {51, "wait"},       {0x40, "+"},
    {0x80, "&"},       {0x100, "*"},       {0x200, "@"},       {0x400, "~"},
    {0x800, "!"},      {0x1000, "/"},      {0x2000, "%"},      {0x4000, "<"},
    {0x8000, ">"},     {0x10000, "^"},     {0x20000, "|"},     {0x40000, "="},
    {0x80000, "?"},    {0x100000, ">="},   {0x200000, "<="},   {0x400000, "+="},
    {0x800000, "-="},  {0x1000000, "*="},  {0x2000000, "/="},  {0x4000000, "%="},
    {0x8000000, "&="}, {0x10000000, "^="}, {0x20000000, "|="}, {0x40000000, ":="},
};

// Type names come first in the keyword lookup.
constexpr CodeText kKeywords[] = {
    {39, "int"},   {40, "float"},    {41, "string"},  {42, "ref"},    {43, "void"},
    {44, "array"}, {25, "typeof"},   {26, "nameof"},  {27, "if"},     {28, "else"},
    {29, "while"}, {30, "continue"}, {31, "for"},     {32, "break"},  {33, "function"},
    {34, "sleep"}, {35, "thread"},   {36, "process"}, {37, "return"}, {38, "exit"},
    {45, "call"},  {46, "startup"},  {47, "true"},    {48, "false"},  {49, "shared"},
    {50, "event"}, {51, "wait"},
};

// Each entry must be exactly two characters long, since OperatorCodeFromText rejects other lengths
// before it searches here.
constexpr CodeText kTwoCharOps[] = {
    {0x100000, ">="},   {0x200000, "<="},   {0x400000, "+="}, {0x800000, "-="}, {0x1000000, "*="},
    {0x2000000, "/="},  {0x4000000, "%="},  {22, "=="},       {23, "!="},       {0x8000000, "&="},
    {0x10000000, "^="}, {0x20000000, "|="}, {16, "--"},       {17, "++"},       {18, "&&"},
    {19, "||"},         {0x40000000, ":="}, {21, ">>"},       {20, "<<"},       {24, "[]"},
};

// Entry i is the CRC remainder of the single byte i, so TextCrc32 can handle a byte with one
// lookup instead of eight shifts. Entry 0 is 0 and entry 1 is 0x77073096.
std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        t[i] = c;
    }
    return t;
}

// Filled during static initialization, so TextCrc32 gives proper results only once this file's
// globals have been initialized.
const std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

} // namespace

// No token has code 0, which leaves 0 free to mean "not a token". Letters, digits and the double
// quote all end there.
int CharToCode(char c)
{
    switch (c) {
    case '-':
        return 1;
    case ',':
        return 2;
    case '.':
        return 3;
    case '(':
        return 4;
    case ')':
        return 5;
    case '[':
        return 6;
    case ']':
        return 7;
    case '{':
        return 8;
    case '}':
        return 9;
    case ';':
        return 10;
    case ':':
        return 11;
    case '#':
        return 12;
    case '$':
        return 13;
    case '`':
        return 14;
    case '\'':
        return 15;
    case '+':
        return 0x40;
    case '&':
        return 0x80;
    case '*':
        return 0x100;
    case '@':
        return 0x200;
    case '~':
        return 0x400;
    case '!':
        return 0x800;
    case '/':
        return 0x1000;
    case '%':
        return 0x2000;
    case '<':
        return 0x4000;
    case '>':
        return 0x8000;
    case '^':
        return 0x10000;
    case '|':
        return 0x20000;
    case '=':
        return 0x40000;
    case '?':
        return 0x80000;
    default:
        return 0;
    }
}

int OperatorCodeFromText(std::string_view text)
{
    // Longer and shorter texts leave early: "<" and "<<=" both give 0. A two-letter keyword such
    // as "if" passes this test but matches no entry.
    if (text.size() != 2)
        return 0;
    for (const CodeText& e : kTwoCharOps)
        if (text == e.text)
            return e.code;
    return 0;
}

// On failure code keeps its previous value, so callers must check the result before using it.
bool KeywordCode(std::string_view text, int& code)
{
    for (const CodeText& e : kKeywords) {
        if (text == e.text) {
            code = e.code;
            return true;
        }
    }
    return false;
}

// Accepts the same six names for which TypeCodeFromName returns something other than kTypeNone;
// keep the two in step.
bool IsTypeKeyword(std::string_view text)
{
    return text == "int" || text == "float" || text == "string" || text == "ref" ||
           text == "void" || text == "array";
}

// Type codes are a separate space from keyword codes: "int" is 1 here but 39 from KeywordCode.
int TypeCodeFromName(std::string_view text)
{
    if (text == "void")
        return kTypeVoid;
    if (text == "int")
        return kTypeInt;
    if (text == "float")
        return kTypeFloat;
    if (text == "ref")
        return kTypeRef;
    if (text == "array")
        return kTypeArray;
    if (text == "string")
        return kTypeString;
    return kTypeNone;
}

// Matches the whole value, not its bits, so a combination such as 0x40 | 0x80 yields "". The
// returned pointer refers to a string literal and must not be freed.
const char* CodeToText(int code)
{
    for (const CodeText& e : kCodeTable)
        if (e.code == code)
            return e.text;
    return "";
}

// Nothing is cached here, so the answer follows the engine's lookup at the time of the call.
bool IsSystemFunctionName(const std::string& text)
{
    return CZrtEngine::Instance().FindSystemFunction(text) != nullptr;
}

uint32_t TextCrc32(std::string_view text)
{
    uint32_t crc = 0;
    // The low byte of crc mixed with the input picks the table entry, and the remaining bits move
    // down by eight. Empty text skips the loop and gives 0.
    for (unsigned char b : text)
        crc = kCrcTable[(crc ^ b) & 255] ^ (crc >> 8);
    return crc;
}

// The text must not view out's own buffer, because out is cleared before text is read. The result
// is true for any input, including empty text, which becomes just two quotes.
bool QuoteString(std::string_view text, std::string& out, bool escapeBackslashes)
{
    out.clear();
    // Room for the text and its two outer quotes; each added backslash may make the string grow
    // further. For example, a"b has 3 characters and becomes 6.
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        if (c == '"' || (escapeBackslashes && c == '\\'))
            out += '\\';
        out += c;
    }
    out += '"';
    return true;
}
