/*
 * Loads a structured firmware image into the base buffer, deciphers its body when the header flag
 * is set, and validates the section table before serving any segment. load_FW reads and deciphers
 * under Firmware::fw_mutex, records the loaded size and always reruns analyzeFW. analyzeFW checks
 * the header bounds; walk_sections then checks every entry and records the last download section.
 * The segment getters read only that recorded section, so they report nothing until an analysis
 * succeeds.
 */
#include "FirmwareOneTrunk.h"

#include "CmdEncryptionDecryption.h"
#include "file_utils.h"

#include <algorithm>
#include <climits>
#include <cstring>

using namespace fwlayout;

std::string FirmwareOneTrunk::product_name(int code)
{
    static const char* const names[] = {"R410", "R410E", "R420", "R420E", "R510", "R510E", "R420Q", "R410Q"};
    // Codes 1 to 8 map to names; any other code gives an empty string.
    if (code < 1 || code > 8)
        return std::string();
    return names[code - 1];
}

int FirmwareOneTrunk::load_FW()
{
    const std::string path = stored_path();
    return load_FW(path);
}

int FirmwareOneTrunk::load_FW(const std::string& path)
{
    // A path for which file_exist does not return 0 falls back to the stored path.
    const std::string source = file_exist(path.c_str()) == 0 ? path : stored_path();
    // Cleared first, so a failed fill leaves the size at 0 and the analysis below then records no
    // download section.
    m_image_size = 0;
    const uint32_t size = file_size(source.c_str());
    int rc = -1;
    if (size != FILE_SIZE_ERROR && size >= HEADER_SIZE)
        rc = fill_image(source, size);
    // The analysis runs after a failed load too, so sections from an earlier load never survive;
    // its result does not change rc.
    analyzeFW();
    return rc;
}

int FirmwareOneTrunk::fill_image(const std::string& path, uint32_t size)
{
    std::lock_guard<std::mutex> lock(fw_mutex);
    if (prepare_buffer(size) != 0)
        return -1;
    if (read_file(path.c_str(), buffer(), size) != 0)
        return -1;
    // The whole file is read before deciphering; the flag itself sits in the header, which is
    // never enciphered.
    if (buffer()[CIPHER_FLAG] == CIPHER_FLAG_ENCIPHERED && decipher_body(size) != 0)
        return -1;
    m_image_size = size;
    return 0;
}

// The body is deciphered block by block, so it must be whole blocks: a
// partial last block would be read and written past the end of the file.
int FirmwareOneTrunk::decipher_body(uint32_t size)
{
    const uint32_t body = size - HEADER_SIZE;
    // load_FW only calls this with size at least HEADER_SIZE, so body cannot wrap. The INT_MAX
    // check keeps the int cast exact.
    if (body == 0 || body % 16 != 0 || body > INT_MAX)
        return -1;
    char* start = reinterpret_cast<char*>(buffer()) + HEADER_SIZE;
    return CmdEncryptionDecryption::GetInstance()->DecryptionData(start, static_cast<int>(body), start);
}

// Never more than the buffer holds, even for a copy whose buffer could not
// be allocated.
uint32_t FirmwareOneTrunk::image_size() const
{
    return buffer() ? std::min(m_image_size, fw_length()) : 0;
}

int FirmwareOneTrunk::analyzeFW()
{
    m_has_download = false;
    const unsigned char* header = buffer();
    if (header == nullptr || image_size() < HEADER_SIZE)
        return -1;
    const uint32_t count = read_le32(header + SECTION_COUNT);
    const uint32_t table = read_le32(header + SECTION_TABLE_OFFSET);
    if (count < MIN_SECTION_COUNT)
        return -1;
    if (read_le32(header + LIMIT) < table)
        return -1;
    // Computed in 64 bits so a large count cannot wrap. For example, table 512 with 4 sections
    // needs 512 + 4 × 288 = 1,664 bytes.
    if (uint64_t(table) + uint64_t(count) * SECTION_ENTRY_SIZE > image_size())
        return -1;
    return walk_sections(table, count);
}

// Records the last download section, but only when every entry is sound.
int FirmwareOneTrunk::walk_sections(uint32_t table, uint32_t count)
{
    FirmwareSection section;
    FirmwareSection found;
    bool has_download = false;
    for (uint32_t i = 0; i < count; ++i) {
        // The bound checked in analyzeFW keeps every entry offset within image_size, so this
        // 32-bit product cannot wrap.
        read_section(table + i * SECTION_ENTRY_SIZE, section);
        if (section.type < SECTION_TYPE_1 || section.type > SECTION_TYPE_6)
            return -1;
        if (!section_inside(section))
            return -1;
        if (section.type == SECTION_DOWNLOAD) {
            found = section;
            has_download = true;
        }
    }
    // The members change only here, after every entry has passed; analyzeFW has already cleared
    // m_has_download.
    m_download = found;
    m_has_download = has_download;
    return 0;
}

