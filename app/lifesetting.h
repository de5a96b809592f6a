#pragma once

// Reads the life-warning setting file (an XML document whose root element
// "life" holds the remaining-life threshold in percent). Returns 1 when the
// file cannot be read or is not well-formed XML; else 0 with the threshold in
// *threshold (0 when "life" is absent or holds no number).
int readLifeSetting(const char* path, int* threshold);
