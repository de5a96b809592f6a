#pragma once

#include <cstddef>
#include <string>

// Length of the longest start of text that fits maxBytes without splitting a
// UTF-8 character.
size_t utf8_fitting_length(const std::string &text, size_t maxBytes);

// Copies text into a zero-padded field of width bytes. At most width - 1
// bytes are taken, cut at a character boundary, so the field always ends in
// a zero. Nothing is written outside the field.
void copy_text_field(char *field, size_t width, const std::string &text);
