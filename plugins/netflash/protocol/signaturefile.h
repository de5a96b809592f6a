#pragma once

#include <string>

// The detached signature of a firmware file travels as a file of its own
// through the same chunk requests: the firmware's name with ".sig" appended,
// the same echo word, and exactly kSignatureBytes bytes (an Ed25519
// signature over the whole firmware file).

const unsigned int kSignatureBytes = 64;

// The signature file's name for a firmware name; empty when the name is
// empty or the result would not fit a request's name field.
std::string signatureFileName(const std::string& firmware);

// The firmware name a signature file name belongs to; empty when `name` is
// not a signature file name.
std::string signedFileName(const std::string& name);
