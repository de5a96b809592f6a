#pragma once

#include "sim_drive.h"

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace simtest {

// The description every model test starts from: a 16 GiB drive (sparse
// image) whose attribute 202 sits just above its threshold.
extern const char* const kBaseDrive;

// Sense key / ASC / ASCQ of fixed (70h/71h) or descriptor (72h/73h) sense data; -1 when absent.
int senseKey(const std::vector<uint8_t>& sense);
int senseAsc(const std::vector<uint8_t>& sense);
int senseAscq(const std::vector<uint8_t>& sense);
// The ATA Status Return descriptor (09h) of descriptor sense data, or empty.
std::vector<uint8_t> ataDescriptor(const std::vector<uint8_t>& sense);

// The 512-byte data sector of SET PASSWORD / ERASE UNIT / UNLOCK / DISABLE PASSWORD.
std::vector<uint8_t> securityBlock(const std::string& password, uint16_t control = 0);

// One simulated drive in a temporary directory.
class DriveFixture
{
public:
    // Builds the drive from kBaseDrive plus `extraLines`.
    bool create(const std::string& extraLines = std::string());
    bool createFrom(const std::string& description);

    simdrive::SgReply send(const std::string& cdbHex, simdrive::SgDirection direction, std::vector<uint8_t>* data,
                           uint32_t timeoutMs = 10000);
    simdrive::SgReply sendNoData(const std::string& cdbHex);
    // Sends `data` to the drive (a copy; the drive does not change it).
    simdrive::SgReply sendOut(const std::string& cdbHex, std::vector<uint8_t> data, uint32_t timeoutMs = 10000);

    simdrive::SimDrive& drive() { return *m_drive; }
    std::string path(const std::string& name) const;
    bool fillImageSector(uint64_t lba, uint8_t value);
    std::vector<uint8_t> imageSector(uint64_t lba) const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<simdrive::SimDrive> m_drive;
};

} // namespace simtest
