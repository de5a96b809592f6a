#pragma once

#include <cstdint>
#include <vector>

// What the served file looks like: its size, the byte ranges whose reads
// fail, a pause before every read, and the byte whose first read waits to be
// released.
struct FaultConfig {
    struct Region {
        uint64_t offset;
        uint64_t length;
    };
    uint64_t size = 0;
    std::vector<Region> bad;
    unsigned delayMs = 0;
    bool hold = false;
    uint64_t holdAt = 0;

    // True when [offset, offset + length) touches a bad region.
    bool touchesBad(uint64_t offset, uint64_t length) const;
    // True when a hold is asked for and [offset, offset + length) holds its byte.
    bool touchesHold(uint64_t offset, uint64_t length) const;
};

// Reads "SIZE [--bad=OFFSET:LENGTH]... [--delay-ms=N] [--hold-at=OFFSET]"
// (sizes in bytes, or with a K, M or G suffix). False with a message in
// *error on bad input.
bool parse_fault_config(int argc, char** argv, FaultConfig* config, const char** error);
