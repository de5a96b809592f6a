/*
 * Turns the faultfs command line into a FaultConfig, and tells whether a read range meets a bad
 * region or the held byte. parse_fault_config wants SIZE first, then options in any order. Each
 * --bad appends a region, while a repeated --delay-ms or --hold-at overwrites the earlier value.
 * Every number goes through parse_size: decimal, with an optional K, M or G suffix that shifts it
 * by 10, 20 or 30 bits. parse_region splits OFFSET:LENGTH at the first colon.
 */
#include "fault_regions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool parse_size(const char* text, uint64_t* value)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    // errno is cleared first so that an out-of-range number, which strtoull reports only through
    // ERANGE, is told apart from a good one.
    errno = 0;
    const unsigned long long number = strtoull(text, &end, 10);
    if (errno != 0 || end == text)
        return false;
    unsigned shift = 0;
    if (*end == 'K')
        shift = 10;
    else if (*end == 'M')
        shift = 20;
    else if (*end == 'G')
        shift = 30;
    if (shift)
        ++end;
    // Any character after the optional suffix fails, and so does a number whose shift would drop
    // high bits; for example "4K" gives 4 << 10 = 4096, while with G the largest number accepted
    // is UINT64_MAX >> 30.
    if (*end != '\0' || (shift && number > (UINT64_MAX >> shift)))
        return false;
    *value = static_cast<uint64_t>(number) << shift;
    return true;
}

bool parse_region(const char* text, FaultConfig::Region* region)
{
    const char* colon = strchr(text, ':');
    if (!colon)
        return false;
    const size_t headLength = static_cast<size_t>(colon - text);
    char head[32];
    // The offset part is copied into a local buffer to end it with a NUL for parse_size. An empty
    // offset, or one of 32 characters or more, fails.
    if (headLength == 0 || headLength >= sizeof(head))
        return false;
    memcpy(head, text, headLength);
    head[headLength] = '\0';
    // A zero length fails, so every stored region covers at least one byte.
    return parse_size(head, &region->offset) && parse_size(colon + 1, &region->length) && region->length > 0;
}

} // namespace

bool FaultConfig::touchesBad(uint64_t offset, uint64_t length) const
{
    for (const Region& region : bad) {
        // Half-open ranges overlap when each starts before the other ends: region 100:10 and a
        // 10-byte read at 105 give 105 < 110 and 100 < 115.
        if (offset < region.offset + region.length && region.offset < offset + length)
            return true;
    }
    return false;
}

bool FaultConfig::touchesHold(uint64_t offset, uint64_t length) const
{
    // Comparing holdAt - offset with length, after offset <= holdAt, needs no end offset; a
    // zero-length read never touches the hold.
    return hold && offset <= holdAt && holdAt - offset < length;
}

bool parse_fault_config(int argc, char** argv, FaultConfig* config, const char** error)
{
    if (argc < 1 || !parse_size(argv[0], &config->size)) {
        *error = "SIZE missing or not a size";
        return false;
    }
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (strncmp(arg, "--bad=", 6) == 0) {
            FaultConfig::Region region;
            if (!parse_region(arg + 6, &region)) {
                *error = "--bad wants OFFSET:LENGTH";
                return false;
            }
            config->bad.push_back(region);
        } else if (strncmp(arg, "--delay-ms=", 11) == 0) {
            uint64_t delay = 0;
            // The suffixes are accepted here too, so "1K" means 1024 ms; anything above 60000 is
            // refused, which also keeps the value within unsigned.
            if (!parse_size(arg + 11, &delay) || delay > 60000) {
                *error = "--delay-ms wants milliseconds up to 60000";
                return false;
            }
            config->delayMs = static_cast<unsigned>(delay);
        } else if (strncmp(arg, "--hold-at=", 10) == 0) {
            if (!parse_size(arg + 10, &config->holdAt)) {
                *error = "--hold-at wants an OFFSET";
                return false;
            }
            config->hold = true;
        } else {
            *error = "unknown option";
            return false;
        }
    }
    return true;
}
