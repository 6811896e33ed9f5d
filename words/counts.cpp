// Counts, addresses and names as the messages show them.
#include "words/words.h"

#include <cstdio>

// Makes the small pieces of text that longer messages are built from: a count with its noun, an
// address as a time, a name fit to print. Only a count of exactly 1 takes the singular, so 0 reads
// "0 sectors".
std::string Counted(uint64_t count, const char *one, const char *many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Sectors(uint64_t count)
{
    return Counted(count, "sector", "sectors");
}

std::string FormatMsf(uint32_t address)
{
    char text[32];
    // Address 449999 becomes 99:59:74: 99 whole minutes, then 5999 seconds modulo 60 is 59, then
    // 74 sectors left over. The address is printed as given, with no offset taken off.
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", address / CD_SECTORS_PER_MINUTE,
                  address / CD_SECTORS_PER_SECOND % 60, address % CD_SECTORS_PER_SECOND);
    return text;
}

std::string PrintableName(const std::string &name)
{
    std::string out;
    for (const char ch : name) {
        // char may be signed, and then bytes from 0x80 up would be negative, pass the test below
        // 0x20 and be escaped. The cast keeps them as they are, so UTF-8 names stay readable while
        // a line feed becomes \x0A.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += ch;
        }
    }
    return out;
}
