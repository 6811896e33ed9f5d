// The few ways text is read everywhere a disc is described, in cue sheets
// and on the command line alike: whole numbers, mm:ss:ff times, and words
// that match whatever their case.
#ifndef DRAVONIS_DISC_PARSE_H
#define DRAVONIS_DISC_PARSE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A whole decimal number of at most maxDigits digits that fits in max:
// digits only, no sign, no blanks. False for anything else.
bool ParseDecimal(std::string_view text, unsigned long long max, unsigned long long &value, size_t maxDigits = 20);

// "mm:ss:ff" as a count of sectors: minutes of 1 to 3 digits, seconds
// below 60 and frames below 75, each of 1 or 2 digits.
bool ParseMsfTime(std::string_view text, uint64_t &sectors);

// text with its ASCII letters in capitals ("index" -> "INDEX").
std::string AsciiUpper(std::string_view text);
// The same words whatever the case of their ASCII letters.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

#endif
