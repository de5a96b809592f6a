/*
 * Builds a firmware image in one zeroed buffer. check_options validates the options and settles
 * the segment count, build_fw_image sizes the buffer, and write_header and write_sections fill the
 * fixed fields and the section table. The payload is then copied slice by slice into the segments.
 * The checksum is written once all plain bytes are in place and before any in-place encipherment
 * of the bytes after the header. The output vector is replaced only on success.
 */
#include "FwImageBuilder.h"

#include "CmdEncryptionDecryption.h"
#include "FirmwareLayout.h"

#include <algorithm>
#include <climits>
#include <cstring>

using namespace fwlayout;

namespace {

constexpr uint32_t MAX_SECTIONS = 1000;
// Keeps both the whole size and the body length passed to the cipher as an int within int range.
constexpr uint64_t MAX_IMAGE = uint64_t(INT_MAX) - HEADER_SIZE;

int check_options(const std::vector<unsigned char>& payload, const FwImageOptions& o, uint32_t& segments,
                  std::string& error)
{
    if (o.sections.size() < MIN_SECTION_COUNT || o.sections.size() > MAX_SECTIONS) {
        error = "the section table needs 4 to 1000 sections";
        return -1;
    }
    for (uint32_t type : o.sections) {
        if (type < 1 || type > 6) {
            error = "section types are 1 to 6";
            return -1;
        }
    }
    if (o.segment_payload == 0 || o.segment_payload % 16 != 0) {
        error = "the segment payload must be a positive multiple of 16 bytes";
        return -1;
    }
    // Ceiling division with at least one segment: a 70000-byte payload with 32768-byte segments
    // needs 3, and an empty payload still gets 1.
    const uint64_t needed = std::max<uint64_t>(1, (payload.size() + o.segment_payload - 1) / o.segment_payload);
    // An explicit count is used as given, even 0 or more than needed; the extra segments stay
    // zeroed.
    segments = o.segment_count < 0 ? uint32_t(needed) : uint32_t(o.segment_count);
    if (segments > SEGMENT_SLOTS) {
        error = "a section holds at most 20 segments";
        return -1;
    }
    if (uint64_t(segments) * o.segment_payload < payload.size()) {
        error = "the payload does not fit in the segments";
        return -1;
    }
    // A type-3 section is required only when there are segments, so zero segments with an empty
    // payload may omit it.
    if (std::find(o.sections.begin(), o.sections.end(), 3u) == o.sections.end() && segments > 0) {
        error = "segments need a download section (type 3)";
        return -1;
    }
    return 0;
}

void write_header(unsigned char* image, uint32_t size, const FwImageOptions& o)
{
    write_le32(image + SECTION_TABLE_OFFSET, HEADER_SIZE);
    write_le32(image + SECTION_COUNT, uint32_t(o.sections.size()));
    write_le32(image + CHECKSUM_START, o.checksum_start);
    write_le32(image + LIMIT, size);
    // Product code stored little-endian, low byte first.
    image[PRODUCT_CODE] = static_cast<unsigned char>(o.product_code);
    image[PRODUCT_CODE + 1] = static_cast<unsigned char>(o.product_code >> 8);
    image[CIPHER_FLAG] = o.encipher ? CIPHER_FLAG_ENCIPHERED : 0;
}

void write_sections(unsigned char* image, const FwImageOptions& o, uint32_t segments, uint32_t firstSegment)
{
    const auto last3 = std::find(o.sections.rbegin(), o.sections.rend(), 3u);
    // Index of the last type 3: for {1,3,2,3}, rend minus the found iterator is 4, so the index is
    // 3; with no type 3 it equals size(), which no entry matches.
    const size_t download = last3 == o.sections.rend() ? o.sections.size() : size_t(o.sections.rend() - last3 - 1);
    const uint32_t segmentSize = SEGMENT_HEADER_SIZE + o.segment_payload;
    for (size_t i = 0; i < o.sections.size(); ++i) {
        unsigned char* entry = image + HEADER_SIZE + i * SECTION_ENTRY_SIZE;
        write_le32(entry + ENTRY_TYPE, o.sections[i]);
        // Entries other than the download one get only their type; their other fields stay zero.
        if (i != download)
            continue;
        write_le32(entry + ENTRY_SEGMENT_COUNT, segments);
        write_le32(entry + ENTRY_DOWNLOAD_ADDR, o.download_addr);
        write_le32(entry + ENTRY_EXE_ADDR, o.exe_addr);
        for (uint32_t s = 0; s < segments; ++s) {
            unsigned char* slot = entry + ENTRY_SEGMENT_TABLE + s * SEGMENT_SLOT_SIZE;
            // Each slot records one segment's offset and length; segments are contiguous, so slot
            // s lies s segment sizes past the end of the table.
            write_le32(slot, firstSegment + s * segmentSize);
            write_le32(slot + 4, segmentSize);
        }
    }
}

} // namespace

int build_fw_image(const std::vector<unsigned char>& payload, const FwImageOptions& options,
                   std::vector<unsigned char>& image, std::string& error)
{
    uint32_t segments = 0;
    if (check_options(payload, options, segments, error) != 0)
        return -1;
    // Sizes are computed in 64 bits so a large count times payload cannot wrap before the
    // MAX_IMAGE check.
    const uint64_t firstSegment = HEADER_SIZE + uint64_t(options.sections.size()) * SECTION_ENTRY_SIZE;
    const uint64_t size = firstSegment + uint64_t(segments) * (SEGMENT_HEADER_SIZE + options.segment_payload);
    if (size > MAX_IMAGE) {
        error = "the image would be too large";
        return -1;
    }
    // A start equal to the size passes and leaves an empty checksum range.
    if (options.checksum_start > size) {
        error = "the checksum start lies past the end of the image";
        return -1;
    }

    std::vector<unsigned char> out(size, 0);
    write_header(out.data(), uint32_t(size), options);
    write_sections(out.data(), options, segments, uint32_t(firstSegment));
    for (uint32_t s = 0; s < segments; ++s) {
        const size_t from = size_t(s) * options.segment_payload;
        // Clamping from to the payload size gives n = 0 for segments past the payload's end
        // instead of an unsigned underflow.
        const size_t n = std::min<size_t>(options.segment_payload, payload.size() - std::min(from, payload.size()));
        unsigned char* dest =
            out.data() + firstSegment + s * (SEGMENT_HEADER_SIZE + options.segment_payload) + SEGMENT_HEADER_SIZE;
        if (n > 0)
            std::memcpy(dest, payload.data() + from, n);
    }
    // Taken over the plain bytes before encipherment, with the checksum field itself still zero.
    write_le32(out.data() + CHECKSUM, word_sum(out.data(), uint32_t(size), options.checksum_start));

    // Every part has a length that is a multiple of 16, so the body is
    // whole cipher blocks.
    if (options.encipher) {
        char* body = reinterpret_cast<char*>(out.data()) + HEADER_SIZE;
        const int length = int(size - HEADER_SIZE);
        if (length > 0 && CmdEncryptionDecryption::GetInstance()->EncryptionData(body, length, body) != 0) {
            error = "enciphering the body failed";
            return -1;
        }
    }
    // Swapping in only now leaves the caller's image untouched on every failure path above.
    image.swap(out);
    return 0;
}
