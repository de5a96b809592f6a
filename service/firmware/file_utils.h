#pragma once

#include <cstddef>
#include <cstdint>

// Small file helpers of the firmware engine. 0 is success, -1 failure.

// Reads exactly n bytes from the start of the file.
int read_file(const char* path, void* buf, size_t n);
// Opens the file with fopen(path, mode) and writes n bytes.
int write_file(const char* path, const void* buf, size_t n, const char* mode);
// 0 when the file can be opened for reading.
int file_exist(const char* path);
// Truncates the file and writes text (nothing for a null text); always 0.
int write_string(const char* path, const char* text);
// 0 when the file does not exist or was removed.
int delete_file(const char* path);

// Returned by file_size for a file that cannot be opened or measured.
constexpr uint32_t FILE_SIZE_ERROR = 0xFFFFFFFFu;
// Length of a regular file; FILE_SIZE_ERROR when it cannot be opened, is not
// a regular file, or does not fit below FILE_SIZE_ERROR.
uint32_t file_size(const char* path);
