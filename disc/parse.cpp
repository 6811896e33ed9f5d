/*
 * Reads numbers, disc times and words strictly, with plain ASCII comparisons that take no account
 * of the locale. ParseMsfTime splits at the first two colons and hands each part to ParseDecimal,
 * whose digits-only rule also refuses a third colon. Both write their output only on success.
 */
#include "disc/parse.h"

#include <dravonis/codec.h>

bool ParseDecimal(std::string_view text, unsigned long long max, unsigned long long &value, size_t maxDigits)
{
    if (text.empty() || text.size() > maxDigits || text.size() > 20)
        return false;
    unsigned long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        const unsigned digit = static_cast<unsigned>(c - '0');
        // Tests before multiplying, so v can't overflow. With max 74 and v 7, a digit 4 passes
        // since (74 - 4) / 10 is 7, while a digit 5 gives 6 and is refused.
        if (v > (max - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

bool ParseMsfTime(std::string_view text, uint64_t &sectors)
{
    const size_t c1 = text.find(':');
    const size_t c2 = c1 == std::string_view::npos ? c1 : text.find(':', c1 + 1);
    if (c2 == std::string_view::npos)
        return false;
    unsigned long long m, s, f;
    if (!ParseDecimal(text.substr(0, c1), 999, m, 3) || !ParseDecimal(text.substr(c1 + 1, c2 - c1 - 1), 59, s, 2) ||
        !ParseDecimal(text.substr(c2 + 1), 74, f, 2))
        return false;
    sectors = m * CD_SECTORS_PER_MINUTE + s * CD_SECTORS_PER_SECOND + f;
    return true;
}

namespace {

char UpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

std::string AsciiUpper(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        c = UpperAscii(c);
    return out;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    return true;
}
