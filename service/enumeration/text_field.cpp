#include "text_field.h"

#include <cstring>

size_t utf8_fitting_length(const std::string &text, size_t maxBytes)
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

void copy_text_field(char *field, size_t width, const std::string &text)
{
    if (!field || width == 0)
        return;
    memset(field, 0, width);
    const size_t length = utf8_fitting_length(text, width - 1);
    memcpy(field, text.data(), length);
}
