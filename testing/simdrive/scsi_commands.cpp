/*
 * Answers the SCSI commands that are not ATA pass-through. executeScsiCommand first lets a Reject
 * injection abort the command. It then hands READ/WRITE blocks that decodeScsiReadWrite accepts to
 * readWrite, answers TEST UNIT READY and INQUIRY, and rejects every other opcode with ILLEGAL
 * REQUEST 20h/00h. readWrite checks the direction, the LBA range, the buffer size, the security
 * lock and injected bad sectors, in that order, before it touches the media, so a failed check
 * never changes the image. Each failure comes back as CHECK CONDITION with sense data built by
 * sense_builder.
 */
#include "translation.h"

#include "identify_builder.h"
#include "sat_decoder.h"
#include "sense_builder.h"

#include <algorithm>
#include <cstring>

namespace simdrive {

namespace {

constexpr uint8_t kOpTestUnitReady = 0x00;
constexpr uint8_t kOpInquiry = 0x12;

CommandResult checkCondition(std::vector<uint8_t> sense)
{
    CommandResult r;
    r.status = kScsiCheckCondition;
    r.sense = std::move(sense);
    return r;
}

// Standard INQUIRY data as the Linux translation reports an ATA disk:
// vendor "ATA", the first 16 characters of the model, the last 4 of the
// firmware revision.
CommandResult inquiry(const DriveParts& drive, const SgRequest& request)
{
    // Bit 0 of byte 1 is EVPD. Vital product data pages are not served, so such a request, or a
    // CDB shorter than 6 bytes, is rejected with a pointer at CDB byte 1.
    if (request.cdbLength < 6 || (request.cdb[1] & 0x01) != 0)
        return checkCondition(invalidFieldSense(1));
    uint8_t data[36] = {};
    data[2] = 0x05; // SPC-3
    data[3] = 0x02;
    // The additional length counts the bytes after byte 4: 36 - 5 = 31.
    data[4] = sizeof data - 5;
    const DriveDescription& d = drive.description;
    // Bytes 8 to 35 hold the vendor (8-15), product (16-31) and revision (32-35) fields,
    // space-padded, so short strings leave trailing blanks.
    std::memset(data + 8, ' ', 28);
    std::memcpy(data + 8, "ATA", 3);
    std::memcpy(data + 16, d.model.data(), std::min<size_t>(d.model.size(), 16));
    // A firmware string of "ABC12345" gives "2345"; one of 4 characters or fewer is copied whole.
    const std::string fw = d.firmware.size() > 4 ? d.firmware.substr(d.firmware.size() - 4) : d.firmware;
    std::memcpy(data + 32, fw.data(), fw.size());
    // The allocation length is CDB bytes 3-4, big-endian; for example 0x00, 0x24 gives 36.
    const size_t allocation = size_t(request.cdb[3]) << 8 | request.cdb[4];
    CommandResult r;
    // The smallest of the data size, the allocation length and the host buffer decides how much is
    // copied, so a short buffer is never overrun.
    r.transferred = std::min({sizeof data, allocation, request.dataLength});
    if (r.transferred > 0 && request.direction != SgDirection::None)
        std::memcpy(request.data, data, r.transferred);
    else
        r.transferred = 0;
    return r;
}

CommandResult readWrite(DriveParts& drive, const SgRequest& request, const ScsiReadWrite& rw)
{
    const SgDirection wanted = rw.write ? SgDirection::ToDevice : SgDirection::FromDevice;
    // A zero-block transfer succeeds at once, before the direction or range checks.
    if (rw.blocks == 0)
        return CommandResult();
    // A read is also accepted on a bidirectional request; a write needs ToDevice.
    if (request.direction != wanted && !(request.direction == SgDirection::ToFromDevice && !rw.write))
        return checkCondition(invalidFieldSense(0));
    const uint64_t sectors = drive.media.blocks();
    // This compares against sectors - lba rather than adding lba + blocks, which cannot overflow.
    // With 1000 sectors and lba 990, 10 blocks pass and 11 fail with 21h/00h.
    if (rw.lba >= sectors || rw.blocks > sectors - rw.lba)
        return checkCondition(fixedSense({kSenseIllegalRequest, 0x21, 0x00}));
    // The multiplication is done in 64 bits, so a large block count cannot wrap past the buffer
    // check.
    if (request.dataLength < uint64_t(rw.blocks) * 512)
        return checkCondition(fixedSense({kSenseAbortedCommand, 0x4B, 0x00})); // data phase error
    if (drive.security.locked())
        return checkCondition(fixedSense({kSenseAbortedCommand, 0x00, 0x00}));
    uint64_t bad = 0;
    // Only reads meet injected bad sectors. The failing LBA goes into INFORMATION only when it
    // fits the 32-bit field.
    if (!rw.write && drive.injections.firstBadSector(rw.lba, rw.blocks, &bad))
        return checkCondition(
            fixedSense({kSenseMediumError, 0x11, 0x04}, bad <= 0xFFFFFFFFu, static_cast<uint32_t>(bad)));
    const bool done = rw.write ? drive.media.write(rw.lba, rw.blocks, request.data)
                               : drive.media.read(rw.lba, rw.blocks, request.data);
    if (!done)
        return checkCondition(fixedSense({kSenseMediumError, 0x11, 0x00}));
    CommandResult r;
    r.transferred = size_t(rw.blocks) * 512;
    return r;
}

} // namespace

CommandResult executeScsiCommand(DriveParts& drive, const SgRequest& request)
{
    // An empty CDB gets 0xFF, which matches neither TEST UNIT READY nor INQUIRY.
    const uint8_t opcode = request.cdbLength > 0 ? request.cdb[0] : 0xFF;
    // The security state is told of every command, even one that an injection then rejects.
    drive.security.noteOtherCommand();
    const Injection* injection = drive.injections.find(commandKeyOf(request.cdb, request.cdbLength));
    if (injection != nullptr && injection->kind == InjectionKind::Reject)
        return checkCondition(fixedSense({kSenseAbortedCommand, 0x00, 0x00}));
    ScsiReadWrite rw;
    if (decodeScsiReadWrite(request.cdb, request.cdbLength, &rw))
        return readWrite(drive, request, rw);
    // TEST UNIT READY needs a 6-byte CDB; a shorter one falls through to the unsupported answer.
    if (opcode == kOpTestUnitReady && request.cdbLength >= 6)
        return CommandResult();
    if (opcode == kOpInquiry)
        return inquiry(drive, request);
    return checkCondition(fixedSense({kSenseIllegalRequest, 0x20, 0x00}));
}

} // namespace simdrive
