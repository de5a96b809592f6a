/*
 * Maps a firmware name to its signature file name by appending ".sig", and back by stripping it.
 * Both answer empty rather than a name that fails their checks.
 */
#include "signaturefile.h"

#include "netmessages.h"

namespace {

const char kSuffix[] = ".sig";
const size_t kSuffixLength = sizeof kSuffix - 1;

} // namespace

std::string signatureFileName(const std::string& firmware)
{
    // The request's name field keeps a terminating zero.
    if (firmware.empty() || firmware.size() + kSuffixLength >= kFirmwareNameSize)
        return std::string();
    return firmware + kSuffix;
}

std::string signedFileName(const std::string& name)
{
    // A name that is only ".sig" has nothing before the suffix, so it is refused like a name
    // without it.
    if (name.size() <= kSuffixLength || name.compare(name.size() - kSuffixLength, kSuffixLength, kSuffix) != 0)
        return std::string();
    return name.substr(0, name.size() - kSuffixLength);
}
