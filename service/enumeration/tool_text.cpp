/*
 * Text helpers for tool output lines: newline removal, the disk of a partition device, mount-point
 * visibility and saturating decimal parsing.
 */
#include "tool_text.h"

#include <cctype>

std::string without_newline(const std::string& line)
{
    if (!line.empty() && line.back() == '\n')
        return line.substr(0, line.size() - 1);
    return line;
}

std::string disk_of_partition(const std::string& line)
{
    size_t length = line.size();
    // Characters up to '9' include '-', '/', blanks and newline, so all of these are stripped too.
    while (length > 0 && static_cast<unsigned char>(line[length - 1]) <= '9')
        --length;
    return line.substr(0, length);
}

bool mountpoint_is_visible(const std::string& mountpoint)
{
    return !mountpoint.empty() && mountpoint.find("/boot") == std::string::npos
        && mountpoint.find("SWAP") == std::string::npos;
}

unsigned long long parse_decimal(const std::string& text)
{
    size_t at = 0;
    while (at < text.size() && isspace(static_cast<unsigned char>(text[at])))
        ++at;
    unsigned long long value = 0;
    for (; at < text.size() && isdigit(static_cast<unsigned char>(text[at])); ++at) {
        const unsigned digit = static_cast<unsigned>(text[at] - '0');
        // Checks that value * 10 + digit still fits before computing it. When it does not, the
        // maximum is returned instead of wrapping.
        if (value > (~0ULL - digit) / 10)
            return ~0ULL;
        value = value * 10 + digit;
    }
    return value;
}
