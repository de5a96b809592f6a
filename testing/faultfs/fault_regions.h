#ifndef MORVIK_FAULT_REGIONS_H
#define MORVIK_FAULT_REGIONS_H

#include <cstdint>
#include <vector>

// What the served file looks like: its size, the byte ranges whose reads
// fail, and a pause before every read.
struct FaultConfig
{
    struct Region
    {
        uint64_t offset;
        uint64_t length;
    };
    uint64_t size = 0;
    std::vector<Region> bad;
    unsigned delayMs = 0;

    // True when [offset, offset + length) touches a bad region.
    bool touchesBad(uint64_t offset, uint64_t length) const;
};

// Reads "SIZE [--bad=OFFSET:LENGTH]... [--delay-ms=N]" (sizes in bytes, or
// with a K, M or G suffix). False with a message in *error on bad input.
bool parse_fault_config(int argc, char **argv, FaultConfig *config, const char **error);

#endif
