#pragma once

#include "Firmware.h"
#include "FirmwareLayout.h"

// One section-table entry as read from the image.
struct FirmwareSection {
    uint32_t type = 0;
    uint32_t segment_count = 0;
    uint32_t download_addr = 0;
    uint32_t exe_addr = 0;
    uint32_t segment_offset[fwlayout::SEGMENT_SLOTS] = {};
    uint32_t segment_length[fwlayout::SEGMENT_SLOTS] = {};
};

// The structured ".sfb" image: header, optionally enciphered body, section
// table, and one download section whose segments are served.
//
// Nothing in the header is trusted: the analysis accepts an image only when
// its section table and every segment of every section lie inside the file
// that was loaded, and check_legal only sums words inside it. After a failed
// load or analysis no download section is recorded, so no segment is served.
class FirmwareOneTrunk : public Firmware
{
public:
    FirmwareOneTrunk() = default;

    std::string product_name(int code) override;
    int load_FW() override;
    int load_FW(const std::string& path) override;
    int analyzeFW() override;
    int check_legal() override;
    uint32_t get_segment_count(_SECTION_TYPE type) override;
    uint32_t get_download_addr(_SECTION_TYPE type) override;
    uint32_t get_exe_addr(_SECTION_TYPE type) override;
    int get_segment(_SECTION_TYPE type, unsigned int index, char* out) override;
    int segment_length(_SECTION_TYPE type, unsigned int index, unsigned int& length) override;
    int fw_type(std::string path) override;

private:
    uint32_t image_size() const;
    int fill_image(const std::string& path, uint32_t size);
    int decipher_body(uint32_t size);
    int walk_sections(uint32_t table, uint32_t count);
    void read_section(uint32_t entry, FirmwareSection& section) const;
    bool section_inside(const FirmwareSection& section) const;
    const FirmwareSection* download_section(_SECTION_TYPE type) const;

    bool m_has_download = false;
    FirmwareSection m_download;
    // Bytes of the file the last load read in full; 0 after a failed load.
    uint32_t m_image_size = 0;
};
