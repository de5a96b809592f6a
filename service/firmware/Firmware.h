#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// Section types of an image's section table. Only the download section has
// a meaning here: its segments are what is sent to the drive.
enum _SECTION_TYPE {
    SECTION_TYPE_1 = 1,
    SECTION_TYPE_2 = 2,
    SECTION_DOWNLOAD = 3,
    SECTION_TYPE_4 = 4,
    SECTION_TYPE_5 = 5,
    SECTION_TYPE_6 = 6,
};

// A firmware image held in memory: its stored path and an owned buffer that
// grows to the largest file loaded. Results are 0 for success, -1 failure.
class Firmware
{
public:
    Firmware();
    Firmware(const Firmware& other);
    Firmware& operator=(const Firmware& other);
    virtual ~Firmware();

    virtual std::string product_name(int code) = 0;
    virtual int load_FW() = 0;
    virtual int load_FW(const std::string& path) = 0;
    virtual int analyzeFW() = 0;
    virtual int check_legal() = 0;
    virtual uint32_t get_segment_count(_SECTION_TYPE type) = 0;
    virtual uint32_t get_download_addr(_SECTION_TYPE type) = 0;
    virtual uint32_t get_exe_addr(_SECTION_TYPE type) = 0;
    // The caller supplies room for the segment's length (see segment_length).
    virtual int get_segment(_SECTION_TYPE type, unsigned int index, char* out) = 0;
    virtual int segment_length(_SECTION_TYPE type, unsigned int index, unsigned int& length) = 0;
    virtual int fw_type(std::string path) = 0;

    std::string fw_dir_path() const;
    uint32_t fw_length() const;
    // Copies fw_length() bytes of the buffer to out.
    void copy_fw(char* out) const;

    // Held while a load fills the buffer.
    static std::mutex fw_mutex;

protected:
    // Makes the buffer hold at least size zeroed bytes: a larger file gets a
    // new buffer of exactly its size, a smaller one reuses the zeroed buffer.
    int prepare_buffer(uint32_t size);
    unsigned char* buffer() const { return m_buffer.get(); }
    const std::string& stored_path() const { return m_path; }

private:
    std::string m_path;
    uint32_t m_length;
    std::unique_ptr<unsigned char[]> m_buffer;
};
