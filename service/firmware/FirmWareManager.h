#pragma once

#include "Firmware.h"

#include <mutex>

// Process-wide access point to the active firmware image. Every member
// forwards to the image object; without one the int results are -1, the
// unsigned ones all bits set and product_name empty.
class FirmWareManager
{
public:
    static FirmWareManager* Instance();

    // Creates a FirmwareOneTrunk as the active image.
    FirmWareManager();
    // Uses the given image object (may be null); the manager never frees it.
    explicit FirmWareManager(Firmware* firmware);

    std::string product_name(int code);
    int load_FW();
    int load_FW(const std::string& path);
    int analyzeFW();
    int check_legal();
    uint32_t get_segment_count(_SECTION_TYPE type);
    uint32_t get_download_addr(_SECTION_TYPE type);
    uint32_t get_exe_addr(_SECTION_TYPE type);
    int get_segment(_SECTION_TYPE type, unsigned int index, char* out);
    int segment_length(_SECTION_TYPE type, unsigned int index, unsigned int& length);
    int fw_type(std::string path);

    // Checks that the download section can be sent through one buffer sized
    // by segment 1: at least two segments, segment 1 is exactly a segment
    // header and one full payload (each segment goes out as one payload, so
    // the bytes of a longer one would never reach the drive), and no segment
    // is longer than segment 1. Stores that buffer size in bufferLength. 0
    // when the image fits, else -1.
    int check_download_segments(unsigned int& bufferLength);
    // get_segment that refuses (-1) a segment longer than capacity.
    int get_segment(_SECTION_TYPE type, unsigned int index, char* out, unsigned int capacity);

    static FirmWareManager* instance;
    static std::mutex fw_mutex;

private:
    Firmware* m_firmware;
};
