#pragma once

#include <cstddef>
#include <string>

// Length of the longest start of text that fits maxBytes without splitting a
// UTF-8 character.
size_t utf8_fitting_length(const std::string& text, size_t maxBytes);

// Copies text into a zero-padded record field of width bytes. A text that
// fits is stored whole, up to the field's last byte; a longer one is cut at
// the width, at a character boundary. Nothing is written outside the field.
void copy_text_field(char* field, size_t width, const std::string& text);

// Copies text into a C string buffer of size bytes: at most size - 1 bytes,
// cut at a character boundary, so the buffer always ends in a zero.
void copy_text_string(char* buffer, size_t size, const std::string& text);
