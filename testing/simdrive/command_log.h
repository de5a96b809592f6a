#pragma once

#include "sg_types.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace simdrive {

// One command as it reached the drive and how the drive answered it.
struct CommandRecord {
    uint64_t sequence = 0; // 1 for the drive's first command
    std::vector<uint8_t> cdb;
    SgDirection direction = SgDirection::None;
    size_t length = 0; // the host's data buffer length (dxfer_len)
    uint32_t timeoutMs = 0;
    // SHA-256 (hex) of the data that crossed: the whole host buffer for data
    // sent to the drive, the bytes returned for data read; "-" for none.
    std::string digest = "-";
    std::vector<uint8_t> data; // the first 512 bytes of that data (not in the file)
    size_t transferred = 0;
    uint8_t scsiStatus = 0;
    uint16_t hostStatus = 0;
    uint8_t ataStatus = 0; // 0 when the command never reached the ATA device
    uint8_t ataError = 0;
};

const char* directionName(SgDirection direction);
std::string dataDigest(const uint8_t* bytes, size_t length);

// Append-only record of every command, in memory and optionally as text
// lines in a file that other processes can read while the drive runs.
class CommandLog
{
public:
    CommandLog() = default;
    ~CommandLog();
    CommandLog(const CommandLog&) = delete;
    CommandLog& operator=(const CommandLog&) = delete;

    bool setFile(const std::string& path);
    // Fills in the sequence number and appends.
    void append(CommandRecord record);
    const std::vector<CommandRecord>& records() const { return m_records; }
    void clear() { m_records.clear(); }

    static std::string formatLine(const CommandRecord& record);
    static bool parseLine(const std::string& line, CommandRecord* out);
    // Every record of a log file; false when the file cannot be read or a line is malformed.
    static bool readFile(const std::string& path, std::vector<CommandRecord>* out);

private:
    std::vector<CommandRecord> m_records;
    uint64_t m_nextSequence = 1;
    std::FILE* m_file = nullptr;
};

} // namespace simdrive
