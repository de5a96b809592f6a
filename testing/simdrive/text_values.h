#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace simdrive {

// Small text helpers for the drive description files: no exceptions, every
// parser reports failure through its return value.
std::string trimmed(const std::string& text);
std::vector<std::string> splitOn(const std::string& text, char separator);

// Decimal, or hexadecimal with a 0x prefix; the value must not exceed max.
bool parseUnsigned(const std::string& text, uint64_t max, uint64_t* out);
// Hexadecimal without prefix (as in "B0" or "4C37"); the value must not exceed max.
bool parseHex(const std::string& text, uint64_t max, uint64_t* out);
// yes/no, true/false, on/off, 1/0.
bool parseBool(const std::string& text, bool* out);
// Hex bytes, separated by blanks or not at all ("85 08 0e" or "85080e").
bool parseHexBytes(const std::string& text, std::vector<uint8_t>* out);

std::string toHex(const uint8_t* bytes, size_t length);

} // namespace simdrive
