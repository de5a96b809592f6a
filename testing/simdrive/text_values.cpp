/*
 * Parses the text fields of drive description files into numbers, flags and byte strings, and
 * formats bytes back as hex. Each parser writes *out only on success and returns false otherwise.
 * Numeric parsing goes through digitValue and parseDigits, which reject any stray character rather
 * than stopping at it. parseHexBytes skips blanks itself instead of trimming.
 */
#include "text_values.h"

#include <cctype>
#include <cstdio>

namespace simdrive {

std::string trimmed(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

std::vector<std::string> splitOn(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t next = text.find(separator, start);
        // Every separator yields a part, so "a,,b" gives three parts with an empty middle one, and
        // empty text gives one empty part.
        parts.push_back(trimmed(text.substr(start, next == std::string::npos ? std::string::npos : next - start)));
        if (next == std::string::npos)
            return parts;
        start = next + 1;
    }
}

static int digitValue(char c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    // A digit valid in hex but not in the base is refused: 'a' with base 10, or '9' with base 8,
    // gives -1.
    return value < base ? value : -1;
}

static bool parseDigits(const std::string& digits, int base, uint64_t max, uint64_t* out)
{
    if (digits.empty())
        return false;
    uint64_t value = 0;
    for (char c : digits) {
        const int digit = digitValue(c, base);
        if (digit < 0)
            return false;
        // Overflow is checked before each multiply and each add, so max may be as large as
        // UINT64_MAX. With max 255, "256" reaches 250 and then fails at the add, because 6 > 255 -
        // 250.
        if (value > max / static_cast<uint64_t>(base))
            return false;
        value *= static_cast<uint64_t>(base);
        if (static_cast<uint64_t>(digit) > max - value)
            return false;
        value += static_cast<uint64_t>(digit);
    }
    *out = value;
    return true;
}

bool parseUnsigned(const std::string& text, uint64_t max, uint64_t* out)
{
    const std::string t = trimmed(text);
    // A bare "0x" has size 2, so it falls through to decimal parsing, where 'x' fails.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X'))
        return parseDigits(t.substr(2), 16, max, out);
    return parseDigits(t, 10, max, out);
}

bool parseHex(const std::string& text, uint64_t max, uint64_t* out)
{
    return parseDigits(trimmed(text), 16, max, out);
}

bool parseBool(const std::string& text, bool* out)
{
    const std::string t = trimmed(text);
    // Matching is exact and case-sensitive, so "Yes" or "TRUE" returns false.
    if (t == "yes" || t == "true" || t == "on" || t == "1") {
        *out = true;
        return true;
    }
    if (t == "no" || t == "false" || t == "off" || t == "0") {
        *out = false;
        return true;
    }
    return false;
}

bool parseHexBytes(const std::string& text, std::vector<uint8_t>* out)
{
    std::vector<uint8_t> bytes;
    // high holds a pending first nibble, or -1 when there is none. A blank between the two digits
    // of a byte fails, and so does an odd number of digits.
    int high = -1;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (high >= 0)
                return false;
            continue;
        }
        const int digit = digitValue(c, 16);
        if (digit < 0)
            return false;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    if (high >= 0)
        return false;
    *out = bytes;
    return true;
}

std::string toHex(const uint8_t* bytes, size_t length)
{
    std::string hex;
    hex.reserve(length * 2);
    char pair[3];
    for (size_t i = 0; i < length; ++i) {
        // Three chars hold two hex digits plus the terminator.
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        hex += pair;
    }
    return hex;
}

} // namespace simdrive
