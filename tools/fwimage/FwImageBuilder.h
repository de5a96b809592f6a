#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a structured firmware image is built from besides its payload.
struct FwImageOptions {
    uint16_t product_code = 1;
    // Section types in table order; the last type-3 entry is the download
    // section and gets the segments, earlier type-3 entries get none.
    std::vector<uint32_t> sections = {1, 2, 3, 4};
    // Number of download segments; -1 takes as many as the payload needs.
    int segment_count = -1;
    // Payload bytes per segment, after its 512-byte segment header.
    uint32_t segment_payload = 32768;
    bool encipher = false;
    uint32_t download_addr = 0;
    uint32_t exe_addr = 0;
    // Offset where the checksum starts: by default every byte after the
    // checksum field itself, so the header fields are covered too.
    uint32_t checksum_start = 0x0C;
};

// Builds an image: header, section table right after it, then the segments,
// each a zeroed segment header and a zero-padded slice of the payload. The
// checksum is taken over the plain image; with encipher set the body is then
// enciphered with the block cipher. Returns 0, or -1 with a message in error.
int build_fw_image(const std::vector<unsigned char>& payload, const FwImageOptions& options,
                   std::vector<unsigned char>& image, std::string& error);
