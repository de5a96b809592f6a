/*
 * Builds one simulated drive in a temporary directory and sends it SCSI command blocks written as
 * hex, with helpers that read sense data and build security sectors. create appends extra lines to
 * kBaseDrive, and createFrom parses the text and builds a SimDrive whose image, firmware, log-page
 * and command-log files all live in that directory. send turns the hex into an SgRequest and hands
 * it to handleSgIo; the image helpers read and write the image file directly by LBA. create or
 * createFrom must succeed before send or drive(), because m_drive is null until then.
 */
#include "sim_fixture.h"

#include "bytes.h"
#include "drive_description.h"

#include <QFile>

namespace simtest {

using namespace simdrive;

// 0x2000000 sectors of 512 bytes is 16 GiB.
const char* const kBaseDrive = "model = VELTA SSD 16G\n"
                               "serial = VLT0160T000001\n"
                               "firmware = VT0.9.1\n"
                               "vendor_byte = 0x56\n"
                               "product_marker = VELTA-TESTBED1\n"
                               "sectors = 0x2000000\n"
                               "sata_speed = 3\n"
                               "attr = 5,0x0033,100,100,0\n"
                               "attr = 202,0x0030,12,12,88\n"
                               "threshold = 5,10\n"
                               "threshold = 202,10\n"
                               "fd_page = 46 44 56 4C\n"
                               "fd_page_fill = 0xA5\n"
                               "max_firmware_size = 262144\n";

// The mask drops bit 7 of byte 0, so 0xF2 and 0xF3 count as descriptor sense as well.
static bool isDescriptorSense(const std::vector<uint8_t>& s)
{
    return !s.empty() && ((s[0] & 0x7F) == 0x72 || (s[0] & 0x7F) == 0x73);
}

int senseKey(const std::vector<uint8_t>& s)
{
    if (s.size() < 4)
        return -1;
    // Fixed sense keeps the key in byte 2 and descriptor sense keeps it in byte 1; under four
    // bytes the answer is -1.
    return isDescriptorSense(s) ? s[1] & 0x0F : s[2] & 0x0F;
}

int senseAsc(const std::vector<uint8_t>& s)
{
    if (isDescriptorSense(s))
        return s.size() > 2 ? s[2] : -1;
    // Fixed sense keeps the ASC at byte 12 (ASCQ at 13); descriptor sense uses bytes 2 and 3.
    return s.size() > 12 ? s[12] : -1;
}

int senseAscq(const std::vector<uint8_t>& s)
{
    if (isDescriptorSense(s))
        return s.size() > 3 ? s[3] : -1;
    return s.size() > 13 ? s[13] : -1;
}

std::vector<uint8_t> ataDescriptor(const std::vector<uint8_t>& s)
{
    if (!isDescriptorSense(s) || s.size() < 8)
        return {};
    size_t at = 8;
    // Byte 7 gives the length of the descriptor list after the 8-byte header, clipped to the
    // buffer. For example, s[7] = 14 gives end = 22, and a 09h descriptor at 8 whose byte 1 is 12
    // spans bytes 8 to 21 and is returned.
    const size_t end = std::min<size_t>(s.size(), 8u + s[7]);
    while (at + 2 <= end) {
        const size_t length = 2u + s[at + 1];
        if (s[at] == 0x09 && at + length <= end)
            return std::vector<uint8_t>(s.begin() + at, s.begin() + at + length);
        // A descriptor that runs past end is skipped, which also ends the loop.
        at += length;
    }
    return {};
}

std::vector<uint8_t> securityBlock(const std::string& password, uint16_t control)
{
    std::vector<uint8_t> block(512, 0);
    // The control word is stored low byte first; passwords longer than 32 bytes are cut to their
    // first 32.
    block[0] = control & 0xFF;
    block[1] = control >> 8;
    for (size_t i = 0; i < password.size() && i < 32; ++i)
        block[2 + i] = static_cast<uint8_t>(password[i]);
    return block;
}

bool DriveFixture::create(const std::string& extraLines)
{
    return createFrom(std::string(kBaseDrive) + extraLines);
}

bool DriveFixture::createFrom(const std::string& text)
{
    DriveDescription description;
    std::string error;
    if (!m_dir.isValid() || !parseDriveDescription(text, &description, &error)) {
        qWarning("drive description: %s", error.c_str());
        return false;
    }
    DriveFiles files;
    files.image = path("image");
    files.firmware = path("firmware");
    files.logPages = path("logpages");
    files.commandLog = path("commands");
    m_drive.reset(new SimDrive(description, files));
    if (!m_drive->init(&error)) {
        qWarning("drive init: %s", error.c_str());
        return false;
    }
    return true;
}

SgReply DriveFixture::send(const std::string& cdbHex, SgDirection direction, std::vector<uint8_t>* data,
                           uint32_t timeoutMs)
{
    const std::vector<uint8_t> cdb = testing::hexBytes(QString::fromStdString(cdbHex));
    SgRequest request;
    // The request points into this local cdb and into *data, so the pointers are valid only while
    // handleSgIo runs.
    request.cdb = cdb.data();
    request.cdbLength = cdb.size();
    request.direction = direction;
    // A data buffer is attached only for a transfer; with SgDirection::None it is ignored even if
    // given.
    if (data != nullptr && direction != SgDirection::None) {
        request.data = data->data();
        request.dataLength = data->size();
    }
    request.timeoutMs = timeoutMs;
    return m_drive->handleSgIo(request);
}

SgReply DriveFixture::sendNoData(const std::string& cdbHex)
{
    return send(cdbHex, SgDirection::None, nullptr);
}

SgReply DriveFixture::sendOut(const std::string& cdbHex, std::vector<uint8_t> data, uint32_t timeoutMs)
{
    // data is taken by value, so the caller's vector stays as it was whatever the drive writes.
    return send(cdbHex, SgDirection::ToDevice, &data, timeoutMs);
}

std::string DriveFixture::path(const std::string& name) const
{
    return m_dir.filePath(QString::fromStdString(name)).toStdString();
}

bool DriveFixture::fillImageSector(uint64_t lba, uint8_t value)
{
    QFile image(QString::fromStdString(path("image")));
    const QByteArray sector(512, static_cast<char>(value));
    // The byte offset is lba × 512, so lba 3 starts at 1536; the write goes to the image file, not
    // through the drive.
    return image.open(QIODevice::ReadWrite) && image.seek(static_cast<qint64>(lba * 512)) && image.write(sector) == 512;
}

std::vector<uint8_t> DriveFixture::imageSector(uint64_t lba) const
{
    QFile image(QString::fromStdString(path("image")));
    if (!image.open(QIODevice::ReadOnly) || !image.seek(static_cast<qint64>(lba * 512)))
        return {};
    // Reading near the end of the image gives fewer than 512 bytes; a failed open or seek gives an
    // empty vector.
    const QByteArray bytes = image.read(512);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

} // namespace simtest
