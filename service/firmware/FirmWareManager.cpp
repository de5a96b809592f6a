/*
 * Holds one process-wide manager that forwards image queries to a Firmware object and adds
 * download checks on top of them. Instance creates the manager lazily under fw_mutex. Without an
 * image object, each forwarder falls back to -1, NO_IMAGE or an empty name.
 * check_download_segments and the capacity form of get_segment both consult segment_length before
 * any bytes are copied, so a caller sizes its buffer from the first and passes that size to the
 * second.
 */
#include "FirmWareManager.h"

#include "FirmwareLayout.h"
#include "FirmwareOneTrunk.h"

FirmWareManager* FirmWareManager::instance = nullptr;
std::mutex FirmWareManager::fw_mutex;

static constexpr uint32_t NO_IMAGE = 0xFFFFFFFFu;

FirmWareManager* FirmWareManager::Instance()
{
    // The lock ensures that concurrent first calls create only one manager; nothing shown deletes
    // it.
    std::lock_guard<std::mutex> lock(fw_mutex);
    if (instance == nullptr)
        instance = new FirmWareManager;
    return instance;
}

FirmWareManager::FirmWareManager()
    : m_firmware(new FirmwareOneTrunk)
{
}

FirmWareManager::FirmWareManager(Firmware* firmware)
    : m_firmware(firmware)
{
}

std::string FirmWareManager::product_name(int code)
{
    return m_firmware ? m_firmware->product_name(code) : std::string();
}

int FirmWareManager::load_FW()
{
    return m_firmware ? m_firmware->load_FW() : -1;
}

int FirmWareManager::load_FW(const std::string& path)
{
    return m_firmware ? m_firmware->load_FW(path) : -1;
}

int FirmWareManager::analyzeFW()
{
    return m_firmware ? m_firmware->analyzeFW() : -1;
}

int FirmWareManager::check_legal()
{
    return m_firmware ? m_firmware->check_legal() : -1;
}

uint32_t FirmWareManager::get_segment_count(_SECTION_TYPE type)
{
    return m_firmware ? m_firmware->get_segment_count(type) : NO_IMAGE;
}

uint32_t FirmWareManager::get_download_addr(_SECTION_TYPE type)
{
    return m_firmware ? m_firmware->get_download_addr(type) : NO_IMAGE;
}

uint32_t FirmWareManager::get_exe_addr(_SECTION_TYPE type)
{
    return m_firmware ? m_firmware->get_exe_addr(type) : NO_IMAGE;
}

int FirmWareManager::get_segment(_SECTION_TYPE type, unsigned int index, char* out)
{
    return m_firmware ? m_firmware->get_segment(type, index, out) : -1;
}

int FirmWareManager::segment_length(_SECTION_TYPE type, unsigned int index, unsigned int& length)
{
    return m_firmware ? m_firmware->segment_length(type, index, length) : -1;
}

int FirmWareManager::fw_type(std::string path)
{
    return m_firmware ? m_firmware->fw_type(path) : -1;
}

int FirmWareManager::check_download_segments(unsigned int& bufferLength)
{
    unsigned int first = 0;
    // Asking for index 1 first also demands a second segment whenever segment_length refuses an
    // index past the section's count.
    if (segment_length(SECTION_DOWNLOAD, 1, first) != 0)
        return -1;
    // Segment 1 must be exactly 512 + 32,768 = 33,280 bytes.
    if (first != fwlayout::SEGMENT_HEADER_SIZE + fwlayout::SEGMENT_PAYLOAD_SIZE)
        return -1;
    const uint32_t count = get_segment_count(SECTION_DOWNLOAD);
    for (uint32_t i = 0; i < count; ++i) {
        unsigned int length = 0;
        // Every segment, 0 and 1 included, must fit the buffer sized by segment 1.
        if (segment_length(SECTION_DOWNLOAD, i, length) != 0 || length > first)
            return -1;
    }
    bufferLength = first;
    return 0;
}

int FirmWareManager::get_segment(_SECTION_TYPE type, unsigned int index, char* out, unsigned int capacity)
{
    unsigned int length = 0;
    // The length check runs before the copy, so out never receives more than capacity bytes.
    if (segment_length(type, index, length) != 0 || length > capacity)
        return -1;
    return get_segment(type, index, out);
}
