// The script language's fixed vocabulary: token types, the one code space of
// punctuation, operators and keywords, value type codes, and two small text
// utilities (the change-detection CRC and the quoted form of literals).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Token types (single bits).
enum : int {
    kTokPunct = 1,
    kTokOperator = 2,
    kTokKeyword = 4,
    kTokInt = 8,
    kTokFloat = 16,
    kTokString = 32,
    kTokSysFunc = 64,
    kTokIdent = 128,
    kTokEnd = 256,
    kTokMacroSign = 512,
    kTokMacroBegin = 1024,
    kTokMacroEnd = 2048,
    kTokMacroName = 4096,
};

// Codes of punctuation, operators and keywords.
enum : int {
    kOpMinus = 1,
    kOpComma = 2,
    kOpDot = 3,
    kPunLParen = 4,
    kPunRParen = 5,
    kPunLBracket = 6,
    kPunRBracket = 7,
    kPunLBrace = 8,
    kPunRBrace = 9,
    kPunSemicolon = 10,
    kPunColon = 11,
    kPunHash = 12,
    kPunDollar = 13,
    kPunBackquote = 14,
    kPunApostrophe = 15,
    kOpDec = 16,
    kOpInc = 17,
    kOpAndAnd = 18,
    kOpOrOr = 19,
    kOpShl = 20,
    kOpShr = 21,
    kOpEq = 22,
    kOpNe = 23,
    kOpIndex = 24,
    kKwTypeof = 25,
    kKwNameof = 26,
    kKwIf = 27,
    kKwElse = 28,
    kKwWhile = 29,
    kKwContinue = 30,
    kKwFor = 31,
    kKwBreak = 32,
    kKwFunction = 33,
    kKwSleep = 34,
    kKwThread = 35,
    kKwProcess = 36,
    kKwReturn = 37,
    kKwExit = 38,
    kKwInt = 39,
    kKwFloat = 40,
    kKwString = 41,
    kKwRef = 42,
    kKwVoid = 43,
    kKwArray = 44,
    kKwCall = 45,
    kKwStartup = 46,
    kKwTrue = 47,
    kKwFalse = 48,
    kKwShared = 49,
    kKwEvent = 50,
    kKwWait = 51,
    kOpPlus = 0x40,
    kOpAmp = 0x80,
    kOpStar = 0x100,
    kOpAt = 0x200,
    kOpTilde = 0x400,
    kOpNot = 0x800,
    kOpSlash = 0x1000,
    kOpPercent = 0x2000,
    kOpLess = 0x4000,
    kOpGreater = 0x8000,
    kOpXor = 0x10000,
    kOpOr = 0x20000,
    kOpAssign = 0x40000,
    kOpQuestion = 0x80000,
    kOpGe = 0x100000,
    kOpLe = 0x200000,
    kOpAddAssign = 0x400000,
    kOpSubAssign = 0x800000,
    kOpMulAssign = 0x1000000,
    kOpDivAssign = 0x2000000,
    kOpModAssign = 0x4000000,
    kOpAndAssign = 0x8000000,
    kOpXorAssign = 0x10000000,
    kOpOrAssign = 0x20000000,
    kOpRetype = 0x40000000,
};

// Value type codes (single bits, tested as masks).
enum : int {
    kTypeInt = 1,
    kTypeString = 2,
    kTypeFloat = 4,
    kTypeVoid = 8,
    kTypeRef = 16,
    kTypeRefRef = 32,
    kTypeArray = 64,
    kTypeNone = 128,
    kTypeAnyRef = kTypeRef | kTypeRefRef,
};

// Code of a single-character token, 0 for any other character.
int CharToCode(char c);
// Code of a two-character operator (including "[]"), 0 for any other text.
int OperatorCodeFromText(std::string_view text);
// Keyword code of text; false when text is no keyword (matched whole, case
// sensitive).
bool KeywordCode(std::string_view text, int& code);
bool IsTypeKeyword(std::string_view text);
// Value type code of a type name; kTypeNone for any other text.
int TypeCodeFromName(std::string_view text);
// Text of a code from the vocabulary table; "" for an unknown code.
const char* CodeToText(int code);
// True when a host function of that name is registered (counts as a call).
bool IsSystemFunctionName(const std::string& text);

// Reflected CRC-32 (0xEDB88320) starting from 0 without final inversion;
// used only to notice that a text changed.
uint32_t TextCrc32(std::string_view text);

// The quoted source form of a string literal: a double quote, the text with
// every double quote preceded by a backslash, a closing double quote. The
// plain form (escapeBackslashes false) does not double backslashes; it is
// what error dumps show. Stored function bodies use escapeBackslashes true,
// so that tokenizing the quoted form gives back the text exactly.
bool QuoteString(std::string_view text, std::string& out, bool escapeBackslashes = false);
