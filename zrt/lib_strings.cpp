#include "zrt/lib_strings.h"

#include "zrt/crt.h"
#include "zrt/lib_builtin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

namespace
{

// strset refuses results beyond this, so that a runaway count reports an
// error instead of exhausting memory.
constexpr size_t kMaxRepeatLength = size_t{1} << 24;

// x with digits places after the decimal point, without a leading zero
// (0.5 with 2 gives ".50", 123.4 with 0 gives "123."). Places before the first
// digit are zeros (0.05 with 2 gives ".05", 0 with 2 gives ".00"); a negative
// count rounds before the point and fills the places up to it with zeros
// (12345.6 with -2 gives "12300."). NaN and infinities give "nan", "inf" and
// "-inf".
std::string FloatToText(double x, int digits)
{
    if (std::isnan(x))
        return "nan";
    if (std::isinf(x))
        return x < 0 ? "-inf" : "inf";
    int point = 0;
    bool negative = false;
    const std::string figures = crt::Fcvt(x, digits, &point, &negative);
    digits = std::clamp(digits, 0, crt::kFcvtMaxCount);
    // Place p of the number (0 is the first place of the digits) is a digit
    // of the conversion or, outside them, a zero.
    auto at = [&figures](int p) {
        return p >= 0 && p < static_cast<int>(figures.size()) ? figures[p] : '0';
    };
    std::string text;
    text.reserve(2 + std::max(point, 0) + digits);
    if (negative)
        text += '-';
    for (int p = 0; p < point; ++p)
        text += at(p);
    text += '.';
    for (int i = 0; i < digits; ++i)
        text += at(point + i);
    return text;
}

bool Itoa10(std::vector<CArgRef>& args, CVariable& result)
{
    result.SetString(crt::Itoa(ArgInt(args, 0), 10));
    return true;
}

bool Itoa(std::vector<CArgRef>& args, CVariable& result)
{
    const int32_t n = ArgInt(args, 0);
    result.SetString(crt::Itoa(n, ArgInt(args, 1)));
    return true;
}

bool Ftoa(std::vector<CArgRef>& args, CVariable& result)
{
    const double x = ArgFloat(args, 0);
    result.SetString(FloatToText(x, ArgInt(args, 1)));
    return true;
}

bool Strlen(std::vector<CArgRef>& args, CVariable& result)
{
    result.SetInt(static_cast<int32_t>(ArgString(args, 0).size()));
    return true;
}

// The first (or last) n bytes of s: all of s when n exceeds its length,
// nothing for n <= 0.
size_t PrefixLength(const std::string& s, int32_t n)
{
    return n <= 0 ? 0 : std::min(s.size(), static_cast<size_t>(n));
}

bool Strleft(std::vector<CArgRef>& args, CVariable& result)
{
    const std::string& s = ArgString(args, 0);
    result.SetString(s.substr(0, PrefixLength(s, ArgInt(args, 1))));
    return true;
}

bool Strright(std::vector<CArgRef>& args, CVariable& result)
{
    const std::string& s = ArgString(args, 0);
    result.SetString(s.substr(s.size() - PrefixLength(s, ArgInt(args, 1))));
    return true;
}

// s overwritten from place p on with r, keeping the length of s: the parts of
// r before place 0 or past the end of s are dropped.
bool Strreplace(std::vector<CArgRef>& args, CVariable& result)
{
    std::string s = ArgString(args, 0);
    const int64_t p = ArgInt(args, 1);
    const std::string& r = ArgString(args, 2);
    const int64_t from = std::max<int64_t>(p, 0);
    const int64_t to = std::min<int64_t>(p + static_cast<int64_t>(r.size()), s.size());
    for (int64_t i = from; i < to; ++i)
        s[i] = r[i - p];
    result.SetString(std::move(s));
    return true;
}

bool Strlower(std::vector<CArgRef>& args, CVariable& result)
{
    std::string s = ArgString(args, 0);
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    result.SetString(std::move(s));
    return true;
}

bool Strupper(std::vector<CArgRef>& args, CVariable& result)
{
    std::string s = ArgString(args, 0);
    for (char& c : s) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    result.SetString(std::move(s));
    return true;
}

bool Strrev(std::vector<CArgRef>& args, CVariable& result)
{
    std::string s = ArgString(args, 0);
    std::reverse(s.begin(), s.end());
    result.SetString(std::move(s));
    return true;
}

// The count comes first. A count of 0 or less gives the empty text, as the
// counts of strleft and strright do.
bool Strset(std::vector<CArgRef>& args, CVariable& result)
{
    const int32_t n = ArgInt(args, 0);
    const std::string& s = ArgString(args, 1);
    if (n <= 0 || s.empty()) {
        result.SetString(std::string());
        return true;
    }
    if (static_cast<size_t>(n) > kMaxRepeatLength / s.size())
        return ReportError("strset: result too long!");
    std::string text;
    text.reserve(static_cast<size_t>(n) * s.size());
    for (int32_t i = 0; i < n; ++i)
        text += s;
    result.SetString(std::move(text));
    return true;
}

bool Strchr(std::vector<CArgRef>& args, CVariable& result)
{
    // The low byte: -1 gives the byte 255, as c modulo 256 in two's complement.
    const auto byte = static_cast<char>(static_cast<uint8_t>(ArgInt(args, 0)));
    result.SetString(std::string(1, byte));
    return true;
}

bool Chrtoi(std::vector<CArgRef>& args, CVariable& result)
{
    const std::string& s = ArgString(args, 0);
    // A signed byte whatever the signedness of char: 0xE9 gives -23.
    result.SetInt(s.empty() ? 0 : static_cast<int8_t>(static_cast<uint8_t>(s[0])));
    return true;
}

} // namespace

std::vector<std::unique_ptr<CSystemFunction>> CreateStringFunctions()
{
    // strchr and chrtoi take one argument but speak of parameters.
    static const CBuiltinEntry entries[] = {
        {"itoa10", 1, "itoa10: parameter needed!", Itoa10},
        {"itoa", 2, "itoa: parameters needed!", Itoa},
        {"ftoa", 2, "ftoa: parameters needed!", Ftoa},
        {"strlen", 1, "strlen: parameter needed!", Strlen},
        {"strleft", 2, "strleft: parameters needed!", Strleft},
        {"strright", 2, "strright: parameters needed!", Strright},
        {"strreplace", 3, "strreplace: parameters needed!", Strreplace},
        {"strlower", 1, "strlower: parameter needed!", Strlower},
        {"strupper", 1, "strupper: parameter needed!", Strupper},
        {"strrev", 1, "strrev: parameter needed!", Strrev},
        {"strset", 2, "strset: parameters needed!", Strset},
        {"strchr", 1, "strchr: parameters needed!", Strchr},
        {"chrtoi", 1, "chrtoi: parameters needed!", Chrtoi},
    };
    return CreateBuiltins(entries);
}

bool CFunctionSet::RegisterStringFunctions(bool replace)
{
    return RegisterEach(*this, CreateStringFunctions(), replace);
}