void FirmwareOneTrunk::read_section(uint32_t entry, FirmwareSection& section) const
{
    const unsigned char* p = buffer() + entry;
    section.type = read_le32(p + ENTRY_TYPE);
    section.segment_count = read_le32(p + ENTRY_SEGMENT_COUNT);
    section.download_addr = read_le32(p + ENTRY_DOWNLOAD_ADDR);
    section.exe_addr = read_le32(p + ENTRY_EXE_ADDR);
    // The 20 slots of 8 bytes, starting at offset 128, end at byte 288, which is the end of the
    // entry.
    for (uint32_t i = 0; i < SEGMENT_SLOTS; ++i) {
        const unsigned char* slot = p + ENTRY_SEGMENT_TABLE + i * SEGMENT_SLOT_SIZE;
        section.segment_offset[i] = read_le32(slot);
        section.segment_length[i] = read_le32(slot + 4);
    }
}

// A section may list at most as many segments as its table has slots, and
// each listed segment must lie inside the loaded file.
bool FirmwareOneTrunk::section_inside(const FirmwareSection& section) const
{
    if (section.segment_count > SEGMENT_SLOTS)
        return false;
    for (uint32_t i = 0; i < section.segment_count; ++i) {
        // The sum is taken in 64 bits, because offset 0xFFFFFF00 with length 0x200 would wrap to
        // 0x100 in 32 bits.
        if (uint64_t(section.segment_offset[i]) + section.segment_length[i] > image_size())
            return false;
    }
    return true;
}

// Sums the words from the checksum start to the end of the loaded file.
int FirmwareOneTrunk::check_legal()
{
    const unsigned char* image = buffer();
    if (image == nullptr || image_size() < HEADER_SIZE)
        return -1;
    const uint32_t start = read_le32(image + CHECKSUM_START);
    // A start past the end is refused; a start equal to the end sums nothing and is compared as 0.
    if (start > image_size())
        return -1;
    return word_sum(image, image_size(), start) == read_le32(image + CHECKSUM) ? 0 : -1;
}

const FirmwareSection* FirmwareOneTrunk::download_section(_SECTION_TYPE type) const
{
    // Only type 3 has a record, and only after a successful analysis.
    if (type != SECTION_DOWNLOAD || !m_has_download)
        return nullptr;
    return &m_download;
}

uint32_t FirmwareOneTrunk::get_segment_count(_SECTION_TYPE type)
{
    const FirmwareSection* section = download_section(type);
    // Without a download section these getters give 0, not the manager's all-bits-set value.
    return section ? section->segment_count : 0;
}

uint32_t FirmwareOneTrunk::get_download_addr(_SECTION_TYPE type)
{
    const FirmwareSection* section = download_section(type);
    return section ? section->download_addr : 0;
}

uint32_t FirmwareOneTrunk::get_exe_addr(_SECTION_TYPE type)
{
    const FirmwareSection* section = download_section(type);
    return section ? section->exe_addr : 0;
}

int FirmwareOneTrunk::segment_length(_SECTION_TYPE type, unsigned int index, unsigned int& length)
{
    const FirmwareSection* section = download_section(type);
    if (section == nullptr || index >= section->segment_count)
        return -1;
    length = section->segment_length[index];
    return 0;
}

int FirmwareOneTrunk::get_segment(_SECTION_TYPE type, unsigned int index, char* out)
{
    const FirmwareSection* section = download_section(type);
    if (section == nullptr || index >= section->segment_count || out == nullptr)
        return -1;
    const uint32_t offset = section->segment_offset[index];
    const uint32_t length = section->segment_length[index];
    // The bounds are checked again at copy time against the current image size.
    if (uint64_t(offset) + length > image_size())
        return -1;
    std::memcpy(out, buffer() + offset, length);
    return 0;
}

int FirmwareOneTrunk::fw_type(std::string path)
{
    unsigned char header[HEADER_SIZE];
    // Reads only the first 512 bytes of the given file, independently of the loaded image.
    if (read_file(path.c_str(), header, sizeof header) != 0)
        return -1;
    // The code is 16 bits wide, so a successful read never returns -1.
    return read_le16(header + PRODUCT_CODE);
}
