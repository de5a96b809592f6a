#include "text_field.h"

#include <cstring>

size_t utf8_fitting_length(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text.size();
    size_t length = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the
    // character that would be cut.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

void copy_text_field(char* field, size_t width, const std::string& text)
{
    if (!field || width == 0)
        return;
    memset(field, 0, width);
    memcpy(field, text.data(), utf8_fitting_length(text, width));
}

void copy_text_string(char* buffer, size_t size, const std::string& text)
{
    if (!buffer || size == 0)
        return;
    // One byte stays for the terminating zero.
    copy_text_field(buffer, size - 1, text);
    buffer[size - 1] = '\0';
}
